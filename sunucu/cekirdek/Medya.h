#pragma once
// The media half of rooms: each member's peer connection and its handlers, forwarding what a
// member sends to the others, and bringing every member's connection in line with the room.
#include <boost/asio/any_io_executor.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cekirdek/AdayKuyrugu.h"
#include "cekirdek/CekirdekKilidi.h"
#include "cekirdek/Client.h"
#include "cekirdek/Room.h"
#include "cekirdek/SureDagilimi.h"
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
    // What the member will send, forwarded to the others; made before its voice arrives, so that
    // one round of offers brings the whole room in line with a join.
    std::shared_ptr<rtc::LocalStaticRtpTrack> ileten;
  };

  // The WebRTC engine over the port's one UDP socket; disIP (empty: none) is offered as a
  // server-reflexive candidate.
  static Sonuc<std::shared_ptr<rtc::Engine>> motorKur(const std::shared_ptr<rtc::UdpMux>& udpMux,
                                                       const std::string& disIP);

  // `mu` is the core's lock; delayed renegotiations run on `arkaPlan`.
  Medya(CekirdekKilidi& mu, std::shared_ptr<rtc::UdpMux> udpMux, std::shared_ptr<rtc::Engine> motor,
        boost::asio::any_io_executor arkaPlan, BaglantiKoptu koptu);

  // Joins after this use an engine that announces disIP. Takes the lock.
  Sonuc<void> motoruYenile(const std::string& disIP);

  // A new receive-only connection for c in room, with its handlers and c's forwarding track.
  // Nothing in it waits for the media thread.
  std::optional<Baglanti> baglantiAcLocked(const std::shared_ptr<Client>& c, const std::shared_ptr<Room>& room);
  // Offers every member of the room what the others send, now or (after failures) a little later:
  // one trip to the media thread for `once` (a member of the room, a joiner), whose first offer
  // so waits for nobody else's, then one for all the others whose tracks changed. A member with
  // an offer outstanding gets the changes in one offer after its answer.
  void signalRoomLocked(const std::shared_ptr<Room>& room, Client* once = nullptr);

  // Joins so far: from reading "join" to writing the joiner's first offer. Logged, and started
  // afresh, when the last member of the last occupied room leaves.
  void katilmaOzetiYazLocked();

  // The stack's new remote track of c's connection pc: fed into c's forwarding track. Takes the lock.
  void relay(const std::shared_ptr<Client>& c, const std::shared_ptr<rtc::PeerConnection>& pc,
             const std::shared_ptr<Room>& room, const std::shared_ptr<rtc::RemoteTrack>& track);
  // The session's answer and candidates. Take the lock.
  void cevap(Client& c, const std::string& sdp);
  void aday(Client& c, const std::string& adayJson);

 private:
  // One pass over the room's members; true when every member is in line or waits for its answer,
  // false when a stack operation failed.
  bool esitleLocked(Room& room, Client* once);
  // One trip to the media thread for all of `uyeler` that need one; false when any step failed.
  bool uyeleriEsitleLocked(const Room& room, const std::vector<Client*>& uyeler);

  CekirdekKilidi& mu_;
  const std::shared_ptr<rtc::UdpMux> udpMux_;  // the one UDP socket, shared by every engine
  std::shared_ptr<rtc::Engine> motor_;         // guarded by mu_; replaced when the public address changes
  const boost::asio::any_io_executor arkaPlan_;
  const BaglantiKoptu koptu_;
  SureDagilimi ilkTeklif_;  // guarded by mu_
};

}  // namespace talvik
