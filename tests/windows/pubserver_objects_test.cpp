// The Windows pubserver's COM objects, called in-process through IDispatch as a client's proxy
// would call them: argument passing, errors in EXCEPINFO, objects as results, and the end of
// the server when its last object goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "pubserver/server/fault_rules.h"
#include "pubserver/win32/automation_server.h"
#include "pubserver/win32/standin_pdf.h"
#include "scratch_folder.h"

namespace pubserver::win32 {
namespace {

using tarvoke::testing::printable;
using tarvoke::testing::read_file;
using tarvoke::testing::ScratchFolder;
using tarvoke::testing::write_file;

// The length is passed explicitly, so the string holds exactly these eight bytes, whatever their
// values. A file with nothing after them is already enough for Open to succeed in the tests below.
const std::string compound_file_signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

VARIANT i4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
// VARIANT_TRUE is -1, not 1, so the value is mapped rather than cast.
VARIANT boolean(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
// The VARIANT owns the new BSTR. call() frees it along with the other arguments; a test that calls
// Invoke itself has to clear it.
VARIANT text(const std::wstring& value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return v;
}
VARIANT real(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

// The receiver owns `value`: call() does not clear it, so a returned object stays referenced until
// VariantClear or Release. `argument_error` starts with all bits set, so an index of 0 can be told
// from one that was never written.
struct CallResult {
  HRESULT result = S_OK;
  VARIANT value{};
  std::wstring description;  // from EXCEPINFO
  UINT argument_error = 0xFFFFFFFF;
};

// Calls `member` of `object` by name, the arguments in parameter order, as the client's
// dispatch layer does; frees the arguments and the exception record.
CallResult call(IDispatch* object, const wchar_t* member, std::vector<VARIANT> arguments,
                WORD flags = DISPATCH_METHOD) {
  CallResult outcome;
  VariantInit(&outcome.value);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(member);
  // If the lookup fails, Invoke is skipped and the lookup's own HRESULT becomes the result; the
  // arguments are still freed at the end.
  outcome.result = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(outcome.result)) {
    // DISPPARAMS wants the last parameter first: path, true, false, 3 is passed as 3, false, true,
    // path. These are shallow copies that share their BSTRs with `arguments`, so only one of the
    // two vectors may be cleared.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    // The named argument is supplied only when the flags are exactly DISPATCH_PROPERTYPUT. Any
    // combination of flags goes out without it, which the argument error test relies on.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                          static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    // Zeroed, so the three strings are null when Invoke reports no exception. SysFreeString
    // accepts null, but building a std::wstring from null is undefined, hence the check on the
    // description alone.
    EXCEPINFO exception{};
    outcome.result = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, &outcome.value,
                                    &exception, &outcome.argument_error);
    if (exception.bstrDescription != nullptr) outcome.description = exception.bstrDescription;
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
  }
  // For a by-reference argument this only resets the VARIANT; the variable it points to is left
  // alone.
  for (VARIANT& argument : arguments) VariantClear(&argument);
  return outcome;
}

struct Events {
  int finished = 0;
  int quit_requested = 0;
};

// The process effects are counted here instead of carried out, so an injected crash or hang leaves
// the test process running.
struct Recorded {
  int crashes = 0;
  int hangs = 0;
};

// A server as pubserver.exe builds it, with recorded process effects and events.
class InProcessServer {
 public:
  explicit InProcessServer(const std::string& faults = "")
      : server_(make_server(faults, recorded_), {[this] { ++events_.finished; }, [this] { ++events_.quit_requested; }}) {
    IClassFactory* factory = server_.make_class_factory();
    // The reference obtained here is not released by this class: each test releases the
    // application itself, because that release is what lets it observe `finished`.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&application_)), S_OK);
    IDispatch* second = nullptr;
    // One Application per process.
    EXPECT_TRUE(FAILED(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&second))));
    EXPECT_EQ(second, nullptr);
    factory->Release();
  }

  IDispatch* application() const { return application_; }
  const Events& events() const { return events_; }
  const Recorded& recorded() const { return recorded_; }

 private:
  // Static, because it runs while server_ is still being initialized. The effects keep a reference
  // to `recorded`, which therefore has to outlive the server.
  static PublisherServer make_server(const std::string& faults, Recorded& recorded) {
    auto rules = FaultRules::parse(faults, std::nullopt);
    EXPECT_TRUE(rules.has_value());
    ProcessEffects effects;
    effects.crash = [&recorded] { ++recorded.crashes; };
    effects.hang = [&recorded] { ++recorded.hangs; };
    // Delays return at once, so they cost the tests no time.
    effects.sleep = [](std::chrono::milliseconds) {};
    // Rules that fail to parse have already failed the test above; an empty set stands in because
    // dereferencing the missing value would be undefined.
    return PublisherServer(rules ? std::move(*rules) : FaultRules(), export_standin_pdf, effects);
  }

  // The order matters: members are built from top to bottom and destroyed in reverse, so both
  // counters exist before the server that refers to them and outlast it.
  Events events_;
  Recorded recorded_;
  AutomationServer server_;
  IDispatch* application_ = nullptr;
};

CallResult open(IDispatch* application, const std::wstring& path) {
  return call(application, L"Open", {text(path), boolean(true), boolean(false), i4(3)});
}

TEST(PubserverObjects, OpenExportAndCloseWriteThePdfAndTheLastReleaseEndsTheServer) {
  const ScratchFolder scratch;
  const std::wstring source = scratch / L"r\u00e9sum\u00e9 \u6587.pub";
  write_file(source, compound_file_signature + "rest of a document");
  InProcessServer server;

  EXPECT_EQ(call(server.application(), L"AutomationSecurity", {i4(3)}, DISPATCH_PROPERTYPUT).result, S_OK);
  CallResult opened = open(server.application(), source);
  ASSERT_EQ(opened.result, S_OK) << printable(opened.description);
  ASSERT_EQ(opened.value.vt, VT_DISPATCH);
  // Borrowed from `opened.value`, which keeps the only reference the test holds; the pointer must
  // not be used once that VARIANT is cleared.
  IDispatch* document = opened.value.pdispVal;
  ASSERT_NE(document, nullptr);

  const std::wstring target = scratch / L"~tarvoke-1-0.pdf";
  EXPECT_EQ(call(document, L"ExportAsFixedFormat", {i4(2), text(target), i4(3)}).result, S_OK);
  // The expected PDF is made from the file name alone, not from the full path that was opened.
  EXPECT_EQ(read_file(target), standin_pdf("r\u00e9sum\u00e9 \u6587.pub"));
  EXPECT_EQ(call(document, L"Close", {}).result, S_OK);

  VariantClear(&opened.value);  // releases the document
  // The document is gone but the application is still held, so the server must not have finished
  // yet.
  EXPECT_EQ(server.events().finished, 0);
  server.application()->Release();
  EXPECT_EQ(server.events().finished, 1);
}

TEST(PubserverObjects, MemberNamesAreLookedUpWithoutRegardToCase) {
  InProcessServer server;
  const struct {
    const wchar_t* name;
    bool known;
  } cases[] = {{L"Quit", true}, {L"quit", true}, {L"AUTOMATIONSECURITY", true}, {L"Qiut", false}, {L"Close", false}};
  // Close is unknown here although documents have it: names are looked up per object. `id` starts
  // at 0, so finding DISPID_UNKNOWN shows that the failed lookup wrote it.
  for (const auto& c : cases) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(c.name);
    EXPECT_EQ(server.application()->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id),
              c.known ? S_OK : DISP_E_UNKNOWNNAME)
        << printable(c.name);
    if (!c.known) {
      EXPECT_EQ(id, DISPID_UNKNOWN);
    }
  }
  server.application()->Release();
}

TEST(PubserverObjects, ArgumentErrorsComeBackAsAutomationServersReportThem) {
  const ScratchFolder scratch;
  const std::wstring source = scratch / L"a.pub";
  write_file(source, compound_file_signature);
  InProcessServer server;
  IDispatch* application = server.application();

  // Three arguments for the four parameters of Open.
  EXPECT_EQ(call(application, L"Open", {text(source), boolean(true), boolean(false)}).result, DISP_E_BADPARAMCOUNT);
  // A type no parameter takes: the index is the argument's place in DISPPARAMS, last parameter
  // first, so the first parameter of four is at 3.
  const CallResult mismatch = call(application, L"Open", {real(1.5), boolean(true), boolean(false), i4(3)});
  EXPECT_EQ(mismatch.result, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(mismatch.argument_error, 3u);
  // A by-reference argument counts as its value.
  LONG level = 3;
  // Holds only the address of `level`, which has to live until the call returns.
  VARIANT by_reference;
  VariantInit(&by_reference);
  by_reference.vt = VT_BYREF | VT_I4;
  by_reference.plVal = &level;
  EXPECT_EQ(call(application, L"AutomationSecurity", {by_reference}, DISPATCH_PROPERTYPUT).result, S_OK);
  // A property put needs its named DISPID_PROPERTYPUT.
  EXPECT_EQ(call(application, L"AutomationSecurity", {i4(3)}, DISPATCH_METHOD | DISPATCH_PROPERTYPUT).result,
            DISP_E_PARAMNOTFOUND);
  application->Release();
}

TEST(PubserverObjects, FailuresTheUserReadsComeAsExceptionsWithADescription) {
  const ScratchFolder scratch;
  write_file(scratch / L"text.pub", "just text");
  InProcessServer server;
  // The first file exists but lacks the signature; the second is never created. Only the end of
  // each description is compared.
  const struct {
    std::wstring path;
    std::wstring description_end;
  } cases[] = {
      {scratch / L"text.pub",
       L"is not a Publisher file or is damaged. It may also come from a Publisher version that cannot be converted "
       L"(Publisher 1.0)."},
      {scratch / L"missing.pub", L"could not be found."},
  };
  for (const auto& c : cases) {
    const CallResult opened = open(server.application(), c.path);
    EXPECT_EQ(opened.result, DISP_E_EXCEPTION);
    EXPECT_TRUE(opened.description.ends_with(c.description_end)) << printable(opened.description);
    EXPECT_EQ(opened.value.vt, VT_EMPTY);
  }
  server.application()->Release();
}

TEST(PubserverObjects, InjectedFaultsReachTheProcessEffects) {
  const ScratchFolder scratch;
  write_file(scratch / L"hang.pub", compound_file_signature);
  write_file(scratch / L"crash.pub", compound_file_signature);
  // Rules are separated by semicolons, and the two for Open differ by file pattern, so each path
  // sets off just one effect. The rule for Quit has no pattern.
  InProcessServer server("Open:hang:*hang.pub;Open:crash:*crash.pub;Quit:fail");
  open(server.application(), scratch / L"hang.pub");
  open(server.application(), scratch / L"crash.pub");
  EXPECT_EQ(server.recorded().hangs, 1);
  EXPECT_EQ(server.recorded().crashes, 1);
  const CallResult quit = call(server.application(), L"Quit", {});
  EXPECT_EQ(quit.result, DISP_E_EXCEPTION);
  EXPECT_EQ(quit.description, L"Quit failed (injected fault).");
  // A Quit that fails must not ask the process to leave.
  EXPECT_EQ(server.events().quit_requested, 0);
  server.application()->Release();
}

TEST(PubserverObjects, QuitAsksToLeaveOnceAndCutsTheObjectsOff) {
  InProcessServer server;
  EXPECT_EQ(call(server.application(), L"Quit", {}).result, S_OK);
  EXPECT_EQ(server.events().quit_requested, 1);
  // The pointer itself remains valid after Quit: calls through it are answered with an error, and
  // it still has to be released.
  EXPECT_EQ(call(server.application(), L"Quit", {}).result, RPC_E_DISCONNECTED);
  EXPECT_EQ(server.events().quit_requested, 1);
  server.application()->Release();
  EXPECT_EQ(server.events().finished, 1);
}

TEST(PubserverObjects, AnObjectResultNobodyReceivesIsGivenBack) {
  const ScratchFolder scratch;
  write_file(scratch / L"a.pub", compound_file_signature);
  InProcessServer server;
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(L"Open");
  ASSERT_EQ(server.application()->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  // Invoke is called directly because call() always supplies a place for the result. The arguments
  // are therefore reversed by hand, with the path last, and cleared by hand afterwards.
  std::vector<VARIANT> arguments = {i4(3), boolean(false), boolean(true), text(scratch / L"a.pub")};
  DISPPARAMS parameters{arguments.data(), nullptr, 4, 0};
  EXPECT_EQ(server.application()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, nullptr,
                                         nullptr, nullptr),
            S_OK);
  for (VARIANT& argument : arguments) VariantClear(&argument);
  // Had the document stayed held, the server would never see its last object go.
  server.application()->Release();
  EXPECT_EQ(server.events().finished, 1);
}

}  // namespace
}  // namespace pubserver::win32
