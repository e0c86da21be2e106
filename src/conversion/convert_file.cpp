#include "conversion/convert_file.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "automation/bstr_text.h"
#include "automation/com_error.h"
#include "automation/dispatch.h"
#include "automation/variant.h"
#include "common/format.h"
#include "common/unicode.h"
#include "conversion/file_names.h"
#include "conversion/replace_target.h"
#include "conversion/run_locks.h"
#include "platform/file_system.h"
#include "platform/automation_runtime.h"
#include "session/step_call.h"

namespace tarvoke {

namespace {

// Publisher's values for the arguments the conversion passes: Open(Filename, ReadOnly,
// AddToRecentFiles, SaveChanges) and ExportAsFixedFormat(Format, Filename, Intent).
constexpr std::int32_t do_not_save_changes = 3;  // pbDoNotSaveChanges
constexpr std::int32_t pdf_format = 2;           // pbFixedFormatTypePDF
constexpr std::int32_t intent_printing = 3;      // pbIntentPrinting

// A path argument; the VARIANT owns the BSTR.
Variant path_argument(const platform::NativeString& path) {
  const std::u16string units = platform::automation_path_from_native(path);
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = units.empty() ? nullptr
                              : SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()),
                                                  static_cast<UINT>(units.size()));
  return Variant::adopt(raw);
}

// Every `from` in `text` becomes `to`.
std::string replaced_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string shown_file_name(const platform::NativeString& path) {
  return platform::display_path(path.substr(platform::file_name_start(path)));
}

// The temporary name is the conversion's own business: where the server's text names it (a
// folder that cannot be written, say), the user reads the target's name instead.
std::string naming_the_target(std::string message, const platform::NativeString& temporary,
                              const platform::NativeString& target) {
  const std::string temporary_shown = platform::display_path(temporary);
  const std::string target_shown = platform::display_path(target);
  message = replaced_all(std::move(message), temporary_shown, target_shown);
  return replaced_all(std::move(message), shown_file_name(temporary), shown_file_name(target));
}

// A server that is gone, or that stayed busy to the step's deadline, serves no further call.
bool needs_new_session(const ComError& error) { return is_server_disconnect(error.code) || is_server_busy(error.code); }

// Deletes the temporary file, then judges the failure: a kill by the watchdog makes it a
// time-out whatever the call reported.
AttemptFailure finish_failure(StepWatch& watch, platform::Disk& disk, const platform::NativeString& temporary,
                              std::string message, bool session_lost) {
  (void)disk.delete_file(temporary);
  if (watch.was_killed()) return AttemptFailure{format("timed out; {}", message), true, true};
  return AttemptFailure{std::move(message), session_lost, false};
}

// What the server's export answered it could not draw: text from another process, made one
// line of bounded length before it goes into the report. Publisher answers nothing.
std::string not_drawn_of(const Variant& answer) {
#ifdef _WIN32
  (void)answer;
  return {};
#else
  constexpr std::size_t longest = 512;
  if (answer.type() != VT_BSTR) return {};
  std::string text = utf8_single_line(utf8_from_bstr_trimmed(answer.get().bstrVal));
  if (text.size() > longest) {
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
#endif
}

}  // namespace

Expected<ConvertedFile, AttemptFailure> convert_file(PublisherSession& session, StepWatch& watch,
                                                              const platform::NativeString& source,
                                                              const platform::NativeString& target, platform::Disk& disk) {
  // The temporary file sits beside the target, not the source: a source folder may be
  // read-only, and the final rename must stay on the target's volume.
  const platform::NativeString temporary = temporary_path_for(target);
  const platform::NativeStringView target_folder(target.data(), platform::file_name_start(target));
  if (target_folder != platform::NativeStringView(source.data(), platform::file_name_start(source))) {
    // Made only when the target is elsewhere: the folder of a source that vanished is not
    // brought back.
    const platform::NativeString folder(target_folder.substr(0, std::max<std::size_t>(target_folder.size(), 2) - 1));
    if (auto made = disk.make_folders(folder); !made) {
      return unexpected(AttemptFailure{
          format("cannot create folder {}: {}", platform::display_path(folder), made.error().text), false, false});
    }
  }
  // Held before the first file of this run appears in the folder, and until the last is gone
  // (this attempt's end): a run that finds them there then knows this one is still going.
  auto held = run_locks().hold_beside(target);
  if (!held) return unexpected(AttemptFailure{std::move(held).error(), false, false});
  const RunLocks::Hold folder_held = std::move(held).value();
  (void)disk.delete_file(temporary);  // a leftover of the same name

  // Publisher is handed forms of both paths that it takes; this program's own calls keep the
  // paths as they are.
  const auto source_for_server = platform::path_publisher_takes(source);
  const auto temporary_for_server = platform::path_publisher_takes(temporary);
  for (const auto* form : {&source_for_server, &temporary_for_server}) {
    if (!*form) {
      return unexpected(AttemptFailure{format("path too long for Publisher: {} characters", form->error().length),
                                       false, false});
    }
  }

  std::optional<DispatchObject> document;
  {
    auto step = watch.begin_step("open");
    const std::array open_arguments{path_argument(*source_for_server), Variant::boolean(true), Variant::boolean(false),
                                    Variant::i4(do_not_save_changes)};
    auto opened = call_in_step(watch, step, session.application(), "Open", DISPATCH_METHOD, open_arguments);
    if (!opened) {
      return unexpected(finish_failure(watch, disk, temporary, format("open failed: {}", opened.error().message),
                                       needs_new_session(opened.error())));
    }
    auto object = object_from_result("Open", std::move(opened).value());
    if (!object) {
      return unexpected(finish_failure(watch, disk, temporary, format("open failed: {}", object.error().message), false));
    }
    document.emplace(std::move(object).value());
  }

  Expected<Variant, ComError> exported = unexpected(ComError{});
  {
    auto step = watch.begin_step("export");
    const std::array export_arguments{Variant::i4(pdf_format), path_argument(*temporary_for_server),
                                      Variant::i4(intent_printing)};
    exported = call_in_step(watch, step, *document, "ExportAsFixedFormat", DISPATCH_METHOD, export_arguments);
  }
  Expected<Variant, ComError> closed = unexpected(ComError{});
  {
    auto step = watch.begin_step("close");
    closed = call_in_step(watch, step, *document, "Close", DISPATCH_METHOD);
  }

  if (!exported) {
    const ComError& export_error = exported.error();
    if (closed) {
      return unexpected(finish_failure(watch, disk, temporary, format("export failed: {}", naming_the_target(export_error.message, *temporary_for_server, target)),
                                       needs_new_session(export_error)));
    }
    return unexpected(finish_failure(
        watch, disk, temporary, format("export failed: {}; Close also failed: {}", naming_the_target(export_error.message, *temporary_for_server, target),
               closed.error().message),
        true));
  }
  if (!closed) {
    // Whatever the export wrote goes with the temporary file.
    return unexpected(finish_failure(watch, disk, temporary, format("exported, but Close failed: {}", closed.error().message), true));
  }

  const auto size = disk.file_size(temporary);
  if (!size || *size == 0) {
    return unexpected(finish_failure(watch, disk, temporary, "export reported success but wrote no PDF", false));
  }
  if (auto replaced = replace_target(temporary, target, disk); !replaced) {
    return unexpected(finish_failure(watch, disk, temporary, std::move(replaced).error(), false));
  }
  return ConvertedFile{target, not_drawn_of(*exported)};
}

}  // namespace tarvoke
