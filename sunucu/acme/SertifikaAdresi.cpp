/*
 * Tests what could prevent an order one after another, from an unfinished network check to a
 * missing port mapping, and returns the first reason found, or else the bare IPv4 address.
 */
#include "acme/SertifikaAdresi.h"

#include "ag/Adres.h"

namespace talvik {

temel::Beklenen<std::string, AdresYok> sertifikaAdresi(const AgDurum& d, bool elleYonlendirildi) {
  using Neden = AdresYok;
  if (d.UPnP == "bekliyor") return Neden{"Ağ kontrol ediliyor."};
  if (d.CGNAT) return Neden{"İnternet operatörünüz ortak IP (CGNAT) kullandığı için bu adrese sertifika alınamaz."};
  const auto hp = hostPortAyir(d.Public);
  if (d.Public.empty() || !hp) return Neden{"İnternet adresi bulunamadı."};
  const std::string& ip = hp->first;
  // Anything but digits and dots is refused, so a host name typed in as the outside address does
  // not get through.
  if (ipv6Mi(ip) || ip.find_first_not_of("0123456789.") != std::string::npos) {
    return Neden{"Elle yazılan dış adres bir IPv4 adresi değil; sertifika yalnızca IPv4 adresine alınabilir."};
  }
  if (ozelIP(ip)) return Neden{"İnternet adresi özel bir ağ adresi; sertifika alınamaz."};
  // Without a mapping the router's own address is not known to lead here.
  if (!elleYonlendirildi && d.UPnP != "acik") {
    return Neden{"Modem otomatik port açmıyor; 80 ya da 443 portunu elle bu bilgisayara yönlendirip ayarda belirtin."};
  }
  return ip;
}

}  // namespace talvik
