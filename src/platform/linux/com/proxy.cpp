/*
 * Makes objects in a server process callable through IDispatch: a call is packed into a wire
 * request, exchanged over the shared Connection while the caller blocks, and its answer unpacked.
 * An object in an answer becomes another proxy on the same Connection. Each proxy stands for one
 * server-side reference, which must be given back exactly once, by its destructor or, when no
 * proxy comes to hold it, by the code that drops it. Calls that reach the exchange set or clear
 * the thread's error information; calls refused before it leave that alone.
 */
#include "platform/linux/com/proxy.h"

#include <new>
#include <string>
#include <vector>

#include "platform/linux/com/error_info.h"
#include "platform/reference_counted.h"
#include "platform/wire/variant_values.h"

namespace tarvoke::com {

namespace {

// Only proxies answer to this interface, which tells a proxy (and its connection) from
// any other IDispatch passed as an argument.
constexpr IID proxy_iid = {
    0x3E1D6A40, 0x92C7, 0x4B5A, {0x8F, 0x01, 0x6C, 0x2B, 0x9E, 0x44, 0xD7, 0x35}};

class Proxy;

// Puts the error information of an answer on the calling thread, or clears it: what a call
// leaves there belongs to that call only.
void set_thread_error_info(const std::optional<wire::ErrorRecord>& record) {
  // SetErrorInfo takes a reference of its own, so the one from make_error_info is released here.
  // If that object cannot be made, the old error is still cleared.
  IErrorInfo* info = record ? make_error_info(*record) : nullptr;
  SetErrorInfo(0, info);
  if (info != nullptr) info->Release();
}

class Proxy final : public platform::ReferenceCounted<IDispatch> {
 public:
  Proxy(std::shared_ptr<Connection> connection, std::uint32_t object)
      : connection_(std::move(connection)), object_(object) {}

  const Connection* connection() const { return connection_.get(); }
  std::uint32_t object() const { return object_; }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // The pointer handed out is the IDispatch one even for proxy_iid. The casts back to Proxy in
    // id_on_this_server and server_pidfd_of go through IDispatch and depend on this.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == proxy_iid) {
      AddRef();
      *object = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }

  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }

  HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                        DISPID* ids) override {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if ((names == nullptr || ids == nullptr) && count > 0) return E_INVALIDARG;
    if (count > wire::max_items) return E_INVALIDARG;
    wire::GetIdsRequest request{object_, locale, {}};
    for (UINT i = 0; i < count; ++i) {
      if (names[i] == nullptr) return E_INVALIDARG;
      request.names.emplace_back(names[i]);
    }
    auto answer = connection_->exchange(request);
    if (!answer) {
      SetErrorInfo(0, nullptr);
      return answer.error();
    }
    auto* reply = std::get_if<wire::IdsAnswer>(&*answer);
    // The size must match before the copy below: with two names and one id in the reply, ids[1]
    // would be read past the end.
    if (reply == nullptr || reply->ids.size() != count) return protocol_violation();
    set_thread_error_info(reply->error);
    // The ids are copied even when the result is a failure, so the caller gets what the server
    // answered for each name.
    for (UINT i = 0; i < count; ++i) ids[i] = reply->ids[i];
    return reply->result;
  }

  HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                 VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override {
    if (!(iid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (params == nullptr) return E_INVALIDARG;
    // Named arguments are counted within cArgs: one argument with one name, as in a property put,
    // passes, while one argument with two names is refused.
    if ((params->cArgs > 0 && params->rgvarg == nullptr) ||
        (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr) ||
        params->cNamedArgs > params->cArgs || params->cArgs > wire::max_items) {
      return E_INVALIDARG;
    }
    wire::InvokeRequest request{object_, member, flags, locale, {}, {}};
    request.arguments.reserve(params->cArgs);
    const wire::ObjectIdOf object_id_of = [this](IDispatch* object) { return id_on_this_server(object); };
    // The arguments keep their reversed order, so i is also the index to report: for f(a, b), a
    // failure to convert b gives 0. Nothing has been sent at that point.
    for (UINT i = 0; i < params->cArgs; ++i) {
      auto value = wire::value_from_variant(params->rgvarg[i], object_id_of);
      if (!value) {
        if (argument_error != nullptr) *argument_error = i;
        return value.error();
      }
      request.arguments.push_back(std::move(*value));
    }
    request.named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);

    auto answer = connection_->exchange(request);
    if (!answer) {
      SetErrorInfo(0, nullptr);
      return answer.error();
    }
    auto* reply = std::get_if<wire::InvokeAnswer>(&*answer);
    if (reply == nullptr) return protocol_violation();
    set_thread_error_info(reply->error);

    if (FAILED(reply->result)) {
      // A failed answer can still carry an object; its reference goes back, and the caller's
      // result is left untouched.
      release_returned_object(reply->value);
      if (exception != nullptr && reply->exception) wire::fill_exception(*reply->exception, *exception);
      if (argument_error != nullptr &&
          (reply->result == DISP_E_TYPEMISMATCH || reply->result == DISP_E_PARAMNOTFOUND)) {
        *argument_error = reply->argument_error;
      }
      return reply->result;
    }
    if (result == nullptr) {
      release_returned_object(reply->value);
      return reply->result;
    }
    // A failed conversion replaces the server's success code, so an error from here does not mean
    // the member did not run. Success codes such as S_FALSE pass through.
    const HRESULT converted = from_wire(reply->value, *result);
    return FAILED(converted) ? converted : reply->result;
  }

 private:
  // The last reference is gone: so is the client's hold on the server's object. Releasing the
  // connection with it may end the connection, which reaps the server.
  ~Proxy() override { connection_->release(object_); }

  // An answer of the wrong shape: the server is not to be trusted any more.
  HRESULT protocol_violation() {
    SetErrorInfo(0, nullptr);
    // abandon locks the connection's mutex itself, so this may run only after exchange has
    // returned. Other proxies of the same server fail from then on too.
    connection_->abandon();
    return HRESULT_FROM_WIN32(RPC_S_CALL_FAILED);
  }

  // Only this server's own objects can travel back to it.
  Expected<std::uint32_t, HRESULT> id_on_this_server(IDispatch* object) const {
    void* found = nullptr;
    if (FAILED(object->QueryInterface(proxy_iid, &found)) || found == nullptr) {
      return unexpected(DISP_E_TYPEMISMATCH);
    }
    auto* other = static_cast<Proxy*>(static_cast<IDispatch*>(found));
    // Object ids have meaning only within one connection: 5 on one server and 5 on another are
    // different objects.
    const bool same_server = other->connection() == connection_.get();
    const std::uint32_t id = other->object();
    other->Release();
    if (!same_server) return unexpected(DISP_E_TYPEMISMATCH);
    return id;
  }

  HRESULT from_wire(const wire::Value& value, VARIANT& out) {
    if (value.type != wire::type_object) return wire::variant_from_value(value, out);
    // VariantInit overwrites without releasing, so whatever the caller left in the result is not
    // freed here.
    VariantInit(&out);
    out.vt = VT_DISPATCH;
    out.pdispVal = nullptr;
    // Id 0 is the null object: the caller gets VT_DISPATCH with a null pointer, and there is no
    // reference to return.
    if (value.object == 0) return S_OK;
    IDispatch* proxy = make_proxy(connection_, value.object);
    if (proxy == nullptr) {
      // The server has already counted a reference for this answer, and no proxy exists to return
      // it later.
      connection_->release(value.object);
      VariantInit(&out);
      return E_OUTOFMEMORY;
    }
    out.pdispVal = proxy;
    return S_OK;
  }

  // The server handed over a reference the caller will not hold: give it back.
  void release_returned_object(const wire::Value& value) {
    if (value.type == wire::type_object && value.object != 0) connection_->release(value.object);
  }

  // Members are destroyed after the destructor's body, so the release message is sent before the
  // last proxy's share can close the socket.
  std::shared_ptr<Connection> connection_;
  std::uint32_t object_;
};

}  // namespace

// On null the server's reference to the object is still outstanding, and the caller must return
// it, as from_wire does.
IDispatch* make_proxy(std::shared_ptr<Connection> connection, std::uint32_t object) {
  return new (std::nothrow) Proxy(std::move(connection), object);
}

platform::UniqueFd server_pidfd_of(IDispatch* object) {
  void* found = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(proxy_iid, &found)) || found == nullptr) return {};
  auto* proxy = static_cast<Proxy*>(static_cast<IDispatch*>(found));
  // The reference from QueryInterface keeps the connection, and with it the unreaped child, in
  // place while the new descriptor is made. An object that is not a proxy gives an invalid one.
  platform::UniqueFd pidfd = proxy->connection()->server_pidfd();
  proxy->Release();
  return pidfd;
}

}  // namespace tarvoke::com
