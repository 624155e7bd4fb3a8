#pragma once
// What went wrong in talking to a certificate authority, with a kind the flow decides on.
#include <string>
#include <utility>

#include "temel/Beklenen.h"

namespace talvik {

enum class AcmeHataTuru {
  Ag,          // the authority could not be reached, or did not answer in time
  Reddedildi,  // the authority answered with a problem document
  Sinama,      // the authority could not validate our address
  Bozuk,       // an answer we cannot use, or a local failure (keys, files)
};

struct AcmeHata {
  AcmeHataTuru tur = AcmeHataTuru::Bozuk;
  std::string mesaj;
};

inline AcmeHata acmeHata(AcmeHataTuru tur, std::string mesaj) { return AcmeHata{tur, std::move(mesaj)}; }

template <class T>
using AcmeSonuc = temel::Beklenen<T, AcmeHata>;

}  // namespace talvik
