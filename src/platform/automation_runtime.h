#pragma once
// The automation runtime: COM and OLE Automation on Windows; on Linux our own small
// runtime with the same names and values (platform/linux/com/com.h), whose out-of-process
// server is pubserver. Code above the platform layer includes this header and nothing else
// of either system, so the automation layer is written once.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

// Older MinGW-w64 releases ship no declaration of IRestrictedErrorInfo.
#if __has_include(<restrictederrorinfo.h>)
#include <restrictederrorinfo.h>
#else
struct IRestrictedErrorInfo : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetErrorDetails(BSTR* description, HRESULT* error,
                                                    BSTR* restricted_description,
                                                    BSTR* capability_sid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetReference(BSTR* reference) = 0;
};
inline constexpr IID IID_IRestrictedErrorInfo = {
    0x82BA7092, 0x4C88, 0x427D, {0xA7, 0xBC, 0x16, 0xDD, 0x93, 0xFE, 0xB6, 0x7E}};
#endif

#else

#include "platform/linux/com/com.h"

#endif

#include "platform/native_string.h"
#include "platform/process.h"

namespace tarvoke::platform {

// The server process behind an object created out of process, opened for termination, when the
// runtime itself knows it: on Linux the runtime started the server and holds it as its child, so
// a hang can always be ended; COM on Windows does not say, and the caller finds the process by
// other means. Nothing for any other object.
std::optional<ProcessHandle> server_process_of(IDispatch* object);

// Whether server_process_of names the server of every object the runtime creates out of
// process, so that a start needs neither the start-up gate nor the process snapshots that tell
// one new server from another: true on Linux, where the runtime spawns the server itself.
#ifdef _WIN32
inline constexpr bool runtime_knows_its_servers = false;
#else
inline constexpr bool runtime_knows_its_servers = true;
#endif

// How long the next out-of-process servers created on this thread may take to start. The Linux
// runtime waits that long for its server's ready message and then ends the start; Windows keeps
// DCOM's own limit, and this does nothing there.
void set_server_start_time_limit(std::chrono::milliseconds limit);

// Where the runtime looked for Publisher.Application's server, in order, for the message of a
// start that found none: on Linux the two places of pubserver (beside the running executable,
// then the installed layout's server folder); nothing on Windows, whose class registry is the
// system's.
std::vector<std::string> server_paths_sought();

// Whether the limit above is kept: a start that outlives it then ends by itself.
#ifdef _WIN32
inline constexpr bool runtime_limits_server_start = false;
#else
inline constexpr bool runtime_limits_server_start = true;
#endif

// The folders out-of-process servers may read documents from and write PDFs to, each granting
// what lies beneath it, given as the real folders (links resolved).
struct ServerFolders {
  std::vector<NativeString> read;
  std::vector<NativeString> write;
};

// The folders of every out-of-process server started from now on, by any thread, restarts
// included; nothing starts them without any. The Linux runtime hands them to pubserver, which
// then reads and writes files only there and where rendering reads; false when they are too
// many to hand over, and the servers then start as without them. Publisher on Windows is not
// confined: this does nothing there.
bool set_server_folders(std::optional<ServerFolders> folders);

// Whether the servers use the folders above, so that a caller need not work them out.
#ifdef _WIN32
inline constexpr bool runtime_confines_server_files = false;
#else
inline constexpr bool runtime_confines_server_files = true;
#endif

// Until when a call made on this thread that its server turns away as busy may be made again
// (nothing: not at all). The message filter of a Windows apartment reads it; the automation
// layer retries on its own besides, since not every COM (Wine's) asks the filter.
void set_busy_retry_deadline(std::optional<std::chrono::steady_clock::time_point> deadline);

// Registers on this thread's apartment the message filter that has COM retry a rejected call
// until the thread's busy-retry deadline, as Office automation clients do; revoked by
// revoke_busy_retry_filter before the apartment is left. Nothing on Linux, whose runtime has no
// message filters.
void register_busy_retry_filter();
void revoke_busy_retry_filter();

// The two RPC failures of a server that is gone, as the HRESULTs a proxy call returns:
// the call in flight fails with the first, every later call with the second.
inline const HRESULT call_failed_hresult = HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
inline const HRESULT server_unavailable_hresult = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);

// The system's explanation of an HRESULT that comes without error information: UTF-8, trailing
// white space removed, empty when the system has none. Windows asks FormatMessageW (and, for a
// code carrying the NT status bit 0x10000000, ntdll.dll's table for the code without that bit);
// Linux answers from the runtime's own table of the codes this program meets.
std::string hresult_system_message(HRESULT code);

}  // namespace tarvoke::platform
