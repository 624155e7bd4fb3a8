#pragma once
// The address a trusted certificate is ordered for: the public IPv4 address that leads to this
// computer, as the network check knows it.
#include <string>

#include "ag/AgDurum.h"
#include "temel/Beklenen.h"

namespace talvik {

struct AdresYok {
  std::string neden;  // one plain Turkish line
};

// The address, or why there is none. `elleYonlendirildi`: the host has forwarded external TCP 80
// or 443 by hand, so no router mapping is needed.
temel::Beklenen<std::string, AdresYok> sertifikaAdresi(const AgDurum& d, bool elleYonlendirildi);

}  // namespace talvik
