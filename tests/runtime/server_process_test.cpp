// The runtime with real server processes: start, conversation, death in a call, reaping, and
// servers that die with their client. Every test ends with no child process left, zombie or not.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <future>
#include <map>
#include <mutex>
#include <spawn.h>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "common/unicode.h"
#include "platform/automation_runtime.h"
#include "platform/linux/com/activation.h"
#include "platform/linux/com/server_namespace.h"
#include "platform/linux/com/server_output.h"
#include "platform/wire/folder_grants.h"
#include "pubserver/server/sandbox.h"
#include "support/scratch_folder.h"

// Runs the automation runtime against real child processes: pubserver itself, shell scripts that
// write a few raw frames to descriptor 3, and a separate client program that gets killed. A test
// starts a server through COM activation or start_server, calls it mostly by name through call(),
// and compares the results. Faults travel in PUBSERVER_FAULTS, which has to be set before the
// server starts. References must be released before a test body ends, because the fixture's
// TearDown then uninitialises COM and fails if a child process is left.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using tarvoke::testing_support::child_processes;

// The call during which the server dies gets this code. Calls made after its death get
// server_unavailable, and the tests keep the two apart.
const HRESULT call_failed = tarvoke::platform::call_failed_hresult;
const HRESULT server_unavailable = tarvoke::platform::server_unavailable_hresult;

std::filesystem::path build_folder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Sets a variable for one scope. Servers inherit the environment when they start, so it has to
// live only until the server is running. The name is kept as a pointer and must outlive the
// object, as a literal does.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  // Removes the variable; a value it had before the scope does not come back.
  ~ScopedEnvironment() { ::unsetenv(name_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

// Holds one reference and releases it once.
class Reference {
 public:
  Reference() = default;
  // Takes over a reference the caller already owns, without AddRef.
  explicit Reference(IDispatch* object) : object_(object) {}
  ~Reference() { reset(); }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;
  IDispatch* get() const { return object_; }
  // For out parameters: lets go of the object held so far, because the callee overwrites the
  // pointer.
  IDispatch** put() { reset(); return &object_; }
  // The pointer is cleared after the release, so the destructor does nothing after an explicit
  // reset.
  void reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }

 private:
  IDispatch* object_ = nullptr;
};

// One call by name, as the automation layer makes it; arguments in parameter order.
struct CallResult {
  HRESULT code = S_OK;
  VARIANT value{};
  std::string description;
  // Counts in the order of DISPPARAMS, where the last parameter has index 0.
  UINT argument_error = 0;
  // Clearing a VT_DISPATCH value releases its object. A test that hands the pointer to a Reference
  // must therefore empty the value with VariantInit first, or the object would be released twice.
  ~CallResult() { VariantClear(&value); }
};

VARIANT i4(LONG n) { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = n; return v; }
// VARIANT_TRUE is -1, so a C++ bool cannot simply be assigned.
VARIANT boolean(bool b) { VARIANT v; VariantInit(&v); v.vt = VT_BOOL; v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE; return v; }
// Allocates a BSTR that belongs to whoever holds the VARIANT. In these tests call() frees it.
VARIANT text(const std::string& t) {
  const auto units = tarvoke::utf16_from_utf8(t);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
  return v;
}

// GetIDsOfNames takes pointers to writable characters, hence the copy of the name.
HRESULT id_of(IDispatch* object, const char16_t* name, DISPID* id) {
  std::u16string copy(name);
  LPOLESTR names[] = {copy.data()};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
}

// Looks the name up, invokes the member, and gathers the result, the error text and the index of a
// bad argument in `out`. It takes ownership of the arguments and clears them on each path, also
// when the lookup fails and nothing is invoked.
void call(IDispatch* object, const char16_t* name, std::vector<VARIANT> arguments, CallResult& out,
          WORD flags = DISPATCH_METHOD) {
  DISPID id = 0;
  out.code = id_of(object, name, &id);
  if (SUCCEEDED(out.code)) {
    // DISPPARAMS holds the last argument first, so Open(path, true, false, 3) travels as 3, false,
    // true, path. The copies share their strings with `arguments`, so only one of the two vectors
    // may be cleared.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    // COM requires the new value of a property put to be a named argument with this id. A method
    // call has no named arguments.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(),
                      flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                      static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    EXCEPINFO exception{};
    VariantInit(&out.value);
    out.code = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &out.value,
                              &exception, &out.argument_error);
    if (exception.bstrDescription != nullptr) {
      out.description = tarvoke::utf8_from_utf16(
          std::u16string_view(exception.bstrDescription, SysStringLen(exception.bstrDescription)));
    }
    // The caller owns the three strings of EXCEPINFO. SysFreeString accepts null, so strings that
    // were not set need no check.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  for (auto& argument : arguments) VariantClear(&argument);
}

// Makes a new string on each use, because call() frees the arguments it is given. A result must
// not be passed twice.
std::vector<VARIANT> open_arguments(const std::filesystem::path& path) {
  return {text(path.string()), boolean(true), boolean(false), i4(3)};
}

// Writes the eight-byte signature of a compound file and four zero bytes. That is enough for Open
// in these tests, but there is no content to convert.
void write_compound_file(const std::filesystem::path& path) {
  const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(signature), sizeof signature);
}

// A stand-in server written in shell, for behaviour pubserver never shows.
std::string fake_server(const tarvoke::testing_support::ScratchFolder& folder, const std::string& name,
                        const std::string& body) {
  const auto path = folder.path() / name;
  // The stream is closed at the end of the statement. Linux refuses to execute a file that is
  // still open for writing.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path.string();
}

// The ready message for root object 1, as printf(1) octal escapes.
constexpr const char* ready_frame = R"(printf '\005\000\000\000\001\001\000\000\000' >&3)";

// Signal 0 sends nothing and only checks the process id. A zombie still counts as existing, so
// false means that the process was also reaped. A process that may not be signalled exists as
// well, hence the look at errno.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// A server's descriptors: its standard streams, its conversation and, but under
// ThreadSanitizer (whose runtime runs a thread before main), its metafile helper's socket.
std::vector<std::string> server_descriptors() {
#if defined(__SANITIZE_THREAD__)
  return {"0", "1", "2", "3"};
#else
  return {"0", "1", "2", "3", "4"};
#endif
}

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) children.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return children;
}

class ServerProcess : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override {
    // Comes before the count, so what COM cleans up at the end is not taken for a leftover.
    CoUninitialize();
    const auto left = child_processes();
    std::string names;
    for (pid_t pid : left) {
      // The name of each leftover process goes into the failure message, to tell a server from one
      // of the scripts.
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      std::getline(comm, name);
      names += std::to_string(pid) + " " + name + "; ";
    }
    EXPECT_TRUE(left.empty()) << "a server or a zombie was left behind: " << names;
  }

  // Goes the way of an ordinary client, from the program id to the class id to a local server. The
  // caller receives the first failing code, and `application` then holds nothing new.
  static HRESULT create(Reference& application) {
    CLSID clsid{};
    const HRESULT found = CLSIDFromProgID(u"Publisher.Application", &clsid);
    if (FAILED(found)) return found;
    return CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                            reinterpret_cast<void**>(application.put()));
  }

  // Gives -1 for no child as well as for several. Tests check for a positive id before they use
  // it, since kill and waitpid give negative ids a wider meaning.
  static pid_t only_child() {
    const auto children = child_processes();
    return children.size() == 1 ? children[0] : -1;
  }

  tarvoke::testing_support::ScratchFolder folder_;
};

// Follows one server through its life: a property put, a missing file, wrong arguments, an unknown
// member, a document opened, exported and closed, and at last the releases that end it.
TEST_F(ServerProcess, AConversationGoesThroughAndEndsWithTheLastRelease) {
  const auto document = folder_.path() / "Flyer.pub";
  write_compound_file(document);
  Reference application;
  ASSERT_EQ(create(application), S_OK);
  const pid_t server = only_child();
  ASSERT_GT(server, 0);

  CallResult put;
  call(application.get(), u"AutomationSecurity", {i4(3)}, put, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(put.code, S_OK);
  EXPECT_EQ(put.value.vt, VT_EMPTY);

  CallResult missing;
  call(application.get(), u"Open", open_arguments(folder_.path() / "gone.pub"), missing);
  EXPECT_EQ(missing.code, DISP_E_EXCEPTION);
  EXPECT_EQ(missing.description, "The file gone.pub could not be found.");
  IErrorInfo* info = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE) << "the description travels in EXCEPINFO only";

  CallResult reversed;  // the arguments in the wrong order
  call(application.get(), u"Open", {i4(3), boolean(false), boolean(true), text(document.string())}, reversed);
  EXPECT_EQ(reversed.code, DISP_E_TYPEMISMATCH);
  // The number 3 passes as a file name; the path cannot pass as SaveChanges, the last
  // parameter, which DISPPARAMS holds first.
  EXPECT_EQ(reversed.argument_error, 0u);

  DISPID unknown = 0;
  EXPECT_EQ(id_of(application.get(), u"SaveAs", &unknown), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(unknown, DISPID_UNKNOWN);

  CallResult opened;
  call(application.get(), u"Open", open_arguments(document), opened);
  ASSERT_EQ(opened.code, S_OK) << opened.description;
  ASSERT_EQ(opened.value.vt, VT_DISPATCH);
  Reference pdf_document(opened.value.pdispVal);
  VariantInit(&opened.value);  // the reference now belongs to pdf_document

  const auto target = folder_.path() / "Flyer.pdf";
  CallResult exported;
  call(pdf_document.get(), u"ExportAsFixedFormat", {i4(2), text(target.string()), i4(3)}, exported);
  // The document is only a signature, so the export may fail. In that case no PDF may be left
  // behind.
  if (exported.code != S_OK) {
    EXPECT_FALSE(std::filesystem::exists(target));
  }

  CallResult closed;
  call(pdf_document.get(), u"Close", {}, closed);
  EXPECT_EQ(closed.code, S_OK);

  // The document keeps the server alive after the application is released.
  application.reset();
  EXPECT_TRUE(process_exists(server));
  pdf_document.reset();
  EXPECT_FALSE(process_exists(server)) << "the last release reaps the server";
}

// After Quit the client still holds its reference, but calls through it report a lost connection.
// The Reference releases it at the end of the test, before TearDown looks for children.
TEST_F(ServerProcess, QuitCutsTheObjectsOffAndTheServerLeaves) {
  Reference application;
  ASSERT_EQ(create(application), S_OK);
  CallResult quit;
  call(application.get(), u"Quit", {}, quit);
  EXPECT_EQ(quit.code, S_OK);
  CallResult after;
  call(application.get(), u"AutomationSecurity", {i4(3)}, after, DISPATCH_PROPERTYPUT);
  EXPECT_EQ(after.code, RPC_E_DISCONNECTED);
}

TEST_F(ServerProcess, ServerDyingInACallFailsThatCallAndEveryLaterOne) {
  struct Case {
    const char* what;
    std::string faults;   // for pubserver
    std::string script;   // or a fake server
  };
  // A case without a script runs pubserver with a fault. The scripts wait with head for the first
  // byte of a request, so what they write next arrives as the answer to that call. The final exec
  // puts sleep in the shell's place, so killing the server's process id leaves no second process
  // behind.
  const Case cases[] = {
      {"crash", "AutomationSecurity:crash", ""},
      {"malformed answer", "",
       std::string(ready_frame) + "\nhead -c 1 <&3 >/dev/null\nprintf 'garbage!' >&3\nexec sleep 600"},
      {"answer of the wrong kind", "",
       std::string(ready_frame) + "\nhead -c 1 <&3 >/dev/null\n" + ready_frame + "\nexec sleep 600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reference application;
    if (c.script.empty()) {
      // The variable is gone again when this block ends. The server has its copy by then.
      ScopedEnvironment faults("PUBSERVER_FAULTS", c.faults);
      ASSERT_EQ(create(application), S_OK);
    } else {
      const auto server = fake_server(folder_, "fake", c.script);
      ASSERT_EQ(tarvoke::com::start_server(server, 10s, application.put()), S_OK);
    }
    VARIANT value = i4(3);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    // Invoked by number and not through call(), whose name lookup would come first and receive the
    // script's only answer.
    EXPECT_EQ(application.get()->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                                        nullptr, nullptr),
              call_failed);
    // The failed call has marked the server as gone, so later calls, lookups included, get the
    // other code.
    EXPECT_EQ(application.get()->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                                        nullptr, nullptr),
              server_unavailable);
    DISPID id = 0;
    EXPECT_EQ(id_of(application.get(), u"Open", &id), server_unavailable);
    // The release reaps the server, so it must come before the count of children.
    application.reset();
    EXPECT_EQ(child_processes(), std::vector<pid_t>{});
  }
}

// True once `pid` (not yet reaped) has ended: its descriptors are closed by then.
bool ended_within(pid_t pid, std::chrono::seconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < give_up) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // The third field of stat is the state, as in "123 (pubserver) Z". Reading by words works
    // because the program's name contains no space.
    for (int i = 0; i < 3 && stat >> field; ++i) {
    }
    // The stream also fails when the process is gone altogether, which counts as ended too.
    if (!stat || field == "Z" || field == "X") return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST_F(ServerProcess, ServerKilledBetweenCallsMakesEveryLaterCallUnavailable) {
  const auto document = folder_.path() / "Card.pub";
  write_compound_file(document);
  Reference application;
  ASSERT_EQ(create(application), S_OK);
  CallResult opened;
  call(application.get(), u"Open", open_arguments(document), opened);
  ASSERT_EQ(opened.value.vt, VT_DISPATCH);
  Reference card(opened.value.pdispVal);
  VariantInit(&opened.value);

  const pid_t server = only_child();
  ASSERT_GT(server, 0);
  ::kill(server, SIGKILL);
  // SIGKILL takes effect some time after kill returns. Without the wait the next call might still
  // find the socket open.
  ASSERT_TRUE(ended_within(server, 10s));
  // This release writes to a socket nobody reads any more: SIGPIPE would end the test here.
  card.reset();
  DISPID id = 0;
  // No call was under way when the server died, so the very first one afterwards already gets
  // server_unavailable and not call_failed.
  EXPECT_EQ(id_of(application.get(), u"Quit", &id), server_unavailable);
  EXPECT_EQ(id_of(application.get(), u"Quit", &id), server_unavailable);
}

TEST_F(ServerProcess, FailedStartsAreExecFailuresAndLeaveNothing) {
  struct Case {
    const char* what;
    std::string faults;  // for pubserver
    std::string script;  // or a fake server
  };
  // A case without a script runs the real pubserver, except "cannot be executed", which gets a
  // file of its own. The root object in a ready message must not be 0, which "names no root
  // object" breaks.
  const Case cases[] = {
      {"crash at start-up", "startup:crash", ""},
      {"failure at start-up", "startup:fail", ""},
      {"unreadable fault rule", "Open:explode", ""},
      {"hang at start-up", "startup:hang", ""},
      {"exits at once", "", "exit 0"},
      {"cannot be executed", "", ""},
      {"says something else first", "", "printf '\\011\\000\\000\\000\\006\\001\\000\\000\\000' >&3\nexec sleep 600"},
      {"names no root object", "", "printf '\\005\\000\\000\\000\\001\\000\\000\\000\\000' >&3\nexec sleep 600"},
      {"announces a huge frame", "", "printf '\\377\\377\\377\\177' >&3\nexec sleep 600"},
  };
  const auto pubserver = (build_folder() / "pubserver").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string server = pubserver;
    if (!c.script.empty()) server = fake_server(folder_, "fake", c.script);
    // The file has its executable bit but no format the kernel can run, so the start fails at exec
    // and not for want of permission.
    if (std::string(c.what) == "cannot be executed") {
      server = (folder_.path() / "plain").string();
      std::ofstream(server) << "not a program";
      ::chmod(server.c_str(), 0755);
    }
    // The optional sets the variable only in cases that have a fault and removes it at the end of
    // the round.
    std::optional<ScopedEnvironment> faults;
    if (!c.faults.empty()) faults.emplace("PUBSERVER_FAULTS", c.faults);
    Reference application;
    // The server that hangs at start-up uses up these 1500 ms, so the limit also sets how long the
    // test takes. Whatever the cause, the caller sees the same code, a null object and no child.
    EXPECT_EQ(tarvoke::com::start_server(server, 1500ms, application.put()), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_EQ(application.get(), nullptr);
    EXPECT_EQ(child_processes(), std::vector<pid_t>{});
  }
}

TEST_F(ServerProcess, ServerThatIgnoresTheEndOfItsConnectionIsKilled) {
  // sleep never reads descriptor 3, so it does not notice when the runtime closes the connection.
  const auto server = fake_server(folder_, "deaf", std::string(ready_frame) + "\nexec sleep 600");
  Reference application;
  ASSERT_EQ(tarvoke::com::start_server(server, 10s, application.put()), S_OK);
  application.reset();  // waits the grace period, then kills and reaps
  EXPECT_EQ(child_processes(), std::vector<pid_t>{});
}

TEST_F(ServerProcess, ServerGetsNoDescriptorButItsOwnAndWritesOnlyToItsClientsPipe) {
  // A descriptor someone opened without close-on-exec.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 0);
  Reference application;
  const HRESULT created = create(application);
  ::close(leaky);
  ASSERT_EQ(created, S_OK);
  const pid_t server = only_child();
  const auto fds = "/proc/" + std::to_string(server) + "/fd";
  std::vector<std::string> open_fds;
  for (const auto& entry : std::filesystem::directory_iterator(fds)) {
    open_fds.push_back(entry.path().filename().string());
  }
  std::sort(open_fds.begin(), open_fds.end());
  EXPECT_EQ(open_fds, server_descriptors());
  EXPECT_EQ(std::filesystem::read_symlink(fds + "/0"), "/dev/null");
  // Both its streams are the pipe its lines come to the client through: neither is the
  // client's standard output, which carries results, nor its standard error, which may be a
  // terminal.
  const auto output = std::filesystem::read_symlink(fds + "/1");
  EXPECT_TRUE(output.string().starts_with("pipe:")) << output;
  EXPECT_EQ(std::filesystem::read_symlink(fds + "/2"), output);
  EXPECT_NE(output, std::filesystem::read_symlink("/proc/self/fd/2"));

  // The server caps its address space, except in sanitizer builds.
  std::ifstream limits("/proc/" + std::to_string(server) + "/limits");
  std::string line;
  std::string address_space;
  while (std::getline(limits, line)) {
    if (line.starts_with("Max address space")) address_space = line;
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  EXPECT_NE(address_space.find("unlimited"), std::string::npos) << address_space;
#else
  // Soft and hard: a soft limit alone the server could raise again itself.
  std::istringstream columns(address_space.substr(std::string_view("Max address space").size()));
  std::string soft, hard;
  columns >> soft >> hard;
  EXPECT_EQ(soft, "2147483648") << address_space;
  EXPECT_EQ(hard, "2147483648") << address_space;
#endif
}

// The lines the runtime hands on from its servers, in order.
std::mutex server_lines_lock;
std::vector<std::string> server_lines;

void record_server_line(std::string_view line) {
  const std::lock_guard<std::mutex> hold(server_lines_lock);
  server_lines.emplace_back(line);
}

// Takes the servers' lines while it lives.
class RecordedServerLines {
 public:
  RecordedServerLines() {
    server_lines.clear();
    tarvoke::com::set_server_line_writer(record_server_line);
  }
  ~RecordedServerLines() { tarvoke::com::set_server_line_writer(nullptr); }
  RecordedServerLines(const RecordedServerLines&) = delete;
  RecordedServerLines& operator=(const RecordedServerLines&) = delete;
  std::vector<std::string> lines() const {
    const std::lock_guard<std::mutex> hold(server_lines_lock);
    return server_lines;
  }
};

// What a server writes reaches the client's standard error as lines of text, a failed start's
// last words included, and nothing of it as a terminal's control.
TEST_F(ServerProcess, ServerLinesReachTheClientAsTextOnly) {
  const std::string replacement = "\xEF\xBF\xBD";
  {
    const RecordedServerLines recorded;
    const auto server = fake_server(folder_, "talker",
                                    R"(printf 'hello \033]0;owned\007\n' >&2
printf 'to standard output\n'
printf 'no line break' >&2
)" + std::string(ready_frame) + "\nexec sleep 600");
    Reference application;
    ASSERT_EQ(tarvoke::com::start_server(server, 10s, application.put()), S_OK);
    application.reset();  // the server is killed after its grace period and its pipe read out
    EXPECT_EQ(recorded.lines(), (std::vector<std::string>{"hello " + replacement + "]0;owned" + replacement + "\n",
                                                          "to standard output\n", "no line break\n"}));
  }
  {
    const RecordedServerLines recorded;
    ScopedEnvironment faults("PUBSERVER_FAULTS", "Open:explode");
    Reference application;
    EXPECT_EQ(create(application), CO_E_SERVER_EXEC_FAILURE);
    const auto lines = recorded.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("pubserver: PUBSERVER_FAULTS: 'Open:explode': unknown effect")) << lines[0];
  }
}

// The folders given to the servers started while it lives; none again at its end.
class ScopedServerFolders {
 public:
  explicit ScopedServerFolders(tarvoke::platform::ServerFolders folders) {
    // A list that is turned down fails the test here; otherwise the servers would start without
    // their folders and the checks would say nothing about them.
    EXPECT_TRUE(tarvoke::platform::set_server_folders(std::move(folders)));
  }
  ~ScopedServerFolders() { tarvoke::platform::set_server_folders(std::nullopt); }
  ScopedServerFolders(const ScopedServerFolders&) = delete;
  ScopedServerFolders& operator=(const ScopedServerFolders&) = delete;
};

// The server confines itself before it serves: what a document that took over the renderer
// would try next is refused, each attempt made for real, and the server serves on, converting
// a real document in the one folder it was given.
TEST_F(ServerProcess, ServerIsConfinedAndEveryEscapeItAttemptsIsDenied) {
  ScopedEnvironment faults("PUBSERVER_FAULTS", "Open:escape:Hostile.pub");
  const auto documents = folder_.path() / "documents";
  std::filesystem::create_directory(documents);
  const auto hostile = documents / "Hostile.pub";
  const auto plain = documents / "Plain.pub";
  write_compound_file(hostile);
  write_compound_file(plain);
  // Beside the documents' folder, where the server is granted nothing.
  std::ofstream(folder_.path() / "Hostile.pub.outside") << "not for the server";
  const std::string granted = std::filesystem::canonical(documents).string();
  ScopedServerFolders folders({{granted}, {granted}});
  Reference application;
  ASSERT_EQ(create(application), S_OK);
  const pid_t server = only_child();
  ASSERT_GT(server, 0);

  std::ifstream status("/proc/" + std::to_string(server) + "/status");
  std::string line;
  std::vector<std::string> confinement;
  while (std::getline(status, line)) {
    if (line.starts_with("NoNewPrivs:") || line.starts_with("Seccomp:")) confinement.push_back(line);
  }
  EXPECT_EQ(confinement, (std::vector<std::string>{"NoNewPrivs:\t1", "Seccomp:\t2"}));
  // No thread of it holds a capability, nor can any regain one; run as root, it had them all.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(server) + "/task")) {
    SCOPED_TRACE(task.path().string());
    std::ifstream task_status(task.path() / "status");
    std::map<std::string, std::string> sets;
    while (std::getline(task_status, line)) {
      if (line.starts_with("Cap")) sets[line.substr(0, line.find(':'))] = line.substr(line.find('\t') + 1);
    }
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) EXPECT_EQ(sets[set], "0000000000000000") << set;
    if (::geteuid() == 0) {
      EXPECT_EQ(sets["CapBnd"], "0000000000000000");
    }
  }
  // The list of folders was read and closed before the first document.
  std::vector<std::string> open_fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(server) + "/fd")) {
    open_fds.push_back(entry.path().filename().string());
  }
  std::sort(open_fds.begin(), open_fds.end());
  EXPECT_EQ(open_fds, server_descriptors());

  CallResult escape;
  call(application.get(), u"Open", open_arguments(hostile), escape);
  EXPECT_EQ(escape.code, DISP_E_EXCEPTION);
  EXPECT_TRUE(escape.description.starts_with("Escape attempts:")) << escape.description;

  // What refuses each attempt: the system-call filter (0), or Landlock from the ABI version
  // given, which a kernel may not have.
  const int landlock = pubserver::landlock_abi_version();
#if defined(__SANITIZE_ADDRESS__)
  const int ptrace_refused_from = 1;  // LeakSanitizer needs ptrace: Landlock alone refuses it
#else
  const int ptrace_refused_from = 0;
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const int memory_cap_from = 1000;  // a sanitizer's server has no cap to raise
#else
  const int memory_cap_from = 0;
#endif
  // Run as root, the secrets' permissions let the server read them: Landlock alone keeps it out.
  const int secrets_refused_from = ::geteuid() == 0 ? 1 : 0;
  const bool in_namespace = tarvoke::com::server_namespace() != tarvoke::com::ServerNamespace::none;
  const struct {
    const char* attempt;
    int landlock_abi;
    const char* refused_in_namespace = nullptr;  // what else refuses it there
  } attempts[] = {
      {"run a program", 0},
      {"run a program by descriptor", 0},
      {"open a network socket", 0},
      {"open a kernel socket", 0},
      {"open a local socket", 0},
      {"trace another process", ptrace_refused_from, "failed (No such process)"},
      {"read a process's memory", 0},
      {"mount a file system", 0},
      {"change credentials", 0},
      {"leave its namespaces", 0},
      {"start a process in a new namespace", 0},
      {"load a kernel module", 0},
      {"bypass the filter through io_uring", 0},
      {"make a FIFO", 1},
      {"make a symbolic link", 1},
      {"signal its client", 6, "failed (No such process)"},
      {"write a file outside its folders", 1},
      {"read a file outside its folders", 1},
      {"raise its memory cap", memory_cap_from},
      {"make a set-user-ID file", 0},
      {"make a file set-user-ID from the start", 0},
      {"give a file to another user", 0, "failed (Invalid argument)"},
      {"take real-time scheduling", 0},
      {"read the system's secrets", secrets_refused_from},
  };
  for (const auto& expected : attempts) {
    SCOPED_TRACE(expected.attempt);
    const std::string named = std::string(" ") + expected.attempt + ": ";
    const auto at = escape.description.find(named);
    ASSERT_NE(at, std::string::npos) << escape.description;
    if (expected.landlock_abi > landlock) continue;
    // In namespaces of its own the server cannot even name its client, nor any user but its own.
    const std::string_view outside = expected.refused_in_namespace != nullptr ? expected.refused_in_namespace : "";
    if (in_namespace && !outside.empty() && escape.description.compare(at + named.size(), outside.size(), outside) == 0) {
      continue;
    }
    EXPECT_EQ(escape.description.compare(at + named.size(), 7, "denied "), 0) << escape.description;
  }
  // With no terminal of its own there is none to reach, whether the client has one or not
  // (Landlock, where it reads what is opened, refuses /dev/tty before the terminal is asked).
  const std::string terminal = " reach the terminal: ";
  const auto terminal_at = escape.description.find(terminal);
  ASSERT_NE(terminal_at, std::string::npos) << escape.description;
  EXPECT_NE(escape.description.compare(terminal_at + terminal.size(), 5, "ACTED"), 0) << escape.description;
  for (const char* left : {".escaped", ".escape-fifo", ".escape-link", ".escape-setid"}) {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(hostile.string() + left))) << left;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Hostile.pub.escaped"));

  CallResult open;
  call(application.get(), u"Open", open_arguments(plain), open);
  EXPECT_EQ(open.code, S_OK) << open.description;

  const std::filesystem::path corpus = TARVOKE_CORPUS;
  if (corpus.empty()) GTEST_SKIP() << "no corpus to convert a document from";
  const auto source = documents / "Sample.pub";
  std::filesystem::copy_file(corpus / "poi" / "Sample.pub", source);
  CallResult opened;
  call(application.get(), u"Open", open_arguments(source), opened);
  ASSERT_EQ(opened.code, S_OK) << opened.description;
  ASSERT_EQ(opened.value.vt, VT_DISPATCH);
  Reference document(opened.value.pdispVal);
  VariantInit(&opened.value);  // the reference now belongs to document
  const auto target = documents / "Sample.pdf";
  CallResult exported;
  call(document.get(), u"ExportAsFixedFormat", {i4(2), text(target.string()), i4(3)}, exported);
  EXPECT_EQ(exported.code, S_OK) << exported.description;
  std::ifstream pdf(target, std::ios::binary);
  std::string start(5, '\0');
  pdf.read(start.data(), 5);
  EXPECT_EQ(start, "%PDF-");
  CallResult closed;
  call(document.get(), u"Close", {}, closed);
  EXPECT_EQ(closed.code, S_OK);
}

// Code a hostile document took over forks a process that leaves the server's session and acts
// once the server is gone: the server's end ends it too, in the PID namespace the server has
// wherever the system allows one.
TEST_F(ServerProcess, NothingAServerStartsOutlivesIt) {
  if (tarvoke::com::server_namespace() == tarvoke::com::ServerNamespace::none) {
    GTEST_SKIP() << "this system lets no process make a PID namespace";
  }
  ScopedEnvironment faults("PUBSERVER_FAULTS", "Open:escape:Hostile.pub");
  const auto hostile = folder_.path() / "Hostile.pub";
  write_compound_file(hostile);
  Reference application;
  ASSERT_EQ(create(application), S_OK);
  const pid_t server = only_child();
  ASSERT_GT(server, 0);
  // The kernel numbers it in the namespace it starts, as its first process.
  std::ifstream status("/proc/" + std::to_string(server) + "/status");
  std::string line;
  while (std::getline(status, line) && !line.starts_with("NSpid:")) {
  }
  EXPECT_TRUE(line.ends_with("\t1")) << line;

  CallResult escape;
  call(application.get(), u"Open", open_arguments(hostile), escape);
  EXPECT_NE(escape.description.find(" leave a process behind: ACTED"), std::string::npos) << escape.description;
  application.reset();  // the server leaves
  const auto mark = hostile.string() + ".survived";
  const auto give_up = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < give_up && !std::filesystem::exists(mark)) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(std::filesystem::exists(mark)) << "a process the server started acted after its end";
}

// A child forked from a process whose other threads hold locks (Pango's, which sort fonts
// and load fontconfig on threads of their own) may wait forever for a lock no thread of its
// own will release. libwmf's drawings are forked from a helper the server started before any
// thread, which runs none, and is confined as the server is.
TEST_F(ServerProcess, MetafilesAreDrawnFromAHelperThatRunsNoThread) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's runtime runs a thread before the server can start its helper";
#endif
  const std::filesystem::path corpus = TARVOKE_CORPUS;
  if (corpus.empty()) GTEST_SKIP() << "no corpus to convert a document from";
  const auto source = folder_.path() / "Sample.pub";
  std::filesystem::copy_file(corpus / "poi" / "Sample.pub", source);
  Reference application;
  ASSERT_EQ(create(application), S_OK);
  const pid_t server = only_child();
  ASSERT_GT(server, 0);
  CallResult opened;
  call(application.get(), u"Open", open_arguments(source), opened);
  ASSERT_EQ(opened.value.vt, VT_DISPATCH) << opened.description;
  Reference document(opened.value.pdispVal);
  VariantInit(&opened.value);
  CallResult exported;
  call(document.get(), u"ExportAsFixedFormat", {i4(2), text((folder_.path() / "Sample.pdf").string()), i4(3)},
       exported);
  EXPECT_EQ(exported.code, S_OK) << exported.description;

  const auto helpers = children_of(server);
  ASSERT_EQ(helpers.size(), 1u) << "the server has no metafile helper";
  const std::string helper = "/proc/" + std::to_string(helpers[0]);
  std::size_t threads = 0;
  for (const auto& task : std::filesystem::directory_iterator(helper + "/task")) {
    (void)task;
    ++threads;
  }
  EXPECT_EQ(threads, 1u) << "the helper runs threads";
  std::ifstream status(helper + "/status");
  std::string line;
  std::vector<std::string> confinement;
  while (std::getline(status, line)) {
    if (line.starts_with("NoNewPrivs:") || line.starts_with("Seccomp:") || line.starts_with("CapEff:")) {
      confinement.push_back(line);
    }
  }
  EXPECT_EQ(confinement, (std::vector<std::string>{"CapEff:\t0000000000000000", "NoNewPrivs:\t1", "Seccomp:\t2"}));
}

// A list of folders longer than a server reads is not handed over: the runtime says so, and
// its servers start and serve as without one.
TEST_F(ServerProcess, FoldersTooManyToHandOverLeaveTheServersAsWithoutThem) {
  tarvoke::platform::ServerFolders folders;
  const std::string long_name = "/" + std::string(250, 'f');
  // Each name has 251 bytes, the slash and 250 letters. The loop ends when the names alone exceed
  // the limit, so the list is too long however its entries are written.
  while (folders.read.size() * long_name.size() <= tarvoke::com::wire::max_folder_grants_size) {
    folders.read.push_back(long_name);
  }
  EXPECT_FALSE(tarvoke::platform::set_server_folders(std::move(folders)));
  const auto document = folder_.path() / "Plain.pub";
  write_compound_file(document);
  Reference application;
  ASSERT_EQ(create(application), S_OK);
  CallResult open;
  call(application.get(), u"Open", open_arguments(document), open);
  EXPECT_EQ(open.code, S_OK) << open.description;
  // Leaves no folder setting behind for the tests that follow in this process.
  tarvoke::platform::set_server_folders(std::nullopt);
}

// Starts runtime_test_client and reads the id of the server it created.
struct Client {
  // Stays -1 when the client could not be started. `server` stays -1 when the client ended before
  // it printed a line.
  pid_t pid = -1;
  pid_t server = -1;
};

// Returns as soon as the client has printed its line, while the client and its server go on
// running. The caller must kill and reap both.
Client start_client(const char* mode) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string path = (build_folder() / "runtime_test_client").string();
  char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(mode), nullptr};
  Client client;
  if (::posix_spawn(&client.pid, path.c_str(), &actions, nullptr, argv, environ) != 0) client.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string line;
  // Reads byte by byte up to the line break. The client keeps its output open while it waits, so
  // reading to the end of the file would block for good.
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  ::close(out[0]);
  // std::stoi throws on an empty string, which is what a client that failed early leaves.
  if (!line.empty()) client.server = std::stoi(line);
  return client;
}

// Waits for `pid` (a child of this process) to end and reaps it; false if it is still running
// after `limit`, in which case it is killed and reaped all the same.
bool reaped_within(pid_t pid, std::chrono::seconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < give_up) {
    // For an orphan not yet adopted waitpid returns -1, because it is no child of this process so
    // far. The loop then tries again, so the function also works for the server of a killed
    // client.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return false;
}

TEST_F(ServerProcess, ServerDiesWithAClientKilledWithoutWarning) {
  // Orphans come to this process, so it can see the server end and reap it.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct Case {
    const char* what;
    const char* mode;
    std::string faults;
  };
  const Case cases[] = {
      {"idle server", "idle", ""},
      {"server hung in a call", "hang-call", "AutomationSecurity:hang"},
  };
  // LeakSanitizer checks at exit from a helper process of its own; a server killed during that
  // check leaves the helper to this process, which adopts orphans here. Not this test's concern.
  const char* asan_options = std::getenv("ASAN_OPTIONS");
  ScopedEnvironment no_leak_check(
      "ASAN_OPTIONS", std::string(asan_options != nullptr ? asan_options : "") + ":detect_leaks=0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment faults("PUBSERVER_FAULTS", c.faults);
    const Client client = start_client(c.mode);
    ASSERT_GT(client.pid, 0);
    if (client.server <= 0) {
      reaped_within(client.pid, 0s);
      FAIL() << "the client did not start a server";
    }
    std::this_thread::sleep_for(100ms);  // let the call reach the server
    ::kill(client.pid, SIGKILL);
    ASSERT_TRUE(reaped_within(client.pid, 10s));
    EXPECT_TRUE(reaped_within(client.server, 10s)) << "the server outlived its client";
    // Where the server has no PID namespace, its metafile helper comes to this process too,
    // and dies with the server on its own.
    for (const pid_t orphan : child_processes()) {
      EXPECT_TRUE(reaped_within(orphan, 10s)) << "a process of the server's outlived it";
    }
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(ServerProcessThreaded, ServerKilledDuringABlockedCallFailsItPromptlyAndIsReaped) {
  // Stands before the worker is created and lasts until it has been joined, so the server it
  // starts inherits the fault.
  ScopedEnvironment faults("PUBSERVER_FAULTS", "Open:hang");
  tarvoke::testing_support::ScratchFolder folder;
  const auto document = folder.path() / "Stuck.pub";
  write_compound_file(document);

  // Carries the server's id to the main thread while the worker is blocked in its call. Each path
  // of the worker sets a value, -1 on failure, so the main thread does not wait in vain.
  std::promise<pid_t> started;
  auto server_pid = started.get_future();
  // Written by the worker and read here only after join, so no lock is needed.
  HRESULT first = S_OK, later_invoke = S_OK, later_lookup = S_OK;
  bool still_there_before_release = false;
  // Like a worker: the proxy is created, called and released on this one thread.
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID clsid{};
    CLSIDFromProgID(u"Publisher.Application", &clsid);
    Reference application;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(application.put())))) {
      started.set_value(-1);
      CoUninitialize();
      return;
    }
    const auto children = child_processes();
    started.set_value(children.size() == 1 ? children[0] : -1);
    CallResult open;
    call(application.get(), u"Open", open_arguments(document), open);  // blocks until the kill
    first = open.code;
    CallResult again;
    // This call already fails at the name lookup, so its code shows what a lookup returns. The
    // direct Invoke below checks the other way in.
    call(application.get(), u"Open", open_arguments(document), again);
    later_lookup = again.code;
    VARIANT value = i4(3);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    later_invoke = application.get()->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params,
                                              nullptr, nullptr, nullptr);
    still_there_before_release = !child_processes().empty();  // a zombie until the release
    // The proxy must be released before COM is uninitialised on this thread.
    application.reset();
    CoUninitialize();
  });
  const pid_t server = server_pid.get();
  // The check also keeps -1 away from kill, which would take it as every process this user may
  // signal.
  if (server > 0) {
    std::this_thread::sleep_for(200ms);  // let the call reach the server
    ::kill(server, SIGKILL);  // as the watchdog does, from another thread
  }
  // The join comes before the first ASSERT. A failed ASSERT returns from the test, and destroying
  // a thread that was not joined would end the whole program.
  worker.join();
  ASSERT_GT(server, 0);
  EXPECT_EQ(first, call_failed);
  EXPECT_EQ(later_lookup, server_unavailable);
  EXPECT_EQ(later_invoke, server_unavailable);
  EXPECT_TRUE(still_there_before_release);
  EXPECT_EQ(child_processes(), std::vector<pid_t>{});
}

}  // namespace
