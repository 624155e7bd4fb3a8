#pragma once
// The one JSON string escaper, for the server's writer and the desktop clients' messages and
// scripts: quotes included; <, >, & and U+2028/U+2029 as \u escapes, so the literal is safe inside
// HTML and a script; an invalid UTF-8 byte as \ufffd, so the output is always valid UTF-8.
#include <string>
#include <string_view>

namespace talvik {

void jsonMetniEkle(std::string& hedef, std::string_view metin);
std::string jsonMetni(std::string_view metin);

}  // namespace talvik
