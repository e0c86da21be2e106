/*
 * Writes and removes the registry keys under HKEY_CLASSES_ROOT by which COM finds this executable
 * from its ProgID. Both public functions first read the class that the ProgID leads to, and that
 * answer decides whether the ProgID's keys may be touched. Writes and deletions go through small
 * helpers that turn a failed status into a text naming the key, and the first failure ends the
 * work.
 */
#include "pubserver/win32/registration.h"

#include <optional>

#include "common/format.h"
#include "platform/system_error.h"
#include "platform/win32/utf16.h"

namespace pubserver::win32 {

namespace {

using tarvoke::format;
using tarvoke::platform::win32::utf8_from_wide;

constexpr const wchar_t* server_description = L"Publisher stand-in (tarvoke pubserver)";

std::string registry_error(const wchar_t* key, LSTATUS status) {
  return format("registry key HKEY_CLASSES_ROOT\\{}: {}", utf8_from_wide(key),
                tarvoke::platform::system_error(static_cast<std::uint32_t>(status)).text);
}

// The default value of a key under HKEY_CLASSES_ROOT, or nothing when it is not there.
std::optional<std::wstring> default_value(const std::wstring& key) {
  // The size goes in as bytes, not characters. RegGetValueW ends the string with a NUL even when
  // the stored data lacks one, so the buffer can be read as a C string.
  wchar_t value[256];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(value);
}

tarvoke::Expected<tarvoke::Ok, std::string> set_default_value(const std::wstring& key, const std::wstring& value) {
  HKEY handle = nullptr;
  // Creates the key with its missing parents, or opens it when it exists, so registering again
  // overwrites the old value.
  LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) return tarvoke::unexpected(registry_error(key.c_str(), status));
  // REG_SZ data is counted in bytes with its terminator: a value of two characters is written as
  // (2 + 1) * 2 = 6 bytes.
  status = RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  // Closed before the status is looked at, so that a failed write releases the handle too.
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return tarvoke::unexpected(registry_error(key.c_str(), status));
  return tarvoke::Ok{};
}

tarvoke::Expected<tarvoke::Ok, std::string> delete_tree(const std::wstring& key) {
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return tarvoke::unexpected(registry_error(key.c_str(), status));
  }
  return tarvoke::Ok{};
}

std::wstring class_key() { return std::wstring(L"CLSID\\") + standin_clsid_text; }

std::wstring prog_id_class_key() { return std::wstring(publisher_prog_id) + L"\\CLSID"; }

}  // namespace

tarvoke::Expected<tarvoke::Ok, std::string> register_server(const std::wstring& executable) {
  const auto registered = default_value(prog_id_class_key());
  // The comparison ignores case because the hex digits of a class identifier may be stored in
  // either. A ProgID that already leads to this class passes, so a second run can record a new
  // executable path.
  if (registered && _wcsicmp(registered->c_str(), standin_clsid_text) != 0) {
    return tarvoke::unexpected(format("{} is registered to another class, {}; that registration is left alone",
                                      utf8_from_wide(publisher_prog_id), utf8_from_wide(*registered)));
  }
  // Written in this order: the ProgID's CLSID value comes last, so the ProgID leads to this class
  // only once the class has its server path.
  const std::pair<std::wstring, std::wstring> values[] = {
      {class_key(), server_description},
      // COM appends -Embedding when it starts the server; the quotes keep a path with spaces whole.
      {class_key() + L"\\LocalServer32", L"\"" + executable + L"\""},
      {class_key() + L"\\ProgID", publisher_prog_id},
      {publisher_prog_id, server_description},
      {prog_id_class_key(), standin_clsid_text},
  };
  for (const auto& [key, value] : values) {
    if (auto set = set_default_value(key, value); !set) return set;
  }
  return tarvoke::Ok{};
}

// The ProgID goes first, and only if it still names this class; a failure there returns before the
// class keys are touched. The class tree is deleted whoever owns the ProgID.
tarvoke::Expected<tarvoke::Ok, std::string> unregister_server() {
  const auto registered = default_value(prog_id_class_key());
  if (registered && _wcsicmp(registered->c_str(), standin_clsid_text) == 0) {
    if (auto deleted = delete_tree(publisher_prog_id); !deleted) return deleted;
  }
  return delete_tree(class_key());
}

}  // namespace pubserver::win32
