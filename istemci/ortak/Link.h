#pragma once
// Invite links on the command line and the script that hands one to the page. Texts are UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvik::istemci {

// Whether the text starts with "talvik://" in any case of ASCII letters.
bool linkMi(std::string_view metin);
// The first argument after the program path that is a link, as it was given.
std::optional<std::string> linkBul(const std::vector<std::string>& argumanlar);
// The script that gives a link to a page that defines talvikLinkAc, and does nothing elsewhere.
std::string linkAcBetigi(std::string_view link);

}  // namespace talvik::istemci
