#pragma once
// Who is an administrator: a connection from this computer, opened by this server's own page or
// by the desktop client's.
#include <optional>
#include <string_view>

#include "http/UzakAdres.h"

namespace talvik {

// `origin` is the request's Origin header, nullopt when absent; `port` is the server's own port.
bool yoneticiMi(const UzakAdres& uzak, std::optional<std::string_view> origin, int port);

}  // namespace talvik
