/*
 * Answers page commands in JSON; once the link is taken, baslangic_linki falls through to null.
 */
#include "KabukKomutu.h"

#include "temel/JsonMetni.h"

namespace talvik::istemci {

std::string kabukKomutu(std::string_view komut, BaslangicLinki& baslangic) {
  if (komut == "baslangic_linki") {
    if (const auto link = baslangic.al()) return jsonMetni(*link);
  }
  return "null";
}

}  // namespace talvik::istemci
