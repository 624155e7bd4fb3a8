#pragma once
// The commands that page script sends through talvikKabuk.cagir(komut).
#include <string>
#include <string_view>

#include "BaslangicLinki.h"

namespace talvik::istemci {

// The command's answer as JSON text: "baslangic_linki" gives the start-up link once, as a
// string; every other call and command answers null.
std::string kabukKomutu(std::string_view komut, BaslangicLinki& baslangic);

}  // namespace talvik::istemci
