#pragma once
// Wrong room passwords counted where they come from, not per session: a guesser opens as many
// sessions as it likes. Each guess is counted for its sender (UzakAdres::gonderenAnahtari), for
// the wider blocks of addresses the sender is in (a guesser may hold a whole IPv6 /48) and for the room, so
// that forgetting quiet senders when the table is full gives no guesses back. The first few
// guesses of a counter are typing mistakes; after them the joins it counts take turns, further
// and further apart. Joins still waiting for their turn count as guesses already, so parallel
// sessions gain nothing; a turn given up before it came (the session ended) was no guess and
// keeps nobody waiting.
//
// Once a join from a sender has been let in, that room and password are known to it: its further
// joins with them are no guesses and take no turn, and joins already waiting with them go at once
// (a household behind one address pays nothing for one member's typos). Whether a join is right
// is only ever found out when its turn has come, so no waiting time tells right from wrong.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/UzakAdres.h"

namespace talvik {

// Free guesses of one sender before turns begin; to this many they are a second apart, then the
// gap doubles up to kSifreEnUzunAra: one sender then tries at most 225 passwords an hour.
inline constexpr int kSifreSerbest = 3;
inline constexpr int kSifreSaniyelik = 10;
inline constexpr auto kSifreEnUzunAra = std::chrono::seconds(16);
// A wider counter is worth this many senders: that many times the free guesses, gaps that many
// times shorter. An IPv6 /56 is one household's (a few /64s), a /48 one site's; an IPv4 /24 is
// neighbours that share nothing but the provider, so it is only a budget they rarely meet. A room
// takes at most 16 × 225 = 3,600 guesses an hour from everybody together.
inline constexpr int kSifreOlcegi56 = 4;
inline constexpr int kSifreOlcegi48 = 16;
inline constexpr int kSifreOlcegi24 = 16;
inline constexpr int kSifreOdaOlcegi = 16;
// A counter without a wrong guess for this long starts afresh; right joins do not count.
inline constexpr auto kSifreUnutma = std::chrono::minutes(15);
// Senders, and blocks, remembered at once; beyond it the quietest is forgotten.
inline constexpr std::size_t kSifreGonderenSiniri = 4096;

class SifreDenemeleri {
 public:
  using Saat = std::chrono::steady_clock;

  // Whom a guess is counted for: the sender and the wider blocks it is in, each with its scale.
  struct Kimlik {
    Kimlik(std::string g, std::vector<std::pair<std::string, int>> b = {}) : gonderen(std::move(g)), bloklar(std::move(b)) {}
    std::string gonderen;
    std::vector<std::pair<std::string, int>> bloklar;
  };
  // The counters of a session's remote address.
  static Kimlik kimlik(const UzakAdres& uzak);

  // One join's turn. Until kullan() it is only waited for; dropped unused, it is given back.
  class Sira {
   public:
    Sira() = default;
    Sira(SifreDenemeleri* d, std::uint64_t no, Saat::duration bekleme) : d_(d), no_(no), bekleme_(bekleme) {}
    Sira(Sira&& o) noexcept : d_(std::exchange(o.d_, nullptr)), no_(o.no_), bekleme_(o.bekleme_) {}
    Sira& operator=(Sira&&) = delete;
    ~Sira() {
      if (d_) d_->birak(no_, false);
    }
    Saat::duration bekleme() const { return bekleme_; }
    // The turn has come and the join is being checked: it counts as a guess from now on.
    void kullan() {
      if (d_) std::exchange(d_, nullptr)->birak(no_, true);
    }

   private:
    SifreDenemeleri* d_ = nullptr;
    std::uint64_t no_ = 0;
    Saat::duration bekleme_{};
  };

  // A join to room `oda` with `sifre` from `kim` is about to be checked: its turn, taken at once,
  // and how long it waits for it. `erken` is called (on the thread that calls dogru(), outside
  // this object's lock) when the turn need not be waited for any longer.
  Sira siraAl(const Kimlik& kim, const std::string& oda, const std::string& sifre,
              Saat::time_point simdi = Saat::now(), std::function<void()> erken = {});
  // The check failed (the room's password may have changed since it was known). Logged once a
  // minute per sender, with the count since the last line.
  void yanlis(const Kimlik& kim, const std::string& oda, Saat::time_point simdi = Saat::now());
  // The check passed: `sifre` opens `oda` for this sender from now on.
  void dogru(const std::string& gonderen, const std::string& oda, const std::string& sifre);

 private:
  // Guesses counted for one sender, block or room.
  struct Sayac {
    int olcek = 1;
    int yanlis = 0;
    Saat::time_point son;      // the last wrong guess (or when first seen)
    Saat::time_point sonSira;  // the latest turn that was used
    std::map<std::uint64_t, Saat::time_point> bekleyenler;  // turns taken and not yet come
  };
  struct Gonderen {
    Sayac sayac;
    std::map<std::string, std::string> bilinen;  // room → the password it was let in with
    int logsuz = 0;  // wrong guesses since the last log line
    std::optional<Saat::time_point> sonLog;
  };
  // A turn that waits: where it is counted, and what it would open.
  struct Bekleyen {
    std::vector<std::string> bloklar;
    std::string gonderen, oda, sifre;
    std::function<void()> erken;
  };
  template <class Tablo>
  static typename Tablo::mapped_type* bulLocked(Tablo& tablo, const std::string& anahtar, Saat::time_point simdi,
                                                bool ekle, std::size_t sinir);
  static Saat::duration ara(int deneme, int olcek);
  // Every counter of a guess, the sender's first (when the tables have room for it).
  struct Sayaclar {
    Gonderen* gonderen = nullptr;
    std::vector<Sayac*> hepsi;
  };
  Sayaclar sayaclarLocked(const Kimlik& kim, const std::string& oda, Saat::time_point simdi);
  void birak(std::uint64_t no, bool kullanildi);
  // Takes the waiting turn `no` out of its counters (not out of bekleyenler_).
  void cikarLocked(std::uint64_t no, const Bekleyen& b, bool kullanildi);

  std::mutex mu_;  // a leaf: nothing else is taken under it but the log's lock
  std::map<std::string, Gonderen> gonderenler_;
  std::map<std::string, Sayac> bloklar_;
  std::map<std::string, Sayac> odalar_;  // only rooms with a password get here, and they are few
  std::map<std::uint64_t, Bekleyen> bekleyenler_;
  std::uint64_t sonNo_ = 0;
};

}  // namespace talvik
