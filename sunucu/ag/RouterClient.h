#pragma once
// One connection service of a home router, spoken to over UPnP: the three actions the program
// needs. The one interface of the program: discovery, the removal mode and the tests plug in here.
#include <cstdint>
#include <memory>
#include <string>

#include "temel/Hata.h"
#include "ag/Baglam.h"

namespace talvik {

class routerClient {
 public:
  virtual ~routerClient() = default;
  virtual Sonuc<void> AddPortMappingCtx(const Baglam& b, const std::string& NewRemoteHost, std::uint16_t NewExternalPort,
                                        const std::string& NewProtocol, std::uint16_t NewInternalPort,
                                        const std::string& NewInternalClient, bool NewEnabled,
                                        const std::string& NewPortMappingDescription,
                                        std::uint32_t NewLeaseDuration) = 0;
  virtual Sonuc<void> DeletePortMappingCtx(const Baglam& b, const std::string& NewRemoteHost,
                                           std::uint16_t NewExternalPort, const std::string& NewProtocol) = 0;
  virtual Sonuc<std::string> GetExternalIPAddressCtx(const Baglam& b) = 0;
};

// The absence of a router; callers test the kind HataTuru::ModemYok, never the text.
Hata errModemYok();

struct BulunanModem {
  std::shared_ptr<routerClient> router;
  std::string yerelIP;  // this computer's address as the router sees it
};

// Searches the network for the connection services, preferring WANIPConnection:2, then :1, then
// WANPPPConnection:1, and takes the first one this computer has a route to.
Sonuc<BulunanModem> modemBul(const Baglam& b);

}  // namespace talvik
