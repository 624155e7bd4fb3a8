#include "cekirdek/YoneticiMi.h"

#include <string>

#include "temel/MasaustuSayfasi.h"

namespace talvik {
namespace {

// A browser writes an Origin in one form only: scheme and host in lower case, the port left out
// when it is the scheme's own, no path. Any other page of this computer (another local web
// application on another port) is not this server's.
bool bizimSayfamiz(std::string_view origin, int port) {
  // The desktop clients: the Linux one's own scheme, the Windows one's http host.
  for (const std::string_view sema : {linuxSayfaSemasi, windowsSayfaSemasi}) {
    if (origin == std::string(sema) + "://" + std::string(masaustuSayfaHostu)) return true;
  }
  for (const std::string_view sema : {"http", "https"}) {
    const bool varsayilan = (sema == "http" && port == 80) || (sema == "https" && port == 443);
    const std::string son = varsayilan ? "" : ":" + std::to_string(port);
    for (const std::string_view host : {"localhost", "127.0.0.1", "[::1]"}) {
      if (origin == std::string(sema) + "://" + std::string(host) + son) return true;
    }
  }
  return false;
}

}  // namespace

bool yoneticiMi(const UzakAdres& uzak, std::optional<std::string_view> origin, int port) {
  if (!uzak.geriDonusMu()) return false;
  if (!origin || origin->empty()) return true;
  return bizimSayfamiz(*origin, port);
}

}  // namespace talvik
