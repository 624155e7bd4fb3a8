#pragma once
// The media half of rooms: each member's peer connection and its handlers, forwarding what a
// member sends to the others, and bringing every member's connection in line with the room.
#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cekirdek/AdayKuyrugu.h"
#include "cekirdek/Client.h"
#include "cekirdek/Room.h"
#include "rtc/Engine.h"
#include "rtc/PeerConnection.h"
#include "rtc/RemoteTrack.h"
#include "rtc/UdpMux.h"
#include "temel/Hata.h"

namespace talvik {

class Medya {
 public:
  // A member's connection failed; `pc` is the connection that did (it may be an old one).
  using BaglantiKoptu =
      std::function<void(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc)>;
  struct Baglanti {
    std::shared_ptr<rtc::PeerConnection> pc;
    std::shared_ptr<AdayKuyrugu> adaylar;
  };

  // The WebRTC engine over the port's one UDP socket; disIP (empty: none) is offered as a
  // server-reflexive candidate.
  static Sonuc<std::shared_ptr<rtc::Engine>> motorKur(const std::shared_ptr<rtc::UdpMux>& udpMux,
                                                       const std::string& disIP);

  // `mu` is the core's lock; delayed renegotiations run on `arkaPlan`.
  Medya(std::mutex& mu, std::shared_ptr<rtc::UdpMux> udpMux, std::shared_ptr<rtc::Engine> motor,
        boost::asio::any_io_executor arkaPlan, BaglantiKoptu koptu);

  // Joins after this use an engine that announces disIP. Takes the lock.
  Sonuc<void> motoruYenile(const std::string& disIP);

  // A new receive-only connection for c in room, with its handlers.
  std::optional<Baglanti> baglantiAcLocked(const std::shared_ptr<Client>& c, const std::shared_ptr<Room>& room);
  // Offers every member of the room what the others send, now or (after failures) a little later.
  void odayiEsitleLocked(const std::shared_ptr<Room>& room);

  // The stack's new remote track of c's connection pc: forwarded to the room. Takes the lock.
  void relay(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
             const std::shared_ptr<Room>& room, const std::shared_ptr<rtc::RemoteTrack>& track);
  // The session's answer and candidates. Take the lock.
  void cevap(Client& c, const std::string& sdp);
  void aday(Client& c, const std::string& adayJson);

 private:
  // One pass over the room's members; true when every member is in line (one trip to the media
  // thread per member whose tracks changed), false when a stack operation failed.
  bool esitleLocked(Room& room);

  std::mutex& mu_;
  const std::shared_ptr<rtc::UdpMux> udpMux_;  // the one UDP socket, shared by every engine
  std::shared_ptr<rtc::Engine> motor_;         // guarded by mu_; replaced when the public address changes
  const boost::asio::any_io_executor arkaPlan_;
  const BaglantiKoptu koptu_;
};

}  // namespace talvik
