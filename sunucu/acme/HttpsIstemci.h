#pragma once
// One HTTPS request to the certificate authority, whole within its deadline. The authority's
// certificate is checked against the system's roots and, if given, one extra root file.
#include <chrono>
#include <string>

#include "acme/AcmeHata.h"

namespace talvik {

struct HttpsIstek {
  std::string yontem = "GET";  // "GET", "HEAD" or "POST"
  std::string url;
  std::string govde;
  std::string icerikTuru;  // of the body
  std::string kabul;       // Accept
};

struct HttpsCevap {
  int durum = 0;
  std::string govde;
  std::string icerikTuru;
  std::string konum;       // Location
  std::string nonce;       // Replay-Nonce
  std::string tekrarSonra; // Retry-After
};

AcmeSonuc<HttpsCevap> httpsIste(const HttpsIstek& istek, const std::string& ekKokDosyasi,
                                std::chrono::steady_clock::duration sure);

}  // namespace talvik
