#pragma once
// The one record of the running service.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Ayar.h"
#include "Client.h"
#include "HttpSunucu.h"
#include "Mesaj.h"
#include "Room.h"
#include "Soket.h"
#include "Sonuc.h"
#include "ag/Ag.h"

namespace talvik {

inline constexpr int kOdaSiniri = 10;

class Server {
 public:
  std::mutex mu;  // guards every field below and the rooms' and sessions' membership fields
  std::string name;
  std::vector<std::shared_ptr<Room>> rooms;
  std::set<std::shared_ptr<Client>> clients;
  Soket udp;  // the one UDP socket of the port, kept for the media stack
  std::shared_ptr<Ag> ag;
  Ayar ayar;
  std::string ayarYolu;  // empty: saves write nothing
  std::vector<OdaAyar> kapaliOdalar;
  std::int64_t sira = 0;

  // The life of one WebSocket session, from greeting to clean-up.
  boost::asio::awaitable<void> handleWS(std::shared_ptr<WsBaglanti> ws);

  std::shared_ptr<Room> findRoom(std::string_view id) const;
  msg stateLocked() const;
  void broadcastLocked() const;
  Sonuc<void> kaydetLocked();

  // Membership. Both take mu themselves.
  void leave(const std::shared_ptr<Client>& c);
  void leaveIf(const std::shared_ptr<Client>& c, const std::string& reason);

  // Administration.
  void yonet(Client& c, const msg& m);
  yonetimView yonetimLocked() const;
  void yoneticilereGonderLocked() const;
  std::string benzersizIDLocked(const std::string& id) const;

 private:
  void mesajiIsle(const std::shared_ptr<Client>& c, const msg& m);
  void odaEkle(Client& c, const msg& m);
  void odaDuzenle(Client& c, const msg& m);
  void odaSil(Client& c, const msg& m);
  void cikar(Client& c, const msg& m);
  void sunucuAdi(Client& c, const msg& m);
  void otomatik(Client& c, const msg& m);
};

// {"type": "error", "text": text}
msg hataMesaji(std::string text);

struct Kurulum {
  std::shared_ptr<Server> server;
  std::shared_ptr<const Yonlendirici> yonlendirici;
};

// Builds the server from the loaded settings: rooms, the UDP socket of udpPort, the network state,
// and the routes. Runs before any other thread exists.
Sonuc<Kurulum> kur(const Ayar& ayar, int udpPort);

}  // namespace talvik
