#pragma once
// The one record of the running service.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ayar/Ayar.h"
#include "Client.h"
#include "http/HttpSunucu.h"
#include "Mesaj.h"
#include "Room.h"
#include "http/Soket.h"
#include "temel/Hata.h"
#include "ag/Ag.h"
#include "rtc/Engine.h"
#include "rtc/RemoteTrack.h"
#include "rtc/UdpMux.h"

namespace talvik {

inline constexpr int kOdaSiniri = 10;

class Server {
 public:
  std::mutex mu;  // guards every field below and the rooms' and sessions' membership fields
  std::string name;
  std::vector<std::shared_ptr<Room>> rooms;
  std::set<std::shared_ptr<Client>> clients;
  std::shared_ptr<rtc::Engine> api;    // replaced when the public address changes
  std::shared_ptr<rtc::UdpMux> udpMux;  // the one UDP socket of the port, shared by every engine
  std::shared_ptr<Ag> ag;
  Ayar ayar;
  std::string ayarYolu;  // empty: saves write nothing
  std::vector<OdaAyar> kapaliOdalar;
  std::int64_t sira = 0;
  std::string sertifikaParmakIzi;  // of the HTTPS certificate; set before serving, never changed

  // The life of one WebSocket session, from greeting to clean-up.
  boost::asio::awaitable<void> handleWS(std::shared_ptr<WsBaglanti> ws);

  std::shared_ptr<Room> findRoom(std::string_view id) const;
  msg stateLocked() const;
  void broadcastLocked() const;
  Sonuc<void> kaydetLocked();

  // The WebRTC engine over udpMux; disIP (empty: none) is offered as a server-reflexive candidate.
  Sonuc<std::shared_ptr<rtc::Engine>> yeniAPI(const std::string& disIP) const;

  // The network monitor: checks the network now and then every `aralik`, forever.
  [[noreturn]] void agDongusu(std::chrono::seconds aralik);

  // Membership. These take mu themselves.
  void join(const std::shared_ptr<Client>& c, const msg& m);
  void leave(const std::shared_ptr<Client>& c);
  // Leaves only while c's peer connection is `only` (when given): a stale report changes nothing.
  void leaveIf(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& only,
               const std::string& reason);

  // Media: forwarding and renegotiation.
  void relay(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
             const std::shared_ptr<Room>& room, const std::shared_ptr<rtc::RemoteTrack>& track);
  void signalRoomLocked(const std::shared_ptr<Room>& room);
  // One pass over the room's members; true when every member is in line (one trip to the media
  // thread per member whose tracks changed), false when a stack operation failed.
  bool trySignal(Room& room);

  // Administration.
  void yonet(Client& c, const msg& m);
  yonetimView yonetimLocked() const;
  void yoneticilereGonderLocked() const;
  std::string benzersizIDLocked(const std::string& id) const;

 private:
  void mesajiIsle(const std::shared_ptr<Client>& c, const msg& m);
  void baglantiKur(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
                   const std::shared_ptr<Room>& room, const std::shared_ptr<AdayKuyrugu>& adaylar);
  void cevap(Client& c, const msg& m);
  void aday(Client& c, const msg& m);

  void bellekIadesiPlanla();

  std::atomic<bool> iadePlanli_{false};
  // Runs delayed renegotiations and memory returns, off the control threads.
  boost::asio::thread_pool arkaPlan_{1};
  // Made with the server, so that the timer machinery's descriptors exist from the start.
  boost::asio::steady_timer iadeSaati_{arkaPlan_};
  // Saves, then sends the room list to all and the view to administrators.
  Sonuc<void> odalarDegistiLocked();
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
