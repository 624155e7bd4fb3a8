#pragma once
// The tls-alpn-01 challenge for an IP address: the server name a validator sends (the address's
// reverse name) and the self-signed certificate it must get in answer.
#include <string>

#include "acme/AcmeHata.h"

namespace talvik {

struct SinamaSertifikasi {
  std::string sertifikaPem;
  std::string anahtarPem;
};

// "2.113.0.203.in-addr.arpa" for 203.0.113.2, the nibbles under "ip6.arpa" for IPv6; empty for
// a text that is no address.
std::string tersAd(const std::string& ip);

// Its only name is the address; a critical acmeIdentifier extension carries the SHA-256 digest
// of the key authorisation.
AcmeSonuc<SinamaSertifikasi> alpnSertifikasi(const std::string& ip, const std::string& anahtarYetkisi);

}  // namespace talvik
