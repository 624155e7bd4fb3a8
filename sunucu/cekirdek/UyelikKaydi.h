#pragma once
// A session's membership of a room. Its room, its peer connection and that connection's candidate
// queue come and go together: only the membership code (Uyelik) starts and ends one. The media
// code notes what was offered and answered, the session's mute is set, and everybody else reads.
// Guarded by the core's lock.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cekirdek/AdayKuyrugu.h"
#include "rtc/LocalStaticRtpTrack.h"
#include "rtc/PeerConnection.h"

namespace talvik {

struct Room;

class UyelikKaydi {
 public:
  using Izler = std::vector<std::shared_ptr<rtc::LocalStaticRtpTrack>>;
  using IzHaritasi = std::map<std::string, std::shared_ptr<rtc::LocalStaticRtpTrack>>;

  bool odada() const { return oda_ != nullptr; }
  const std::shared_ptr<Room>& oda() const { return oda_; }
  const std::shared_ptr<rtc::PeerConnection>& pc() const { return pc_; }
  // True while `pc` is this membership's connection: reports of an earlier one change nothing.
  bool baglantisiMi(const std::shared_ptr<rtc::PeerConnection>& pc) const { return pc && pc == pc_; }
  // The name, mute and join order of the latest join; kept after a leave.
  const std::string& ad() const { return ad_; }
  bool sessiz() const { return sessiz_; }
  std::int64_t sira() const { return sira_; }

  // False outside a room, where it changes nothing.
  bool sessizAyarla(bool sessiz);

  // The media code's bookkeeping.
  // The tracks the connection should send now (the room's `izler` but `kendi`), or none when it
  // needs no trip to the media thread: outside a room, already in line, or an offer outstanding
  // (its answer brings every change since in one offer).
  std::optional<Izler> esitlenecekIzler(const IzHaritasi& izler, const std::string& kendi) const;
  // What negotiating towards `izler` gave. For an offer (called once it is sent) the candidates
  // held back follow it; the first offer of the membership returns the time since its join.
  std::optional<std::chrono::steady_clock::duration> teklifGitti(Izler izler);
  void degismedi(Izler izler);
  void cevapBekleniyor() { bekliyor_ = true; }
  // The answer to the outstanding offer was applied.
  void cevaplandi() { bekliyor_ = false; }

 private:
  friend class Uyelik;
  friend struct UyelikKaydiDuzenegi;  // the tests' fixture

  struct Baslangic {
    std::shared_ptr<Room> oda;
    std::shared_ptr<rtc::PeerConnection> pc;
    std::shared_ptr<AdayKuyrugu> adaylar;
    std::string ad;
    bool sessiz = false;
    std::int64_t sira = 0;
    std::chrono::steady_clock::time_point istek;  // when the "join" was read
  };
  struct Biten {
    std::shared_ptr<Room> oda;
    std::shared_ptr<rtc::PeerConnection> pc;
  };
  // Only outside a room (a join leaves first).
  void baslat(Baslangic b);
  // Ends the membership unless it is in no room or `only` (when given) is not its connection.
  std::optional<Biten> bitir(const std::shared_ptr<rtc::PeerConnection>& only);

  std::shared_ptr<Room> oda_;
  std::shared_ptr<rtc::PeerConnection> pc_;
  std::shared_ptr<AdayKuyrugu> adaylar_;  // pc_'s candidates until its first offer is out
  // The tracks pc_ was last brought in line with; none before its first offer.
  std::optional<Izler> gonderilen_;
  bool bekliyor_ = false;  // an offer of pc_ is outstanding
  std::chrono::steady_clock::time_point istek_;
  std::string ad_;
  bool sessiz_ = false;
  std::int64_t sira_ = 0;
};

}  // namespace talvik
