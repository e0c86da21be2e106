/*
 * Answers a client's calls on three kinds of automation object: an application, the documents it
 * opens and its windows. A request comes in through handle, which looks up the object by its id,
 * picks the member by the object's kind, binds the arguments and runs the member. The object table
 * is the shared state: opening a document or asking for the active window adds an entry with one
 * reference, releasing takes it out, and Quit cuts every later call off. Most members also run
 * injected faults after their arguments are bound, and these can replace the real answer. Export
 * hands the source path and the target path to the renderer given at construction.
 */
#include "pubserver/server/publisher_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <new>

#include "common/ascii.h"
#include "common/format.h"
#include "common/unicode.h"
#include "platform/automation_runtime.h"
#include "pubserver/server/argument_binding.h"
#include "pubserver/server/document_check.h"
#include "pubserver/server/system_names.h"

namespace pubserver {

namespace wire = tarvoke::com::wire;

namespace {

// Member ids, per kind of object.
constexpr std::int32_t id_automation_security = 1;
// Ids are unique only within one kind: 2 is Open on the application but Close on a document. A
// member id therefore means nothing until the object's kind is known, which is why invoke branches
// on the kind first.
constexpr std::int32_t id_open = 2;
constexpr std::int32_t id_quit = 3;
constexpr std::int32_t id_active_window = 4;
constexpr std::int32_t id_export_as_fixed_format = 1;
constexpr std::int32_t id_close = 2;
constexpr std::int32_t id_hwnd = 1;

// One row of a name table: get_ids searches by name and hands out the id, and the invoke methods
// switch on that id. A member needs both a row here and a branch there, or clients either cannot
// find it or get DISP_E_MEMBERNOTFOUND.
struct Member {
  std::u16string_view name;
  std::int32_t id;
};

constexpr std::array<Member, 4> application_members = {{
    {u"AutomationSecurity", id_automation_security},
    {u"Open", id_open},
    {u"Quit", id_quit},
    {u"ActiveWindow", id_active_window},
}};
constexpr std::array<Member, 1> window_members = {{
    {u"Hwnd", id_hwnd},
}};
constexpr std::array<Member, 2> document_members = {{
    {u"ExportAsFixedFormat", id_export_as_fixed_format},
    {u"Close", id_close},
}};

constexpr Parameter automation_security_parameter = {"Value", ParameterType::number, true};
// Publisher's own type library makes more of these optional. The stand-in requires every
// argument its client relies on, so a client that drops one (and with it, say, read-only
// opening) is caught in tests instead of working by accident.
constexpr Parameter open_parameters[] = {
    {"Filename", ParameterType::text, true},
    {"ReadOnly", ParameterType::boolean, true},
    {"AddToRecentFiles", ParameterType::boolean, true},
    {"SaveChanges", ParameterType::number, true},
};
// The order is load-bearing: export_as_fixed_format reads the bound values by their position in
// this list, 0 for the format, 1 for the file name and 2 for the intent. Those three are required,
// so it dereferences them without a check. The four optional ones are bound for their type, but
// their values are not read.
constexpr Parameter export_parameters[] = {
    {"Format", ParameterType::number, true},
    {"Filename", ParameterType::text, true},
    {"Intent", ParameterType::number, true},
    {"IncludeDocumentProperties", ParameterType::boolean, false},
    {"DocStructureTags", ParameterType::boolean, false},
    {"BitmapMissingFonts", ParameterType::boolean, false},
    {"UseISO19005_1", ParameterType::boolean, false},
};

constexpr std::int32_t format_pdf = 2;
// Both ends of each range are allowed: an intent of 4 or a security level of 3 passes, 5 and 4 do
// not. The error texts spell these numbers out, so they have to change together.
constexpr std::int32_t first_intent = 1;
constexpr std::int32_t last_intent = 4;
constexpr std::int32_t lowest_security = 1;
constexpr std::int32_t highest_security = 3;

const HRESULT file_not_found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Case is ignored for ASCII letters only, so "quit" and "QUIT" both give 3 on the application.
// DISPID_UNKNOWN stands for no match.
template <std::size_t N>
std::int32_t find_member(const std::array<Member, N>& members, std::u16string_view name) {
  for (const auto& member : members) {
    if (tarvoke::equal_ignoring_ascii_case(member.name, name)) return member.id;
  }
  return DISPID_UNKNOWN;
}

wire::InvokeAnswer answer(HRESULT result) {
  wire::InvokeAnswer reply;
  reply.result = result;
  return reply;
}

// A failure the user reads: DISP_E_EXCEPTION with the description in the exception record.
wire::InvokeAnswer exception(const std::string& description, HRESULT scode = E_FAIL) {
  wire::InvokeAnswer reply = answer(DISP_E_EXCEPTION);
  wire::Exception record;
  record.source = u"Publisher";
  record.description = tarvoke::utf16_from_utf8(description);
  record.scode = scode;
  reply.exception = std::move(record);
  return reply;
}

// A property's number, as its get answers it.
wire::InvokeAnswer number_answer(std::int32_t number) {
  wire::InvokeAnswer reply = answer(S_OK);
  reply.value.type = wire::type_i4;
  reply.value.number = number;
  return reply;
}

// Passes on the binder's own result code, along with which argument it objected to, so the client
// can tell a bad argument from a failure of the member itself.
wire::InvokeAnswer binding_failure(const Binding& binding) {
  wire::InvokeAnswer reply = answer(binding.result);
  reply.argument_error = binding.argument_error;
  return reply;
}

// Tests the bit instead of comparing the whole value, because Automation clients may send
// DISPATCH_METHOD together with DISPATCH_PROPERTYGET (1 | 2 = 3) when they cannot tell which one
// they mean.
bool is_method_call(std::uint16_t flags) { return (flags & DISPATCH_METHOD) != 0; }

// A path as the file system takes it. On Linux the client sends the bytes of a name that is not
// UTF-8 as escaped lone surrogates; they become the same bytes again here.
std::string path_of(const BoundValue& value) {
#ifdef _WIN32
  return tarvoke::utf8_from_utf16(value.text);
#else
  return tarvoke::bytes_from_utf16_escaped(value.text);
#endif
}

// Office applications refuse a path longer than their limit (documented from 218 to 256
// characters) and every verbatim path; the Windows stand-in does the same, as Publisher would.
// pubserver on Linux is the renderer users get, and takes every path.
std::optional<wire::InvokeAnswer> refused_path(const BoundValue& value) {
#ifdef _WIN32
  constexpr std::size_t longest_path = 250;
  // Counted in UTF-16 units: 250 pass and 251 are refused. The escaped literal is the four
  // characters of the verbatim prefix, two backslashes, a question mark and a backslash.
  if (value.text.size() > longest_path || value.text.starts_with(u"\\\\?\\")) {
    return exception(tarvoke::format("The file name is not valid or is too long: {} characters.", value.text.size()),
                     HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  }
#else
  (void)value;
#endif
  return std::nullopt;
}

}  // namespace

// Plays the start-up faults in a fixed order: the twin, the delay, then the effect, so a delay
// also precedes a hang or a crash. Returns false for the fail effect alone; if a test's hang or
// crash returns, the result is true. start_twin may be left empty, but sleep, hang and crash must
// be set when the rules ask for them.
bool survive_startup_faults(const FaultAction& startup, const ProcessEffects& effects) {
  if (startup.twin && effects.start_twin) effects.start_twin();
  if (startup.delay.count() > 0) effects.sleep(startup.delay);
  if (startup.effect == FaultEffect::hang) effects.hang();
  if (startup.effect == FaultEffect::crash) effects.crash();
  if (startup.effect == FaultEffect::fail) {
    std::fputs("pubserver: start-up failed (injected fault)\n", stderr);
    return false;
  }
  return true;
}

PublisherServer::PublisherServer(FaultRules faults, Renderer renderer, ProcessEffects effects)
    : faults_(std::move(faults)), renderer_(std::move(renderer)), effects_(std::move(effects)) {
  // The application exists from the start under a fixed id, since a client needs one object to
  // call before it can get others. It begins with one reference, like the objects made later.
  objects_.emplace(root, Object{Kind::application, 1, {}, false});
}

// Lookups and calls are always answered, with failures inside the answer. A release gets no answer
// unless it names an unknown object, which is a ProtocolError, as is a message of a kind that
// clients do not send.
Reply PublisherServer::handle(const wire::Message& request) {
  if (const auto* lookup = std::get_if<wire::GetIdsRequest>(&request)) return get_ids(*lookup);
  if (const auto* call = std::get_if<wire::InvokeRequest>(&request)) return invoke(*call);
  if (const auto* gone = std::get_if<wire::Release>(&request)) {
    if (auto error = release(gone->object)) return *error;
    return NoAnswer{};
  }
  return ProtocolError{"a client sent a message that only a server sends"};
}

wire::IdsAnswer PublisherServer::get_ids(const wire::GetIdsRequest& request) const {
  wire::IdsAnswer reply;
  // Filled in before anything can fail, so that the answer has one id for each requested name on
  // every path, including an unknown object.
  reply.ids.assign(request.names.size(), DISPID_UNKNOWN);
  const auto found = objects_.find(request.object);
  if (found == objects_.end()) {
    reply.result = RPC_E_DISCONNECTED;
    return reply;
  }
  // Needed before the switch, which reads names[0].
  if (request.names.empty()) return reply;
  std::int32_t id = DISPID_UNKNOWN;
  switch (found->second.kind) {
    case Kind::application:
      id = find_member(application_members, request.names[0]);
      break;
    case Kind::document:
      id = find_member(document_members, request.names[0]);
      break;
    case Kind::window:
      id = find_member(window_members, request.names[0]);
      break;
  }
  // Only the first name can resolve. Asking for "Open" and "Filename" gives the ids 2 and
  // DISPID_UNKNOWN with DISP_E_UNKNOWNNAME, so a client can still use the first id.
  reply.ids[0] = id;
  // Parameter names would follow the member's name; no member here takes named arguments.
  reply.result = (id == DISPID_UNKNOWN || request.names.size() > 1) ? DISP_E_UNKNOWNNAME : S_OK;
  return reply;
}

wire::InvokeAnswer PublisherServer::invoke(const wire::InvokeRequest& request) {
  const auto found = objects_.find(request.object);
  // After "Quit" the objects are cut off from their clients, as a quit Publisher's are.
  if (found == objects_.end() || quitting_) return answer(RPC_E_DISCONNECTED);
  if (found->second.kind == Kind::application) return invoke_application(request);
  if (found->second.kind == Kind::window) return invoke_window(request);
  // The document goes along by reference so that Close can mark the stored entry. Neither document
  // member adds or removes table entries, which keeps that reference valid throughout the call.
  return invoke_document(found->second, request);
}

// Checks how each member is called as well as which one: Open and Quit only as methods,
// ActiveWindow only as a property read. AutomationSecurity can be both read and written, so it
// sorts out the flags itself.
wire::InvokeAnswer PublisherServer::invoke_application(const wire::InvokeRequest& request) {
  switch (request.member) {
    case id_automation_security:
      return automation_security(request);
    case id_open:
      if (!is_method_call(request.flags)) return answer(DISP_E_MEMBERNOTFOUND);
      return open(request);
    case id_quit:
      if (!is_method_call(request.flags)) return answer(DISP_E_MEMBERNOTFOUND);
      return quit(request);
    case id_active_window:
      if ((request.flags & DISPATCH_PROPERTYGET) == 0) return answer(DISP_E_MEMBERNOTFOUND);
      return active_window(request);
    default:
      return answer(DISP_E_MEMBERNOTFOUND);
  }
}

wire::InvokeAnswer PublisherServer::invoke_window(const wire::InvokeRequest& request) {
  if (request.member != id_hwnd || (request.flags & DISPATCH_PROPERTYGET) == 0) {
    return answer(DISP_E_MEMBERNOTFOUND);
  }
  const Binding binding = bind_method({}, request.arguments, request.named);
  if (binding.result != S_OK) return binding_failure(binding);
  // Every window object answers with the same handle, as the number belongs to the server and not
  // to the table entry.
  return number_answer(main_window_);
}

wire::InvokeAnswer PublisherServer::invoke_document(Object& document,
                                                    const wire::InvokeRequest& request) {
  if (request.member != id_export_as_fixed_format && request.member != id_close) {
    return answer(DISP_E_MEMBERNOTFOUND);
  }
  if (!is_method_call(request.flags)) return answer(DISP_E_MEMBERNOTFOUND);
  if (request.member == id_export_as_fixed_format) return export_as_fixed_format(document, request);
  return close(document, request);
}

// Carries out the delay, then the held memory, then the effect. The caller must return a filled
// reply at once; a filled effect is one the caller has to act out itself; with neither, the member
// goes on as usual. Callers bind first, so a call with bad arguments triggers no fault.
PublisherServer::Injected PublisherServer::apply_faults(FaultMember member,
                                                       const std::string& document_path) {
  const FaultAction action = faults_.action_for(member, document_path);
  if (action.delay.count() > 0) effects_.sleep(action.delay);
  if (action.hold_megabytes > 0) {
    // Written to, so that it is resident, not only reserved. Beyond the server's memory cap the
    // mimic keeps nothing more rather than end the server.
    try {
      // Shifting by 20 turns MiB into bytes: 3 becomes 3,145,728. The block stays in held_ after
      // the call, so repeated faults add up. If the allocation throws, held_ is left as it was.
      held_.emplace_back(static_cast<std::size_t>(action.hold_megabytes) << 20, '\1');
    } catch (const std::bad_alloc&) {
    }
  }
  Injected injected;
  if (!action.effect) return injected;
  switch (*action.effect) {
    case FaultEffect::hang:
      effects_.hang();
      injected.reply = answer(E_UNEXPECTED);  // reached only when a test's hang returns
      break;
    case FaultEffect::crash:
      effects_.crash();
      injected.reply = answer(E_UNEXPECTED);
      break;
    case FaultEffect::fail:
      injected.reply = exception(tarvoke::format("{} failed (injected fault).", member_name(member)));
      break;
    case FaultEffect::escape:
      injected.reply = exception(effects_.escape ? effects_.escape(document_path)
                                                 : std::string("This server is not confined: no escape is attempted."));
      break;
    default:
      injected.effect = action.effect;  // empty, nofile and noobject: the member carries them out
      break;
  }
  return injected;
}

// Writing is tested first, so a call with both property flags set counts as a write. Faults apply
// to writes only. A level outside 1 to 3 is refused before the assignment, so the previous level
// stays and a later read returns it.
wire::InvokeAnswer PublisherServer::automation_security(const wire::InvokeRequest& request) {
  if ((request.flags & DISPATCH_PROPERTYPUT) != 0) {
    const Binding binding =
        bind_property_put(automation_security_parameter, request.arguments, request.named);
    if (binding.result != S_OK) return binding_failure(binding);
    if (auto fault = apply_faults(FaultMember::automation_security, {}); fault.reply) {
      return *fault.reply;
    }
    const std::int32_t level = binding.values[0]->number;
    if (level < lowest_security || level > highest_security) {
      return exception(
          tarvoke::format("AutomationSecurity must be 1, 2 or 3, not {}.", level), E_INVALIDARG);
    }
    automation_security_ = level;
    return answer(S_OK);
  }
  if ((request.flags & DISPATCH_PROPERTYGET) != 0) {
    const Binding binding = bind_method({}, request.arguments, request.named);
    if (binding.result != S_OK) return binding_failure(binding);
    return number_answer(automation_security_);
  }
  return answer(DISP_E_MEMBERNOTFOUND);
}

wire::InvokeAnswer PublisherServer::active_window(const wire::InvokeRequest& request) {
  const Binding binding = bind_method({}, request.arguments, request.named);
  if (binding.result != S_OK) return binding_failure(binding);
  if (auto fault = apply_faults(FaultMember::active_window, {}); fault.reply) return *fault.reply;
  // Each call makes a new object with its own id and reference, even though all windows show the
  // same handle, so the client has to release each one. Ids count upwards and are not taken back
  // on release, so a late call with an old id finds nothing instead of another object.
  const std::uint32_t id = next_id_++;
  objects_.emplace(id, Object{Kind::window, 1, {}, false});
  wire::InvokeAnswer reply = answer(S_OK);
  reply.value.type = wire::type_object;
  reply.value.object = id;
  return reply;
}

// All four arguments must bind, but only the file name is used. Faults come before the file check,
// so an injected failure shows even for a file that is missing. The table entry keeps just the
// path, and the renderer is given that path again at export time.
wire::InvokeAnswer PublisherServer::open(const wire::InvokeRequest& request) {
  const Binding binding = bind_method(open_parameters, request.arguments, request.named);
  if (binding.result != S_OK) return binding_failure(binding);
  if (auto refused = refused_path(*binding.values[0])) return *refused;
  const std::string source = path_of(*binding.values[0]);
  const Injected fault = apply_faults(FaultMember::open, source);
  if (fault.reply) return *fault.reply;
  // Reports success without an object, which lets a client be tested against an Open that returns
  // nothing.
  if (fault.effect == FaultEffect::noobject) return answer(S_OK);
  if (auto problem = check_publisher_file(source)) {
    return exception(problem->description, problem->not_found ? file_not_found : E_FAIL);
  }
  const std::uint32_t id = next_id_++;
  objects_.emplace(id, Object{Kind::document, 1, source, false});
  wire::InvokeAnswer reply = answer(S_OK);
  reply.value.type = wire::type_object;
  reply.value.object = id;
  return reply;
}

wire::InvokeAnswer PublisherServer::quit(const wire::InvokeRequest& request) {
  const Binding binding = bind_method({}, request.arguments, request.named);
  if (binding.result != S_OK) return binding_failure(binding);
  if (auto fault = apply_faults(FaultMember::quit, {}); fault.reply) return *fault.reply;
  // Entries are marked but not erased, because clients still hold references: erasing them here
  // would turn their later releases into protocol errors. A fault that answers first leaves the
  // server running and its documents open.
  for (auto& [id, object] : objects_) object.closed = true;
  quitting_ = true;
  return answer(S_OK);
}

// Checks run from the cheapest to the costliest: arguments, closed state, format, intent and
// target path, then faults, then rendering. Faults are matched against the source document's path,
// not the target's. A failed export leaves the document open, so the client can try again.
wire::InvokeAnswer PublisherServer::export_as_fixed_format(Object& document,
                                                           const wire::InvokeRequest& request) {
  const Binding binding = bind_method(export_parameters, request.arguments, request.named);
  if (binding.result != S_OK) return binding_failure(binding);
  if (document.closed) return exception("The document has been closed.");
  const std::int32_t format = binding.values[0]->number;
  if (format != format_pdf) {
    return exception(tarvoke::format(
        "Export format {} is not supported: only PDF (format 2) can be exported.", format),
        E_INVALIDARG);
  }
  const std::int32_t intent = binding.values[2]->number;
  if (intent < first_intent || intent > last_intent) {
    return exception(tarvoke::format("Export intent {} is not one of 1 to 4.", intent),
                     E_INVALIDARG);
  }
  if (auto refused = refused_path(*binding.values[1])) return *refused;
  const std::string target = path_of(*binding.values[1]);
  if (target.empty()) return exception("No file name was given for the export.", E_INVALIDARG);

  const Injected fault = apply_faults(FaultMember::export_as_fixed_format, document.source);
  if (fault.reply) return *fault.reply;
  // Claims success without touching the target, so a PDF already there stays as it was. The empty
  // effect below instead truncates the target to zero bytes or creates it that way.
  if (fault.effect == FaultEffect::nofile) return answer(S_OK);
  if (fault.effect == FaultEffect::empty) {
    // The leading colons are needed: inside this class a plain open would mean the Open member.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | open_flags, 0644);
    if (fd < 0) return exception("The injected empty export could not be written.");
    ::close(fd);
    return answer(S_OK);
  }

  // Tested after the faults, so injected export faults work in a build without a renderer too.
  if (!renderer_) {
    return exception("This pubserver was built without its renderer, so it cannot export PDF files.",
                     E_NOTIMPL);
  }
  auto rendered = renderer_(document.source, target);
  // An error from the renderer becomes the text the user reads; success carries a string, which
  // may be empty.
  if (!rendered) return exception(rendered.error());
  // Publisher's export answers nothing; ours names what the PDF lacks, when it lacks anything,
  // so that the client can tell a document to look at by hand.
  if (rendered->empty()) return answer(S_OK);
  wire::InvokeAnswer reply = answer(S_OK);
  reply.value.type = wire::type_text;
  reply.value.text = tarvoke::utf16_from_utf8(*rendered);
  return reply;
}

// Closing only marks the document. Its entry stays until the client releases it, so a second Close
// or a later export gets a readable failure instead of RPC_E_DISCONNECTED.
wire::InvokeAnswer PublisherServer::close(Object& document, const wire::InvokeRequest& request) {
  const Binding binding = bind_method({}, request.arguments, request.named);
  if (binding.result != S_OK) return binding_failure(binding);
  if (document.closed) return exception("The document has been closed.");
  const Injected fault = apply_faults(FaultMember::close, document.source);
  if (fault.reply) return *fault.reply;
  document.closed = true;
  return answer(S_OK);
}

// Works after Quit as well, since it does not look at quitting_, and does not require a document
// to be closed first. With the single reference an object starts with, the first release erases it
// and a second one for the same id is a ProtocolError.
std::optional<ProtocolError> PublisherServer::release(std::uint32_t object) {
  const auto found = objects_.find(object);
  if (found == objects_.end()) {
    return ProtocolError{tarvoke::format("a client released object {}, which it does not hold", object)};
  }
  if (--found->second.references == 0) objects_.erase(found);
  return std::nullopt;
}

}  // namespace pubserver
