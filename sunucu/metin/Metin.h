#pragma once
// Trimming and cutting texts that people type: names, passwords, room names.
#include <cstddef>
#include <string>
#include <string_view>

namespace talvik {

// Unicode white space removed from both ends.
std::string bosluklariKirp(std::string_view s);
// Trimmed, then cut to at most `enCok` characters. An invalid UTF-8 byte counts as one character
// and becomes U+FFFD when the text is cut; an uncut text is returned as it is.
std::string kirp(std::string_view s, std::size_t enCok);
// Without control, format and line separator characters and those that draw nothing (fillers,
// the blank Braille pattern); invalid bytes stay as they are.
std::string gorunmezleriAt(std::string_view s);
// A name that people see: without those characters and without combining marks at its start
// (they have nothing to sit on), then trimmed and cut.
std::string temizMetin(std::string_view s, std::size_t enCok);
// A display name: cleaned as above, "Misafir" when nothing is left, at most 24 characters.
std::string temizAd(std::string_view ad);

}  // namespace talvik
