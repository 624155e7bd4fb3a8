#pragma once
#include <optional>
#include <string>
#include <vector>

namespace talvik {

// The network status shown to users.
struct AgDurum {
  int Port = 0;
  std::optional<std::vector<std::string>> LAN;  // null until addresses are known
  std::string Public;
  std::string UPnP;
  std::string Detay;
  bool CGNAT = false;
  bool ElleAdr = false;
};

}  // namespace talvik
