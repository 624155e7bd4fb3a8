#pragma once
// XDG desktop entries (the .desktop files that start programs at logon on Linux desktops).
#include <optional>
#include <string>
#include <string_view>

namespace talvik {

// The Exec value that runs `program` with `arguman`: the path quoted, with the escapes that both
// the quoting and the file format need.
std::string masaustuExec(std::string_view program, std::string_view arguman);
// A whole entry of type Application.
std::string masaustuGirdisi(std::string_view ad, std::string_view exec);
// The raw Exec value of the [Desktop Entry] group, if there is one.
std::optional<std::string> masaustuExecOku(std::string_view dosya);

}  // namespace talvik
