#pragma once
// Who is an administrator: a connection from this computer, opened by this server's own page or
// by the desktop client's.
#include <optional>
#include <string_view>

namespace talvik {

// `uzakAdres` is "host:port" ("127.0.0.1:5000", "[::1]:5000"); `origin` is the request's Origin
// header, nullopt when absent; `port` is the server's own port.
bool yoneticiMi(std::string_view uzakAdres, std::optional<std::string_view> origin, int port);

}  // namespace talvik
