#include "SayfaKokeni.h"

#include "temel/MasaustuSayfasi.h"

namespace talvik::istemci {

std::string sayfaKokeni(std::string_view sema) {
  return std::string(sema) + "://" + std::string(masaustuSayfaHostu);
}

bool bizimAdres(std::string_view adres, std::string_view sema) {
  const std::string kok = sayfaKokeni(sema);
  // The origin alone has nothing after the host; anything longer must have a slash right there
  // (not a port, not a longer host name).
  if (adres.substr(0, kok.size()) != kok) return false;
  return adres.size() == kok.size() || adres[kok.size()] == '/';
}

bool yetkiVerilir(Yetki yetki, std::string_view adres, std::string_view sema) {
  return yetki != Yetki::baska && bizimAdres(adres, sema);
}

}  // namespace talvik::istemci
