// pubserver: the automation server that stands in for Microsoft Publisher on Linux.
// The automation runtime starts it with --automation-fd; people and scripts use --render.

#include <fcntl.h>
#include <signal.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/format.h"
#include "platform/wire/folder_grants.h"
#include "pubserver/server/escape_attempts.h"
#include "pubserver/server/fault_rules.h"
#include "pubserver/server/malloc_arenas.h"
#include "pubserver/server/memory_limit.h"
#include "pubserver/server/publisher_server.h"
#include "pubserver/server/quiet_library_logs.h"
#include "pubserver/server/rendering_folders.h"
#include "pubserver/server/sandbox.h"
#include "pubserver/server/serve.h"
#include "pubserver/render/document/dump.h"
#include "pubserver/render/render.h"
#include "pubserver/render/fonts/font_config.h"
#include "pubserver/render/paint/wmf/wmf_picture.h"

namespace {

constexpr int exit_usage = 2;

const char* const usage_text =
    "usage: pubserver --render SOURCE.pub TARGET.pdf\n"
    "       pubserver --dump SOURCE.pub\n"
    "       pubserver --trace SOURCE.pub\n"
    "       pubserver --help\n"
    "\n"
    "--render renders one Publisher document to PDF: exit code 0, or a message on standard\n"
    "error and exit code 1. --dump prints what the renderer reads in a document, a page, an\n"
    "item (what it draws under it), a font or a property a line, and --trace every drawing\n"
    "call its pages make, a call a line; both fail as --render does. The automation runtime\n"
    "starts pubserver itself with\n"
    "--automation-fd N, N being its end of the conversation, and\n"
    "--folders-fd M, M being a file that lists the folders the server may read documents from\n"
    "and write PDFs to.\n"
    "\n"
    "Memory: PUBSERVER_MEMORY_LIMIT_MB caps the server's address space, soft and hard limit\n"
    "(default 2048, 0 for no cap), so a hostile document fails instead of exhausting the machine.\n"
    "\n"
    "Confinement: before it reads a document pubserver gives up every capability and gaining\n"
    "privileges, and refuses itself running programs, sockets, tracing, mounting, changing\n"
    "credentials, set-user-ID files and the kernel's administrative calls; where the kernel\n"
    "has Landlock also making device nodes, FIFOs, sockets and links, making or removing\n"
    "folders and signalling processes beyond itself, and reading files beyond its source's\n"
    "folder and the system's, or writing any beyond its target's folder.\n"
    "\n";

void print_help() {
  std::fputs(usage_text, stdout);
  std::fputs(pubserver::fault_syntax_help, stdout);
}

void usage_error(const char* problem) {
  std::fprintf(stderr, "pubserver: %s\n\n%s", problem, usage_text);
}

// The process's own effects for injected faults: SIGKILL to itself, sleeping forever, sleeping.
pubserver::ProcessEffects process_effects() {
  pubserver::ProcessEffects effects;
  effects.crash = [] {
    ::raise(SIGKILL);
    ::_exit(137);
  };
  effects.hang = [] {
    for (;;) ::pause();
  };
  effects.sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
  effects.escape = pubserver::attempt_escapes;
  return effects;
}

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

pubserver::Renderer renderer() {
  return [](const std::string& source, const std::string& target) -> tarvoke::Expected<std::string, std::string> {
    // The caller named a temporary file of its own and removes it on failure.
    pubserver::RenderReport report;
    auto rendered = pubserver::render_pub_to_pdf(source, target, pubserver::TargetWrite::in_place, &report);
    // What the document freed goes back to the system before the next one.
    pubserver::return_freed_memory();
    if (!rendered) return tarvoke::unexpected(std::move(rendered.error()));
    return std::move(report.not_drawn);
  };
}

bool limit_memory() {
  const auto megabytes = pubserver::memory_limit_from(environment("PUBSERVER_MEMORY_LIMIT_MB"));
  if (!megabytes) {
    std::fprintf(stderr, "pubserver: %s\n", megabytes.error().c_str());
    return false;
  }
  if (auto applied = pubserver::apply_memory_limit(*megabytes); !applied) {
    std::fprintf(stderr, "pubserver: %s\n", applied.error().c_str());
    return false;
  }
  return true;
}

// Before any document is read: a hostile one then meets the confined process only. With
// `files`, reads and writes of files are confined to them and to what rendering reads.
bool confine(std::optional<pubserver::FileAccess> files) {
  if (files) {
    pubserver::FileAccess rendering = pubserver::rendering_file_access();
    files->read.insert(files->read.end(), rendering.read.begin(), rendering.read.end());
    files->read_write.insert(files->read_write.end(), rendering.read_write.begin(), rendering.read_write.end());
  }
  if (auto confined = pubserver::confine_process(files); !confined) {
    std::fprintf(stderr, "pubserver: cannot confine itself: %s\n", confined.error().c_str());
    return false;
  }
  return true;
}

// The folder of the file a path leads to: Landlock judges a file by where it really is, so a
// link's own folder grants nothing. Nothing for a path that leads nowhere (it fails to open
// whether granted or not).
std::vector<std::string> real_folder_of(const std::string& path) {
  std::error_code error;
  const auto real = std::filesystem::canonical(path, error);
  if (error) return {};
  return {real.parent_path().string()};
}

// The folder a file is to be made in, which the rule follows to its real place.
std::vector<std::string> folder_to_make_in(const std::string& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error) return {};
  return {absolute.parent_path().string()};
}

// The metafile helper's own confinement: it reads what rendering reads, and no document.
bool confine_metafile_helper() { return limit_memory() && confine(pubserver::FileAccess{}); }

// Started while the server runs no thread but its first, before it confines itself: the
// helper cannot be started from a confined server, which runs no program. fontconfig's
// configuration is loaded first (its caches brought up to date), once: the helper shares it
// instead of loading it at the same time as the server, each writing the same caches.
void start_metafile_helper() {
  (void)pubserver::shared_font_config();
  pubserver::start_metafile_drawing_helper(confine_metafile_helper);
}

int render_one(const std::string& source, const std::string& target) {
  // The temporary file sits beside the target, so the target's folder is all it writes.
  pubserver::FileAccess files{real_folder_of(source), folder_to_make_in(target), {}};
  start_metafile_helper();
  if (!limit_memory() || !confine(std::move(files))) return 1;
  pubserver::RenderReport report;
  auto rendered = pubserver::render_pub_to_pdf(source, target, pubserver::TargetWrite::through_temporary, &report);
  if (!rendered) {
    std::fprintf(stderr, "pubserver: %s\n", rendered.error().c_str());
    return 1;
  }
  // The PDF is written; what it lacks is said, once per document, on one line.
  if (!report.not_drawn.empty()) {
    const std::string warning = tarvoke::format("pubserver: warning: {}: not drawn: {}\n", source, report.not_drawn);
    std::fputs(warning.c_str(), stderr);
  }
  return 0;
}

int dump_one(const std::string& source) {
  start_metafile_helper();
  if (!limit_memory() || !confine(pubserver::FileAccess{real_folder_of(source), {}, {}})) return 1;
  auto document = pubserver::read_pub_document(source);
  if (!document) {
    std::fprintf(stderr, "pubserver: %s\n", document.error().c_str());
    return 1;
  }
  const std::string text = pubserver::dump(*document);
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}

int trace_one(const std::string& source) {
  if (!limit_memory() || !confine(pubserver::FileAccess{real_folder_of(source), {}, {}})) return 1;
  auto trace = pubserver::trace_pub_document(source);
  if (!trace) {
    std::fprintf(stderr, "pubserver: %s\n", trace.error().c_str());
    return 1;
  }
  return std::fwrite(trace->data(), 1, trace->size(), stdout) == trace->size() && std::fflush(stdout) == 0 ? 0 : 1;
}

std::optional<int> parse_descriptor(std::string_view text) {
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc() || end != text.data() + text.size() || fd < 0) return std::nullopt;
  if (::fcntl(fd, F_GETFD) < 0) return std::nullopt;
  return fd;
}

// The folders the client lets this server read and write, from the file on `fd` (read whole
// from its start, then closed).
tarvoke::Expected<pubserver::FileAccess, std::string> read_folder_grants(int fd) {
  namespace wire = tarvoke::com::wire;
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return tarvoke::unexpected(tarvoke::format("cannot be read: {}", std::strerror(error)));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > wire::max_folder_grants_size) break;
  }
  ::close(fd);
  const auto grants = wire::decode_folder_grants(bytes);
  if (!grants) return tarvoke::unexpected(std::string("are not a list of folders"));
  pubserver::FileAccess files;
  for (const wire::FolderGrant& grant : *grants) {
    (grant.access == wire::FolderAccess::write ? files.write : files.read).push_back(grant.folder);
  }
  return files;
}

int serve_automation(int socket, std::optional<int> folders) {
  // Nothing the server starts may hold the conversation open.
  ::fcntl(socket, F_SETFD, FD_CLOEXEC);
  ::signal(SIGPIPE, SIG_IGN);

  std::optional<pubserver::FileAccess> files;
  if (folders) {
    auto granted = read_folder_grants(*folders);
    if (!granted) {
      std::fprintf(stderr, "pubserver: the folders on descriptor %d %s\n", *folders, granted.error().c_str());
      return 1;
    }
    files = std::move(*granted);
  }

  auto state = environment("PUBSERVER_STATE");
  auto faults = pubserver::FaultRules::parse(
      environment("PUBSERVER_FAULTS").value_or(""),
      state ? std::optional<std::string>(std::string(*state)) : std::nullopt);
  if (!faults) {
    std::fprintf(stderr, "pubserver: PUBSERVER_FAULTS: %s\n", faults.error().c_str());
    return 1;
  }
  // The faults that remember their calls write beside each other in the state folder.
  if (files && state && !state->empty()) {
    files->read.emplace_back(*state);
    files->write.emplace_back(*state);
  }
  start_metafile_helper();
  if (!limit_memory() || !confine(std::move(files))) return 1;

  const auto effects = process_effects();
  const auto startup = faults->action_for(pubserver::FaultMember::startup, {});
  if (!pubserver::survive_startup_faults(startup, effects)) return 1;

  const auto busy_for = startup.busy;
  pubserver::PublisherServer server(std::move(*faults), renderer(), effects);
  return pubserver::serve(socket, server, busy_for);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything renders: the libraries' reports kept off the standard streams, and the
  // allocator's arenas few before the first helper thread allocates.
  pubserver::quiet_library_logs();
  pubserver::share_few_malloc_arenas();
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "--help" && argc == 2) {
    print_help();
    return 0;
  }
  if (command == "--render") {
    if (argc != 4) {
      usage_error("--render takes a source and a target");
      return exit_usage;
    }
    return render_one(argv[2], argv[3]);
  }
  if (command == "--dump") {
    if (argc != 3) {
      usage_error("--dump takes a source");
      return exit_usage;
    }
    return dump_one(argv[2]);
  }
  if (command == "--trace") {
    if (argc != 3) {
      usage_error("--trace takes a source");
      return exit_usage;
    }
    return trace_one(argv[2]);
  }
  if (command == "--automation-fd") {
    const bool with_folders = argc == 5 && std::string_view(argv[3]) == "--folders-fd";
    const int socket = argc == 3 || with_folders ? parse_descriptor(argv[2]).value_or(-1) : -1;
    const int folders = with_folders ? parse_descriptor(argv[4]).value_or(-1) : -1;
    if (socket < 0 || (with_folders && (folders < 0 || folders == socket))) {
      usage_error("--automation-fd takes the number of an open descriptor, and --folders-fd another");
      return exit_usage;
    }
    return serve_automation(socket, with_folders ? std::optional<int>(folders) : std::nullopt);
  }
  usage_error(argc > 1 ? "unknown arguments" : "nothing to do");
  return exit_usage;
}
