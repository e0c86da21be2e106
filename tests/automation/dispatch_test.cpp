// Late-bound calls against an in-process object: what Invoke receives, how failures read, and
// that every reference and string is released exactly once.

#include "automation/dispatch.h"

#include <gtest/gtest.h>

#include "automation/error_text.h"
#include "fake_dispatch.h"

namespace tarvoke {
namespace {

using testing::FakeDispatch;
using testing::FakeErrorInfo;
using testing::SeenArgument;

// Runs with the thread's runtime set up, as a worker thread is.
class Dispatch : public ::testing::Test {
 protected:
  // Both S_OK and S_FALSE (runtime already set up on this thread) count as success and both need
  // the CoUninitialize in TearDown; a negative code, such as a change of threading mode, stops the
  // test.
  void SetUp() override { ASSERT_GE(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), 0); }
  void TearDown() override {
    // No error information may be left behind for the next call to find.
    IErrorInfo* left = nullptr;
    // GetErrorInfo hands over the thread's error object with its reference and clears the slot, so
    // S_FALSE shows that the call under test consumed whatever the fake had set. A stray object is
    // released here as well, so one failing test does not disturb the next.
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
    if (left != nullptr) left->Release();
    CoUninitialize();
  }

  // The object under test stays alive for inspection; the DispatchObject holds a reference.
  FakeDispatch* fake = new FakeDispatch;
  // Members are initialised in declaration order, so `fake` must stay declared above this one. The
  // DispatchObject takes over the reference added here without adding its own: the count is 2
  // while both hold it, and 1 after `object.reset()`.
  DispatchObject object = [this] {
    fake->AddRef();
    return DispatchObject(fake);
  }();

  // Runs after TearDown. Once the wrapper has let go, exactly the fixture's own reference must
  // remain: a higher count means a call leaked one, a lower count that one was released twice.
  // This checks every test of the fixture without a line in its body.
  ~Dispatch() override {
    object.reset();
    EXPECT_EQ(fake->references(), 1U);
    fake->Release();
  }
};

// Four arguments in the order a caller writes them. The two booleans differ on purpose, so that
// swapping them would show in a test of the order.
std::vector<Variant> open_arguments(const std::string& path) {
  std::vector<Variant> arguments;
  arguments.push_back(Variant::text(path));
  arguments.push_back(Variant::boolean(true));
  arguments.push_back(Variant::boolean(false));
  arguments.push_back(Variant::i4(3));
  return arguments;
}

// COM expects `rgvarg` last argument first, so (path, true, false, 3) must arrive as 3, false,
// true, path. The test also checks that the caller's vector survives the call untouched, since the
// same arguments may be used again.
TEST_F(Dispatch, ArgumentsReachInvokeInReverseOrder) {
  fake->add_member("Open", testing::succeed_empty);
  const auto arguments = open_arguments("C:\\docs\\caf\xC3\xA9.pub");
  // The address is kept, not the text: equal text alone could not tell a copy from the caller's
  // own string.
  const BSTR caller_path = arguments[0].get().bstrVal;

  auto result = call(object, "Open", DISPATCH_METHOD, arguments);
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->type(), VT_EMPTY);

  ASSERT_EQ(fake->invokes.size(), 1U);
  const auto& seen = fake->invokes[0];
  EXPECT_EQ(seen.flags, DISPATCH_METHOD);
  ASSERT_EQ(seen.rgvarg.size(), 4U);
  EXPECT_EQ(seen.rgvarg[0].type, VT_I4);
  EXPECT_EQ(seen.rgvarg[0].number, 3);
  EXPECT_EQ(seen.rgvarg[1].type, VT_BOOL);
  EXPECT_EQ(seen.rgvarg[1].number, VARIANT_FALSE);
  EXPECT_EQ(seen.rgvarg[2].type, VT_BOOL);
  EXPECT_EQ(seen.rgvarg[2].number, VARIANT_TRUE);
  EXPECT_EQ(seen.rgvarg[3].type, VT_BSTR);
  EXPECT_EQ(seen.rgvarg[3].text, "C:\\docs\\caf\xC3\xA9.pub");
  // Invoke works on copies: the caller's string is neither handed over nor changed.
  EXPECT_NE(seen.rgvarg[3].pointer, caller_path);
  EXPECT_EQ(arguments[0].get().bstrVal, caller_path);
  EXPECT_EQ(utf8_from_bstr(arguments[0].get().bstrVal), "C:\\docs\\caf\xC3\xA9.pub");
  EXPECT_EQ(arguments[1].get().boolVal, VARIANT_TRUE);
  // A method takes no named arguments.
  EXPECT_EQ(seen.named_count, 0U);
  EXPECT_TRUE(seen.named_null);
}

// COM requires the new value of a property put to be passed as a named argument with
// DISPID_PROPERTYPUT; other calls pass theirs by position. Each row gives a call kind and the
// shape of DISPPARAMS it must produce.
TEST_F(Dispatch, CallKindDecidesTheNamedArgument) {
  struct Case {
    const char* member;
    WORD kind;
    bool with_value;
    UINT named_count;
    bool rgvarg_null;
  };
  const Case cases[] = {
      {"AutomationSecurity", DISPATCH_PROPERTYPUT, true, 1, false},
      {"Close", DISPATCH_METHOD, false, 0, true},
      {"Quit", DISPATCH_METHOD, false, 0, true},
      // Only the exact put flag names its value.
      {"Mixed", static_cast<WORD>(DISPATCH_PROPERTYPUT | DISPATCH_METHOD), true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    fake->add_member(c.member, testing::succeed_empty);
    // Keeps `invokes[0]` below the record of this row and not of an earlier one.
    fake->invokes.clear();
    std::vector<Variant> arguments;
    if (c.with_value) arguments.push_back(Variant::i4(3));
    ASSERT_TRUE(call(object, c.member, c.kind, arguments).has_value());
    ASSERT_EQ(fake->invokes.size(), 1U);
    const auto& seen = fake->invokes[0];
    EXPECT_EQ(seen.flags, c.kind);
    // With no arguments the array pointer itself must be null, not merely its count zero; the
    // named-argument pointer is held to the same rule below.
    EXPECT_EQ(seen.rgvarg_null, c.rgvarg_null);
    EXPECT_EQ(seen.rgvarg.size(), c.with_value ? 1U : 0U);
    EXPECT_EQ(seen.named_count, c.named_count);
    EXPECT_EQ(seen.named_null, c.named_count == 0);
    if (c.named_count == 1) {
      EXPECT_EQ(seen.named_first, DISPID_PROPERTYPUT);
    }
  }
}

TEST_F(Dispatch, NameIsLookedUpForEveryCall) {
  fake->add_member("Close", testing::succeed_empty);
  ASSERT_TRUE(call(object, "Close", DISPATCH_METHOD).has_value());
  ASSERT_TRUE(call(object, "Close", DISPATCH_METHOD).has_value());
  // Two calls, two lookups: the DISPID is not remembered between calls, even for the same object
  // and name.
  EXPECT_EQ(fake->lookups, 2);
}

TEST_F(Dispatch, UnknownMemberFailsWithoutInvoke) {
  // Without error information, and with the error information the lookup left behind.
  for (const bool with_info : {false, true}) {
    SCOPED_TRACE(with_info);
    fake->invokes.clear();
    // Created in both rounds so that the reference check below is the same; in the first round the
    // fake never gets it, and the count simply stays at 1.
    auto* info = new FakeErrorInfo(u"No such member here.\r\n");
    fake->lookup_error_info = with_info ? info : nullptr;
    const auto result = call(object, "Frobnicate", DISPATCH_METHOD);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, DISP_E_UNKNOWNNAME);
    // When error information exists, its text replaces the system's, with the trailing line break
    // trimmed and the code added in hex: "No such member here.\r\n" becomes "No such member here.
    // (0x80020006)".
    const std::string explained = with_info ? "No such member here. (0x80020006)" : error_text(DISP_E_UNKNOWNNAME, nullptr);
    EXPECT_EQ(result.error().message, "member 'Frobnicate' not found: " + explained);
    EXPECT_TRUE(fake->invokes.empty());
    // The thread's reference was taken and released: only ours is left.
    EXPECT_EQ(info->references(), 1U);
    info->Release();
  }
}

// Fills the exception record as a server does, with strings for every field.
testing::Behaviour raise(HRESULT code, std::u16string description, IErrorInfo* info = nullptr) {
  // Text and code are captured by value because the behaviour runs after `raise` has returned.
  // `info` is a bare pointer, so the test must keep its own reference until the last call is done.
  return [code, description, info](VARIANT* result, EXCEPINFO* exception) {
    // A result left behind by a failing server is cleared by the caller.
    result->vt = VT_BSTR;
    result->bstrVal = FakeErrorInfo::make_bstr(u"partial");
    exception->bstrSource = FakeErrorInfo::make_bstr(u"Publisher");
    exception->bstrDescription = FakeErrorInfo::make_bstr(description);
    exception->bstrHelpFile = FakeErrorInfo::make_bstr(u"help.chm");
    exception->scode = E_FAIL;  // the server's own code, shown in place of DISP_E_EXCEPTION
    // SetErrorInfo adds a reference for the thread. The count returns to 1 only if the call under
    // test fetches the object and releases it.
    if (info != nullptr) SetErrorInfo(0, info);
    return code;
  };
}

TEST_F(Dispatch, InvokeFailureMessageForms) {
  auto* info = new FakeErrorInfo(u"Access denied by policy. ");
  struct Case {
    const char* what;
    HRESULT code;
    std::u16string description;
    IErrorInfo* info;
    std::string expected;
  };
  // `raise` puts E_FAIL in every record, yet only the DISP_E_EXCEPTION rows show it; the last two
  // show the code Invoke returned. In the second row the two texts are treated differently: the
  // server's "Denied.\n" keeps its line break, while the error information loses its trailing
  // space and explains 0x80004005, which is E_FAIL.
  const Case cases[] = {
      {"server description with system text", DISP_E_EXCEPTION, u"C:\\x.pub is not a Publisher file or is damaged.",
       nullptr,
       "Open: C:\\x.pub is not a Publisher file or is damaged. (" + error_text(E_FAIL, nullptr) + ")"},
      {"description is not trimmed; error information explains the code", DISP_E_EXCEPTION, u"Denied.\n", info,
       "Open: Denied.\n (Access denied by policy. (0x80004005))"},
      {"empty description gives the short form", DISP_E_TYPEMISMATCH, u"", nullptr,
       "Open: " + error_text(DISP_E_TYPEMISMATCH, nullptr)},
      {"a server that vanished: the RPC code unchanged", platform::call_failed_hresult, u"", nullptr,
       "Open: " + error_text(platform::call_failed_hresult, nullptr)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Adding "Open" again must replace the behaviour of the previous row.
    fake->add_member("Open", raise(c.code, c.description, c.info));
    const auto arguments = open_arguments("C:\\x.pub");
    const auto result = call(object, "Open", DISPATCH_METHOD, arguments);
    ASSERT_FALSE(result.has_value());
    // The code field keeps what Invoke returned even where the message shows the record's code:
    // the first row reads E_FAIL in the text but DISP_E_EXCEPTION here. Callers that decide by
    // code depend on this.
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.expected);
  }
  EXPECT_EQ(info->references(), 1U);
  info->Release();
}

// A record a server leaves to be filled in only when asked, as servers do to save the work.
HRESULT fill_in_later(EXCEPINFO* exception) {
  // The strings made here belong to the caller, just like those a server fills in before
  // returning.
  exception->bstrDescription = FakeErrorInfo::make_bstr(u"The file is locked by another user.");
  exception->scode = static_cast<HRESULT>(0x800A1066u);
  return S_OK;
}

TEST_F(Dispatch, ExceptionRecordCodeAndDeferredDescription) {
  struct Case {
    const char* what;
    testing::Behaviour behaviour;
    std::string expected;
  };
  const Case cases[] = {
      {"filled in when asked",
       [](VARIANT*, EXCEPINFO* exception) {
         // Nothing else is set, so the expected text and code can only appear if the callback runs
         // before the record is read.
         exception->pfnDeferredFillIn = fill_in_later;
         return DISP_E_EXCEPTION;
       },
       "Open: The file is locked by another user. (0x800A1066)"},
      {"a wCode stands for itself: the call's code is shown",
       [](VARIANT*, EXCEPINFO* exception) {
         // EXCEPINFO carries its code in either `wCode` or `scode`. The 1001 is not an HRESULT and
         // does not reach the message.
         exception->wCode = 1001;
         exception->bstrDescription = FakeErrorInfo::make_bstr(u"Custom failure.");
         return DISP_E_EXCEPTION;
       },
       "Open: Custom failure. (" + error_text(DISP_E_EXCEPTION, nullptr) + ")"},
      {"no code in the record: the call's code is shown",
       [](VARIANT*, EXCEPINFO* exception) {
         exception->bstrDescription = FakeErrorInfo::make_bstr(u"Plain failure.");
         return DISP_E_EXCEPTION;
       },
       "Open: Plain failure. (" + error_text(DISP_E_EXCEPTION, nullptr) + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake->add_member("Open", c.behaviour);
    const auto result = call(object, "Open", DISPATCH_METHOD);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, DISP_E_EXCEPTION);
    EXPECT_EQ(result.error().message, c.expected);
  }
}

TEST_F(Dispatch, LookupFailureOtherThanUnknownNameIsNotAMissingMember) {
  fake->add_member("Open", testing::succeed_empty);
  // "Open" exists, so this single refusal is the only cause of failure. Only DISP_E_UNKNOWNNAME
  // may read as "not found"; running out of memory must not look like a misspelt member.
  fake->lookup_refusals.push_back(E_OUTOFMEMORY);
  const auto result = call(object, "Open", DISPATCH_METHOD);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, E_OUTOFMEMORY);
  EXPECT_EQ(result.error().message, "looking up member 'Open' failed: " + error_text(E_OUTOFMEMORY, nullptr));
  EXPECT_TRUE(fake->invokes.empty());
}

// A server that turns calls away as busy: the lookup or the call itself is made again until
// the server takes it, or fails with the server's answer once the time to retry is over.
TEST_F(Dispatch, BusyServerIsAskedAgainUntilTheDeadline) {
  using Clock = platform::MonotonicClock;
  for (const HRESULT busy : {RPC_E_CALL_REJECTED, RPC_E_SERVERCALL_RETRYLATER}) {
    SCOPED_TRACE(hresult_hex(busy));
    // Captured by reference, so the inner loop can set a new number of refusals without adding the
    // member again.
    int refusals_left = 2;
    fake->add_member("Open", [&refusals_left, busy](VARIANT* result, EXCEPINFO*) {
      if (refusals_left > 0) {
        --refusals_left;
        return busy;
      }
      result->vt = VT_I4;
      result->lVal = 7;
      return S_OK;
    });
    fake->lookups = 0;
    fake->invokes.clear();
    fake->lookup_refusals.assign(2, busy);
    const auto taken = call(object, "Open", DISPATCH_METHOD, {}, Clock::now() + std::chrono::minutes(1));
    ASSERT_TRUE(taken.has_value()) << taken.error().message;
    EXPECT_EQ(taken->get().lVal, 7);
    // The lookup is refused twice and taken the third time, then so is Invoke. Three lookups, not
    // more, show that a refused Invoke is repeated with the DISPID already found.
    EXPECT_EQ(fake->lookups, 3);
    EXPECT_EQ(fake->invokes.size(), 3U);

    // No time left, or no deadline at all: asked once, and the refusal is the answer.
    for (const auto until : {std::optional<Clock::time_point>(Clock::now()), std::optional<Clock::time_point>()}) {
      // One refusal means that a second try would succeed, so a failure after a single Invoke
      // proves that none was made. `Clock::now()` has already been reached by the time of the
      // call.
      refusals_left = 1;
      fake->invokes.clear();
      const auto refused = call(object, "Open", DISPATCH_METHOD, {}, until);
      ASSERT_FALSE(refused.has_value());
      EXPECT_EQ(refused.error().code, busy);
      EXPECT_TRUE(is_server_busy(refused.error().code));
      EXPECT_EQ(refused.error().message, "Open: " + error_text(busy, nullptr));
      EXPECT_EQ(fake->invokes.size(), 1U);

      // The same check for the lookup: the earlier call used up Invoke's refusal, so any second
      // lookup would have led to success.
      fake->lookup_refusals.assign(1, busy);
      const auto not_looked_up = call(object, "Open", DISPATCH_METHOD, {}, until);
      ASSERT_FALSE(not_looked_up.has_value());
      EXPECT_EQ(not_looked_up.error().code, busy);
      EXPECT_EQ(not_looked_up.error().message, "looking up member 'Open' failed: " + error_text(busy, nullptr));
      fake->lookup_refusals.clear();
    }
  }
}

TEST_F(Dispatch, ObjectFromResultHandsOnOneReference) {
  auto* document = new FakeDispatch;  // its first reference is ours, to watch it
  fake->add_member("Open", [document](VARIANT* result, EXCEPINFO*) {
    document->AddRef();  // the result's reference
    result->vt = VT_DISPATCH;
    result->pdispVal = document;
    return S_OK;
  });
  auto result = call(object, "Open", DISPATCH_METHOD, open_arguments("a.pub"));
  ASSERT_TRUE(result.has_value());
  // The reference moves from the result to the returned object. Ours plus that one makes 2; a
  // further AddRef would make 3, and releasing the result without handing its reference on would
  // leave 1.
  auto opened = object_from_result("Open", std::move(*result));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->get(), document);
  EXPECT_EQ(document->references(), 2U);
  opened->reset();
  EXPECT_EQ(document->references(), 1U);
  opened->reset();  // a second release is no release
  EXPECT_EQ(document->references(), 1U);
  document->Release();
}

TEST(ObjectFromResult, AnythingButAnObjectFails) {
  auto* not_a_document = new FakeDispatch;
  struct Case {
    const char* what;
    Variant result;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", Variant()});
  VARIANT null_object;
  VariantInit(&null_object);
  null_object.vt = VT_DISPATCH;
  // The type tag alone would pass this one, so the pointer has to be checked too, or the caller
  // would get a null object as a success.
  null_object.pdispVal = nullptr;
  cases.push_back({"object type with a null pointer", Variant::adopt(null_object)});
  cases.push_back({"a number", Variant::i4(7)});
  cases.push_back({"a string, freed with the result", Variant::text("not an object")});
  VARIANT unknown;
  VariantInit(&unknown);
  unknown.vt = VT_UNKNOWN;
  // This reference belongs to the variant, which gives it up when released. The object does
  // implement IDispatch, but a result tagged VT_UNKNOWN is still refused.
  not_a_document->AddRef();
  unknown.punkVal = not_a_document;
  cases.push_back({"an object without the dispatch type, released with the result", Variant::adopt(unknown)});

  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto opened = object_from_result("Open", std::move(c.result));
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().code, TYPE_E_TYPEMISMATCH);
    EXPECT_EQ(opened.error().message, "Open returned no object: " + error_text(TYPE_E_TYPEMISMATCH, nullptr));
  }
  // `cases` is still alive here, so the count shows that the refused result was released on the
  // failure path and not by the vector's destruction.
  EXPECT_EQ(not_a_document->references(), 1U);
  not_a_document->Release();
}

TEST(ToBstr, HoldsTheUtf16FormWithItsLength) {
  struct Case {
    std::string text;
    std::u16string units;
  };
  // Lengths are in UTF-16 units, not bytes: the emoji row has 10 bytes but 8 units, two for the
  // surrogate pair and six for " smile". The last row needs its explicit 10 (3 + 1 + 6), as a
  // plain literal would end at the embedded zero.
  const Case cases[] = {
      {"a", u"a"},
      {"C:\\Users\\Z\xC3\xBC rich\\plan.pub", u"C:\\Users\\Z\u00FC rich\\plan.pub"},
      {"\xF0\x9F\x98\x80 smile", u"\U0001F600 smile"},  // a surrogate pair counts as two units
      {std::string("nul\0inside", 10), std::u16string(u"nul\0inside", 10)},
  };
  for (const auto& c : cases) {
    const Variant value = Variant::text(c.text);
    const BSTR text = value.get().bstrVal;
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(SysStringLen(text), c.units.size());
    // Built from a pointer range, since reading up to the first zero would cut the last row to
    // "nul".
    EXPECT_EQ(std::u16string(text, text + SysStringLen(text)), c.units);
    EXPECT_EQ(utf8_from_bstr(text), c.text);
  }
  // By COM convention a null BSTR is an empty string, so code that receives one must not take null
  // for a failure.
  EXPECT_EQ(to_bstr(""), nullptr);
}

TEST(Variant, MovedValueIsReleasedOnce) {
  Variant first = Variant::text("path");
  Variant second = std::move(first);
  // The source must be left empty, because its destructor still runs and would otherwise free the
  // string that `second` now owns.
  EXPECT_EQ(first.type(), VT_EMPTY);
  EXPECT_EQ(second.type(), VT_BSTR);
  Variant third = Variant::text("other");
  third = std::move(second);  // frees "other", takes "path"
  EXPECT_EQ(utf8_from_bstr(third.get().bstrVal), "path");
}

}  // namespace
}  // namespace tarvoke
