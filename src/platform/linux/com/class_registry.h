#pragma once
// The runtime's class registry: one class, "Publisher.Application", served by the
// executable `pubserver` in the folder of the running executable (a build tree) or, failing
// that, in the folder the installation puts it in relative to that one (TARVOKE_SERVER_FROM_BIN,
// "../libexec/tarvoke" for `bin/tarvoke`).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation_runtime.h"

namespace tarvoke::com {

// Our own class identifier for "Publisher.Application".
inline constexpr CLSID publisher_application_clsid = {
    0x7A3C51E2, 0x1F0B, 0x4D6E, {0x9B, 0x52, 0x3E, 0x80, 0x41, 0xC7, 0x2D, 0x19}};

// The server executable for `prog_id` when it lies in `folder` as an executable file
// (ProgIDs compare without regard to ASCII case); nothing otherwise.
std::optional<std::string> find_server(std::u16string_view prog_id, const std::string& folder);

// find_server in `folder`, then in the installed layout's server folder relative to it.
std::optional<std::string> locate_server(std::u16string_view prog_id, const std::string& folder);

// Where locate_server looks in `folder`, in order, each path made plain (no "..");
// nothing for an empty folder.
std::vector<std::string> server_paths_in(const std::string& folder);

// The server executable for a class identifier, located from the running executable's folder.
std::optional<std::string> server_for_class(REFCLSID clsid);

// The folder that holds the running executable; empty when it cannot be read.
std::string executable_folder();

}  // namespace tarvoke::com
