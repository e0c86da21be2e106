// The texts the runtime shows for codes that come without error information. Windows takes
// them from its message tables; here they are our own words, for the codes that this runtime,
// pubserver and the conversion code produce. Any other code has no text.

#include <cstdint>

#include "platform/automation_runtime.h"

namespace tarvoke::platform {

namespace {

struct CodeText {
  std::uint32_t code;
  const char* text;
};

constexpr CodeText code_texts[] = {
    {0x00000000u, "The operation succeeded."},
    {0x00000001u, "The operation succeeded with nothing to do."},
    {0x80004001u, "This operation is not implemented."},
    {0x80004002u, "The object does not support the requested interface."},
    {0x80004003u, "A required pointer was null."},
    {0x80004005u, "The operation failed for an unspecified reason."},
    {0x8000FFFFu, "An unexpected failure occurred."},
    {0x8007000Eu, "There is not enough memory to complete the operation."},
    {0x80070057u, "An argument is not valid."},
    {0x80020001u, "The object does not know the requested interface."},
    {0x80020003u, "The object has no such member."},
    {0x80020004u, "A required parameter is missing."},
    {0x80020005u, "An argument has the wrong type."},
    {0x80020006u, "The object has no member of that name."},
    {0x80020007u, "The member does not accept named arguments."},
    {0x80020008u, "An argument has a type that cannot be passed."},
    {0x80020009u, "The automation server reported an error."},
    {0x8002000Eu, "The member was called with the wrong number of arguments."},
    {0x80028CA0u, "The value has the wrong type."},
    {0x80040110u, "The class cannot be aggregated."},
    {0x80040154u, "The class is not registered."},
    {0x800401F0u, "The automation runtime has not been initialised on this thread."},
    {0x800401F3u, "The class name is not registered."},
    {0x80080005u, "The automation server could not be started."},
    {0x80010007u, "The automation server died during the call."},
    {0x80010012u, "The automation server died before the call was made."},
    {0x80010106u, "The thread's apartment kind cannot be changed once it is set."},
    {0x80010108u, "The object has disconnected from its clients."},
    {0x800706BAu, "The automation server is unavailable."},
    {0x800706BEu, "The call to the automation server failed."},
};

// The bit that marks an NT status mapped into an HRESULT: the message is that of the code
// without it, as on Windows.
constexpr std::uint32_t nt_status_bit = 0x10000000u;

}  // namespace

std::string hresult_system_message(HRESULT code) {
  const std::uint32_t key = static_cast<std::uint32_t>(code) & ~nt_status_bit;
  for (const CodeText& entry : code_texts) {
    if (entry.code == key) return entry.text;
  }
  return {};
}

}  // namespace tarvoke::platform
