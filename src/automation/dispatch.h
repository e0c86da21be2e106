#pragma once
// Late-bound calls on an automation object: a member looked up by name and called with
// VARIANT arguments, every failure turned into a ComError that names the member.

#include <chrono>
#include <optional>
#include <span>
#include <string_view>

#include "automation/com_error.h"
#include "automation/variant.h"
#include "common/expected.h"
#include "platform/automation_runtime.h"
#include "platform/environment.h"

namespace tarvoke {

// Exactly one counted reference to an object's IDispatch, released once when dropped. Used
// only on the thread that obtained it.
class DispatchObject {
 public:
  // Takes over one reference that the caller holds.
  explicit DispatchObject(IDispatch* adopted) : pointer_(adopted) {}
  DispatchObject(DispatchObject&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
  DispatchObject& operator=(DispatchObject&& other) noexcept;
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;
  ~DispatchObject() { reset(); }

  IDispatch* get() const { return pointer_; }
  // Releases the reference now.
  void reset();

 private:
  IDispatch* pointer_;
};

// How often a call the server turned away as busy is made again.
inline constexpr std::chrono::milliseconds busy_retry_interval{250};

// Calls `member` with `kind` (the Invoke flags: DISPATCH_METHOD, DISPATCH_PROPERTYGET or
// DISPATCH_PROPERTYPUT) and `arguments` in parameter order, which are left as they are. Gives
// the member's result. A lookup or call the server rejects as busy (is_server_busy) is made
// again every busy_retry_interval until `retry_until`; one still rejected then fails with the
// server's answer, as does a rejected call without `retry_until`.
Expected<Variant, ComError> call(const DispatchObject& object, std::string_view member, WORD kind,
                                 std::span<const Variant> arguments = {},
                                 std::optional<platform::MonotonicClock::time_point> retry_until = std::nullopt);

// The object `result` holds, which it takes over; `member` only names the call in the message.
Expected<DispatchObject, ComError> object_from_result(std::string_view member, Variant result);

}  // namespace tarvoke
