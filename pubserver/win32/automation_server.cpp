/*
 * Translates COM calls into the wire messages the shared PublisherServer understands, and its
 * replies back into VARIANTs, EXCEPINFO and error information. The factory hands out the root
 * object once; after that, a call whose result is an object wraps it in a new AutomationObject,
 * which holds a server object number and gives it up when destroyed. Requests and releases both
 * pass through AutomationServer, which then checks whether the server is quitting or finished and
 * raises each matching event once.
 */
#include "pubserver/win32/automation_server.h"

#include <cstdio>
#include <string>
#include <utility>

#include "platform/reference_counted.h"
#include "platform/wire/variant_values.h"

namespace pubserver::win32 {

namespace wire = tarvoke::com::wire;

namespace {

// A value type the objects know nothing of, so that their argument checks refuse it with
// DISP_E_TYPEMISMATCH, as they refuse anything they cannot convert.
constexpr std::uint16_t type_unsupported = 0xFFFF;

// One DISPPARAMS argument as the shared objects take it. Objects travel as no argument of theirs
// does; what the wire cannot carry reaches them as a type they refuse.
wire::Value argument_value(const VARIANT& argument) {
  const wire::ObjectIdOf no_objects = [](IDispatch*) -> tarvoke::Expected<std::uint32_t, HRESULT> {
    return tarvoke::unexpected(DISP_E_TYPEMISMATCH);
  };
  auto value = wire::value_from_variant(argument, no_objects);
  if (value) return std::move(*value);
  wire::Value unsupported;
  unsupported.type = type_unsupported;
  return unsupported;
}

void complain(const std::string& text) { std::fprintf(stderr, "pubserver: %s\n", text.c_str()); }

// The thread's error information, for the client's GetErrorInfo after a failed call.
void set_error_info(const wire::ErrorRecord& record) {
  ICreateErrorInfo* creator = nullptr;
  if (FAILED(CreateErrorInfo(&creator))) return;
  const std::u16string source16 = record.source.value_or(u"");
  const std::u16string description16 = record.description.value_or(u"");
  // wchar_t is 16 bits wide on Windows, so copying unit by unit keeps the UTF-16 text intact,
  // surrogate pairs included.
  const std::wstring source(source16.begin(), source16.end());
  const std::wstring description(description16.begin(), description16.end());
  creator->SetSource(const_cast<wchar_t*>(source.c_str()));
  creator->SetDescription(const_cast<wchar_t*>(description.c_str()));
  creator->SetHelpContext(record.help_context);
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    // SetErrorInfo takes a reference of its own, so both interface pointers obtained here are
    // still released.
    SetErrorInfo(0, info);
    info->Release();
  }
  creator->Release();
}

class AutomationObject final : public tarvoke::platform::ReferenceCounted<IDispatch, ISupportErrorInfo> {
 public:
  AutomationObject(AutomationServer& server, std::uint32_t object) : server_(server), object_(object) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // IUnknown is answered with the same pointer as IDispatch, because COM compares IUnknown
    // pointers to tell whether two references are one object.
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    } else if (riid == IID_ISupportErrorInfo) {
      *out = static_cast<ISupportErrorInfo*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return riid == IID_IDispatch ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;  // late binding only, as the client uses it
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    // GetTypeInfoCount reports zero, so every index is out of range.
    return DISP_E_BADINDEX;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if ((names == nullptr || ids == nullptr) && count > 0) return E_POINTER;
    wire::GetIdsRequest request;
    request.object = object_;
    request.locale = locale;
    for (UINT i = 0; i < count; ++i) {
      // A null name is looked up as an empty one, since a wstring_view cannot be built from a null
      // pointer.
      const std::wstring_view name(names[i] != nullptr ? names[i] : L"");
      request.names.emplace_back(name.begin(), name.end());
    }
    const Reply reply = server_.handle(request);
    const auto* answer = answer_of<wire::IdsAnswer>(reply);
    if (answer == nullptr) return E_UNEXPECTED;
    // Every slot of the caller's array is filled, even when the lookup fails. If three names were
    // asked for and the answer holds one id, the other two become DISPID_UNKNOWN.
    for (UINT i = 0; i < count; ++i) ids[i] = i < answer->ids.size() ? answer->ids[i] : DISPID_UNKNOWN;
    if (answer->error) set_error_info(*answer->error);
    return answer->result;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (parameters == nullptr) return E_INVALIDARG;
    if (parameters->cArgs > 0 && parameters->rgvarg == nullptr) return E_INVALIDARG;
    if (parameters->cNamedArgs > 0 && parameters->rgdispidNamedArgs == nullptr) return E_INVALIDARG;
    // Done before the call, so that a failure leaves the caller an empty VARIANT. VariantInit does
    // not free earlier contents; the caller passes storage that owns nothing.
    if (result != nullptr) VariantInit(result);

    wire::InvokeRequest request;
    request.object = object_;
    request.member = member;
    request.flags = flags;
    request.locale = locale;
    // Both lists stay in DISPPARAMS order, the last parameter first, as the objects expect.
    for (UINT i = 0; i < parameters->cArgs; ++i) request.arguments.push_back(argument_value(parameters->rgvarg[i]));
    for (UINT i = 0; i < parameters->cNamedArgs; ++i) request.named.push_back(parameters->rgdispidNamedArgs[i]);

    const Reply reply = server_.handle(request);
    const auto* answer = answer_of<wire::InvokeAnswer>(reply);
    // Either the server reported a protocol error, which answer_of has printed, or the reply is
    // not the kind this request expects.
    if (answer == nullptr) return E_UNEXPECTED;
    if (answer->exception && exception != nullptr) wire::fill_exception(*answer->exception, *exception);
    // The index means something only for these two results; for others the caller's variable stays
    // untouched.
    if (argument_error != nullptr &&
        (answer->result == DISP_E_TYPEMISMATCH || answer->result == DISP_E_PARAMNOTFOUND)) {
      *argument_error = answer->argument_error;
    }
    if (answer->error) set_error_info(*answer->error);
    if (SUCCEEDED(answer->result)) {
      // A value is delivered only after a successful call. If that delivery fails, its error
      // replaces the server's success code.
      const HRESULT delivered = deliver(answer->value, result);
      if (FAILED(delivered)) return delivered;
    }
    return answer->result;
  }

 private:
  // The last reference is gone: the server's object goes with it.
  ~AutomationObject() override { server_.release(object_); }

  // The pointer returned leads into the reply, so callers keep the reply in a local variable for
  // as long as they use the answer.
  template <class Answer>
  static const Answer* answer_of(const Reply& reply) {
    if (const auto* error = std::get_if<ProtocolError>(&reply)) {
      complain(error->text);
      return nullptr;
    }
    const auto* message = std::get_if<wire::Message>(&reply);
    return message != nullptr ? std::get_if<Answer>(message) : nullptr;
  }

  // An object result becomes a COM object of its own; one nobody receives is given back at once.
  // Fails only when a string result cannot be allocated.
  HRESULT deliver(const wire::Value& value, VARIANT* result) {
    if (value.type != wire::type_object) {
      return result != nullptr ? wire::variant_from_value(value, *result) : S_OK;
    }
    if (result == nullptr) {
      // Number 0 stands for no object, so there is no server reference to give up.
      if (value.object != 0) server_.release(value.object);
      return S_OK;
    }
    result->vt = VT_DISPATCH;
    // The caller receives the new COM object's first reference. Object 0 becomes VT_DISPATCH with
    // a null pointer, not an empty VARIANT.
    result->pdispVal = value.object != 0 ? server_.wrap(value.object) : nullptr;
    return S_OK;
  }

  // Used again in the destructor, so the AutomationServer must outlive every object it wrapped.
  AutomationServer& server_;
  const std::uint32_t object_;
};

class ApplicationFactory final : public tarvoke::platform::ReferenceCounted<IClassFactory> {
 public:
  explicit ApplicationFactory(AutomationServer& server) : server_(server) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // One Application per process, as one Publisher process serves one instance.
    if (!server_.take_application()) return CO_E_SERVER_STOPPING;
    // wrap() gives a first reference and a successful QueryInterface adds the caller's. Releasing
    // the first leaves the caller as sole owner; if riid is refused, that Release ends the object.
    IDispatch* application = server_.wrap(PublisherServer::root);
    const HRESULT result = application->QueryInterface(riid, out);
    application->Release();
    return result;
  }
  // Locks are accepted but not counted: the finished event depends on the server's objects alone.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  AutomationServer& server_;
};

}  // namespace

AutomationServer::AutomationServer(PublisherServer server, Events events)
    : server_(std::move(server)), events_(std::move(events)) {}

IClassFactory* AutomationServer::make_class_factory() { return new ApplicationFactory(*this); }

// The events fire inside the call, before its reply gets back to the client. Handlers must
// therefore return promptly and leave the shutdown for later, as those in main do by posting a
// message or starting a timer.
Reply AutomationServer::handle(const wire::Message& request) {
  Reply reply = server_.handle(request);
  report_progress();
  return reply;
}

// Takes over a reference the server has already handed out and asks for no further one; the new
// object's destructor gives it back through release().
IDispatch* AutomationServer::wrap(std::uint32_t object) { return new AutomationObject(*this, object); }

// Called from a destructor as well, where no result can be returned, so a protocol error is only
// printed.
void AutomationServer::release(std::uint32_t object) {
  const Reply reply = server_.handle(wire::Release{object});
  if (const auto* error = std::get_if<ProtocolError>(&reply)) complain(error->text);
  report_progress();
}

// exchange returns the old flag: the first call finds false and yields true, and later calls yield
// false. Nothing resets it.
bool AutomationServer::take_application() { return !std::exchange(application_taken_, true); }

// Each flag is set before its callback runs, so a callback that leads back here cannot raise the
// same event twice. One request may raise both events, the quit first; an empty callback is
// skipped.
void AutomationServer::report_progress() {
  if (server_.quitting() && !quit_reported_) {
    quit_reported_ = true;
    if (events_.quit_requested) events_.quit_requested();
  }
  if (server_.finished() && !finish_reported_) {
    finish_reported_ = true;
    if (events_.finished) events_.finished();
  }
}

}  // namespace pubserver::win32
