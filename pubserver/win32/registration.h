#pragma once
// Registering this executable as the local server of "Publisher.Application", the way a
// local server's /RegServer and /UnregServer do it, so that any Wine prefix (or Windows
// test machine) can be set up with one command.

#include <windows.h>

#include <string>

#include "common/expected.h"

namespace pubserver::win32 {

// The class of the stand-in. Its own identifier, not Publisher's: registering it never touches
// the keys of a real Publisher's class.
inline constexpr CLSID standin_clsid = {0x34369E56, 0x058D, 0x4B91, {0x88, 0xB5, 0x3D, 0x3B, 0xB3, 0x69, 0x22, 0x9A}};
inline constexpr const wchar_t* standin_clsid_text = L"{34369E56-058D-4B91-88B5-3D3BB369229A}";
inline constexpr const wchar_t* publisher_prog_id = L"Publisher.Application";

// Registers `executable` (a full path) as the class's local server under the ProgID. Refuses
// when the ProgID belongs to another class, which is a real Publisher's registration.
tarvoke::Expected<tarvoke::Ok, std::string> register_server(const std::wstring& executable);

// Removes the class and, when it still leads to this class, the ProgID. What is not there is
// no error.
tarvoke::Expected<tarvoke::Ok, std::string> unregister_server();

}  // namespace pubserver::win32
