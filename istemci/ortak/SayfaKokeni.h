#pragma once
// The built-in pages' origin and the one rule for what a page may have: only our origin, and of
// all a page may ask for only the microphone (and playing sound unasked, where a view asks that).
#include <string>
#include <string_view>

namespace talvik::istemci {

// "<sema>://talvik.localhost"
std::string sayfaKokeni(std::string_view sema);
// Whether an address or origin is that of the built-in pages under the scheme: the origin alone,
// or the origin followed by a path.
bool bizimAdres(std::string_view adres, std::string_view sema);

enum class Yetki { mikrofon, sesCalma, baska };
bool yetkiVerilir(Yetki yetki, std::string_view adres, std::string_view sema);

}  // namespace talvik::istemci
