#pragma once
// Room identifiers made from room names: lowercase ASCII letters, digits and single hyphens.
#include <string>
#include <string_view>

namespace talvik {

// Turkish letters to their plain ASCII look-alikes (ç→c, İ→i, Ş→s, ...).
std::string trHarf(std::string_view s);
// "Çalışma Odası" → "calisma-odasi"; at most 24 bytes; "oda" when nothing usable is left.
std::string odaKimligi(std::string_view ad);

}  // namespace talvik
