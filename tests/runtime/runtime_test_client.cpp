// A client of the automation runtime for tests that kill the client: it creates a server,
// prints the server's process id, and then waits forever, idle or inside a call.
//
//   runtime_test_client idle        waits without a call in flight
//   runtime_test_client hang-call   puts AutomationSecurity (start the server with a hang fault)

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "support/child_process.h"
#include "platform/automation_runtime.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(u"Publisher.Application", &clsid))) return 4;
  IDispatch* application = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&application)))) {
    return 5;
  }
  const auto children = tarvoke::testing_support::child_processes();
  if (children.size() != 1) return 6;
  std::printf("%d\n", static_cast<int>(children[0]));
  std::fflush(stdout);

  if (std::strcmp(argv[1], "hang-call") == 0) {
    char16_t name[] = u"AutomationSecurity";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    if (FAILED(application->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return 7;
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 3;
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &put, 1, 1};
    application->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr,
                        nullptr, nullptr);
  }
  for (;;) ::pause();
}
