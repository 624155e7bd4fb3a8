#pragma once
// The way in without the desktop client: the server's own page over HTTPS.
#include <optional>
#include <string>
#include <string_view>

namespace talvik::istemci {

// "talvik://host:port/oda?sifre=x" -> "https://host:port/#oda?sifre=x", the form of the page's
// browser invite. None when the host is empty or is not a plain host name, address and port:
// the result goes to the system's browser.
std::optional<std::string> tarayiciDavetiAdresi(std::string_view link);

}  // namespace talvik::istemci
