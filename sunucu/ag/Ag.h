#pragma once
// The network state behind the status that "hello" and "ag" carry: one check combines the
// computer's addresses, the router's port mapping, STUN and the manual address.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "ag/AgDurum.h"
#include "temel/Hata.h"
#include "ag/Baglam.h"
#include "ag/RouterClient.h"

namespace talvik {

// The public STUN server that every check asks.
inline constexpr const char* kStunSunucusu = "stun.l.google.com:19302";

class Ag {
 public:
  Ag(int port, std::string elleAdr, bool upnpKapa, std::string stunSrv);

  int port() const { return port_; }
  const std::string& elleAdr() const { return elleAdr_; }  // the manual public address; empty: none
  bool upnpKapali() const { return upnpKapa_; }
  const std::string& stunSrv() const { return stunSrv_; }

  // One check under b; stores the result as the status. No lock is held during network traffic.
  AgDurum Kontrol(const Baglam& b);
  // A copy of the latest status.
  AgDurum Durum();
  // Maps the port for TCP and UDP on the router (found first when none is cached) and returns its
  // external address.
  Sonuc<std::string> portAc(const Baglam& b);
  // A router found elsewhere (closing the port without starting the server): the mappings use it.
  void modemiKullan(std::shared_ptr<routerClient> router, std::string yerelIP);
  // The cached router; nullptr: none.
  std::shared_ptr<routerClient> modem() const;
  // The computer's addresses changed: the router may be another, or know us by an address we no
  // longer have. The next check searches for it again.
  void modemiUnut();
  // Maps external TCP port `dis` to the port on the cached router (a certificate authority
  // validates on a port of its own); removed with the others.
  Sonuc<void> disTcpPortuAc(const Baglam& b, std::uint16_t dis);
  // Removes the mappings from the cached router, within 3 seconds; nothing without a router.
  void PortKapat();

 private:
  mutable std::mutex mu_;  // guards router_, yerelIP_, durum_ and ekDisPortlar_; never held with the core's lock
  const int port_;
  const std::string elleAdr_;
  const bool upnpKapa_;
  const std::string stunSrv_;
  std::shared_ptr<routerClient> router_;  // cached until a mapping fails
  std::string yerelIP_;                   // this computer's address toward router_
  AgDurum durum_;
  std::set<std::uint16_t> ekDisPortlar_;  // mapped by disTcpPortuAc
};

std::shared_ptr<Ag> yeniAg(int port, std::string elleAdr, bool upnp);

// One mapping of port to yerel for proto ("TCP" or "UDP"): a one-hour lease, or one without
// time limit when the router refuses that.
Sonuc<void> portEsle(const Baglam& b, routerClient& r, std::uint16_t port, const std::string& proto,
                     const std::string& yerel);

// Behind carrier-grade NAT or a second router: the router's own address is private or shared,
// or the internet sees another one. Needs the router's address.
bool cgnatMi(const std::string& routerAdr, const std::string& stunAdr);

// What the admin should know about a manual public address that the media engine cannot use (an
// IPv6 address); nothing for any other.
std::optional<std::string> elleAdresUyarisi(const std::string& elleAdr);

// What the user should know and do, in plain words.
std::string durumYazisi(const AgDurum& d);

// Logs the status when its code, public address or CGNAT flag differ from the last logged one.
void agLog(const AgDurum& d, std::string& sonAgLog);

}  // namespace talvik
