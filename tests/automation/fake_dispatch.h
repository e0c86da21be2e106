/*
 * Implements IErrorInfo, IRestrictedErrorInfo and IDispatch in memory for the automation and
 * conversion tests. A test creates a fake with new, holds its first reference, and gives it
 * behaviours or texts before the code under test calls it. For a call by name, GetIDsOfNames turns
 * the name into a DISPID, then Invoke records the arguments and runs the behaviour stored under
 * that DISPID. The records and counters are public fields, so a test that reads them after the
 * call must still hold a reference of its own.
 */
#pragma once
// In-process automation objects that record how they are called and count their references,
// so the tests see exactly what a server would see.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "automation/bstr_text.h"
#include "common/unicode.h"
#include "platform/automation_runtime.h"

namespace tarvoke::testing {

// Reference counting shared by the fakes; each deletes itself at zero.
template <class Interface>
class Counted : public Interface {
 public:
  virtual ~Counted() = default;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // The new count is kept in a local because the object, and references_ with it, is gone after
  // the delete.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  ULONG references() const { return references_; }

 private:
  // Starts at one: the creator holds that reference and must release it or hand it on. A test that
  // finds references() back at 1 knows that whatever was added in between was released.
  ULONG references_ = 1;
};

// An error-information object; with `restricted` it also answers for IRestrictedErrorInfo.
class FakeErrorInfo final : public Counted<IErrorInfo> {
 public:
  struct Restricted {
    std::u16string description;
    std::u16string restricted_description;
  };

  explicit FakeErrorInfo(std::u16string description, std::optional<Restricted> restricted = std::nullopt)
      : description_(std::move(description)), restricted_(std::move(restricted)) {}

  // Clears the output first, so a refused interface leaves null. The restricted interface is
  // offered only when the constructor was given a Restricted, so one class plays both kinds of
  // error object.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IErrorInfo) {
      *object = static_cast<IErrorInfo*>(this);
    } else if (iid == IID_IRestrictedErrorInfo && restricted_) {
      // The view learns its owner here, before its pointer is handed out, since its methods all go
      // through owner or its data.
      restricted_view_.owner = this;
      *object = static_cast<IRestrictedErrorInfo*>(&restricted_view_);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) override {
    *guid = IID_NULL;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) override {
    *source = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) override {
    // Counted so that a test can tell whether the plain description was used. GetErrorDetails
    // leaves it alone, so it stays 0 when the restricted texts were enough.
    ++description_asked;
    *description = make_bstr(description_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* help_file) override {
    *help_file = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* context) override {
    *context = 0;
    return S_OK;
  }

  int description_asked = 0;

  // Returns a new string that the receiver must free, or null for empty text, which COM treats as
  // an empty BSTR. Units are copied one by one with an explicit length, so a lone surrogate such
  // as 0xD800 passes through unchanged.
  static BSTR make_bstr(const std::u16string& units) {
    if (units.empty()) return nullptr;
    const std::basic_string<OLECHAR> ole(units.begin(), units.end());
    return SysAllocStringLen(ole.data(), static_cast<UINT>(ole.size()));
  }

 private:
  // The restricted interface shares the object's count, as a real object's would.
  struct RestrictedView final : IRestrictedErrorInfo {
    FakeErrorInfo* owner = nullptr;
    // Delegating keeps COM identity: asking either interface for IUnknown gives the same pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
      return owner->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }
    // Reads restricted_ without a check, which holds because QueryInterface hands out this view
    // only when restricted_ has a value.
    HRESULT STDMETHODCALLTYPE GetErrorDetails(BSTR* description, HRESULT* error, BSTR* restricted_description,
                                              BSTR* capability_sid) override {
      *description = make_bstr(owner->restricted_->description);
      *error = E_FAIL;
      *restricted_description = make_bstr(owner->restricted_->restricted_description);
      *capability_sid = make_bstr(u"S-1-15-3-1");
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetReference(BSTR* reference) override {
      *reference = nullptr;
      return S_OK;
    }
  };

  std::u16string description_;
  std::optional<Restricted> restricted_;
  RestrictedView restricted_view_;
};

// One argument as Invoke received it.
struct SeenArgument {
  VARTYPE type = VT_EMPTY;
  std::int32_t number = 0;  // VT_I4 or VT_BOOL
  std::string text;         // VT_BSTR
  // For comparing identity only. The string belongs to the caller and may be freed after Invoke
  // returns, which is why text holds a copy.
  BSTR pointer = nullptr;   // VT_BSTR: which string the server was handed
};

struct SeenInvoke {
  DISPID dispid = 0;
  WORD flags = 0;
  bool rgvarg_null = false;
  std::vector<SeenArgument> rgvarg;  // in the order Invoke received them
  UINT named_count = 0;
  bool named_null = false;
  DISPID named_first = 0;
};

// What a member does when invoked: fill the result and exception record, answer a code.
using Behaviour = std::function<HRESULT(VARIANT* result, EXCEPINFO* exception)>;

class FakeDispatch final : public Counted<IDispatch> {
 public:
  // Members by name, each with its own DISPID (1, 2, ...) and behaviour.
  void add_member(const std::string& name, Behaviour behaviour) {
    // The right side is evaluated before operator[] inserts the name, so size() is still the old
    // count: the first member gets 1, the second 2.
    members_[name] = Member{static_cast<DISPID>(members_.size() + 1), std::move(behaviour)};
  }
  // Error information the failing name lookup leaves on the thread.
  IErrorInfo* lookup_error_info = nullptr;
  // Answers the next lookups give before they look (a busy server's, say), one each.
  std::deque<HRESULT> lookup_refusals;

  std::vector<SeenInvoke> invokes;
  int lookups = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IDispatch)) return E_NOINTERFACE;
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Refusals come first and use up one queue entry per call: with two queued, the third lookup is
  // the first to search members_. Each call adds to lookups, refused or not. An unknown name, or a
  // request for more than one name at once, answers DISP_E_UNKNOWNNAME.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    ++lookups;
    if (!lookup_refusals.empty()) {
      const HRESULT refusal = lookup_refusals.front();
      lookup_refusals.pop_front();
      ids[0] = DISPID_UNKNOWN;
      return refusal;
    }
    std::u16string units;
    for (const OLECHAR* unit = names[0]; *unit != 0; ++unit) units.push_back(static_cast<char16_t>(*unit));
    const auto name = utf8_from_utf16(units);
    const auto found = members_.find(name);
    if (count != 1 || found == members_.end()) {
      ids[0] = DISPID_UNKNOWN;
      if (lookup_error_info != nullptr) SetErrorInfo(0, lookup_error_info);
      return DISP_E_UNKNOWNNAME;
    }
    ids[0] = found->second.dispid;
    return S_OK;
  }
  // Copies the call into a SeenInvoke, then finds the behaviour by DISPID, since the name is not
  // passed here. A DISPID that no member has is still recorded before DISP_E_MEMBERNOTFOUND is
  // returned.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT*) override {
    SeenInvoke seen;
    seen.dispid = member;
    seen.flags = flags;
    seen.rgvarg_null = params->rgvarg == nullptr;
    for (UINT i = 0; i < params->cArgs; ++i) {
      const VARIANT& argument = params->rgvarg[i];
      SeenArgument copy;
      copy.type = argument.vt;
      if (argument.vt == VT_I4) copy.number = argument.lVal;
      // VARIANT_TRUE is -1, so a true argument is recorded as -1 and not as 1.
      if (argument.vt == VT_BOOL) copy.number = argument.boolVal;
      if (argument.vt == VT_BSTR) {
        copy.text = utf8_from_bstr(argument.bstrVal);
        copy.pointer = argument.bstrVal;
      }
      seen.rgvarg.push_back(copy);
    }
    seen.named_count = params->cNamedArgs;
    seen.named_null = params->rgdispidNamedArgs == nullptr;
    if (params->cNamedArgs > 0 && params->rgdispidNamedArgs != nullptr) {
      seen.named_first = params->rgdispidNamedArgs[0];
    }
    // Must come before the behaviour runs: a behaviour may read its own arguments from
    // invokes.back(), as the fake export does to learn which path to write.
    invokes.push_back(seen);
    for (auto& [name, entry] : members_) {
      if (entry.dispid == member) return entry.behaviour(result, exception);
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  struct Member {
    DISPID dispid = 0;
    Behaviour behaviour;
  };
  std::map<std::string, Member> members_;
};

// For members whose outcome doesn't matter to a test: the result stays as the caller prepared it.
inline HRESULT succeed_empty(VARIANT*, EXCEPINFO*) { return S_OK; }

}  // namespace tarvoke::testing
