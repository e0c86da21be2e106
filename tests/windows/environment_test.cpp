// The process environment as GetEnvironmentVariableW gives it.
#include "platform/environment.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace tarvoke::platform {
namespace {

// The destructor deletes the variable instead of restoring an earlier value, so a test must use
// names that nothing else in the process relies on. Only the pointer to the name is kept: it has
// to outlive the object, as string literals do.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) { SetEnvironmentVariableW(name, value); }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, nullptr); }

 private:
  const wchar_t* name_;
};

TEST(EnvironmentValue, SetEmptyAndMissingAreThreeDifferentAnswers) {
  const ScopedVariable set(L"TARVOKE_TEST_SET", L"12");
  // Win32 keeps an empty variable apart from a missing one: an empty string sets it, and only a
  // null value deletes it.
  const ScopedVariable empty(L"TARVOKE_TEST_EMPTY", L"");
  EXPECT_EQ(environment_value("TARVOKE_TEST_SET"), std::optional<std::string>("12"));
  EXPECT_EQ(environment_value("TARVOKE_TEST_EMPTY"), std::optional<std::string>(""));
  EXPECT_EQ(environment_value("TARVOKE_TEST_MISSING"), std::nullopt);
}

TEST(EnvironmentValue, NamesAreComparedWithoutRegardToCase) {
  const ScopedVariable set(L"Tarvoke_Test_Case", L"4");
  EXPECT_EQ(environment_value("TARVOKE_TEST_CASE"), std::optional<std::string>("4"));
}

TEST(EnvironmentValue, LongValuesAndIllFormedUtf16) {
  const std::wstring long_value(5000, L'7');
  const ScopedVariable long_one(L"TARVOKE_TEST_LONG", long_value.c_str());
  EXPECT_EQ(environment_value("TARVOKE_TEST_LONG"), std::optional<std::string>(std::string(5000, '7')));
  // In a string literal the hex escape would take in the digit 2 as well, so the units stand one
  // by one.
  const wchar_t lone_surrogate[] = {L'1', static_cast<wchar_t>(0xD800), L'2', 0};
  const ScopedVariable broken(L"TARVOKE_TEST_BROKEN", lone_surrogate);
  EXPECT_EQ(environment_value("TARVOKE_TEST_BROKEN"), std::optional<std::string>("1\uFFFD2"));
}

}  // namespace
}  // namespace tarvoke::platform
