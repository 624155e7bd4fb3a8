#pragma once
// Where the desktop clients show their built-in copy of the web client: one host under the Linux
// client's own scheme, and under http on Windows (an http origin on a *.localhost host is a
// secure context there). The server trusts both origins as its own page's.
#include <string_view>

namespace talvik {

inline constexpr std::string_view masaustuSayfaHostu = "talvik.localhost";
inline constexpr std::string_view linuxSayfaSemasi = "talvik-istemci";
inline constexpr std::string_view windowsSayfaSemasi = "http";

}  // namespace talvik
