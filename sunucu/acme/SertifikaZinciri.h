#pragma once
// An issued certificate as the authority sends it (the leaf first, then the chain) with its key,
// and what the flow needs to know of the leaf.
#include <chrono>
#include <string>

#include "acme/AcmeHata.h"

namespace talvik {

struct SertifikaZinciri {
  std::string zincirPem;
  std::string anahtarPem;
  std::string ip;  // the address the leaf names
  std::chrono::system_clock::time_point baslangic;
  std::chrono::system_clock::time_point bitis;
  std::string seriNo;  // hex

  // Two thirds into the lifetime, as clients renew short-lived certificates.
  std::chrono::system_clock::time_point yenilemeZamani() const { return baslangic + (bitis - baslangic) * 2 / 3; }
};

// Reads the leaf of `zincirPem`; the key must belong to it and the leaf must name one IP address.
AcmeSonuc<SertifikaZinciri> zinciriOku(std::string zincirPem, std::string anahtarPem);

}  // namespace talvik
