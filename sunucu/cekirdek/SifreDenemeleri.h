#pragma once
// Wrong room passwords counted where they come from (gondereninAnahtari), not per session: a
// guesser opens as many sessions as it likes. The first few are typing mistakes; after them the
// joins to rooms with a password from that sender take turns, further and further apart. Joins
// still waiting for their answer count as guesses already, so parallel sessions gain nothing.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace talvik {

// Free guesses before turns begin; to this many they are a second apart, then the gap doubles
// up to kSifreEnUzunAra: one sender then tries at most 225 passwords an hour.
inline constexpr int kSifreSerbest = 3;
inline constexpr int kSifreSaniyelik = 10;
inline constexpr auto kSifreEnUzunAra = std::chrono::seconds(16);
// A sender without a guess for this long starts afresh.
inline constexpr auto kSifreUnutma = std::chrono::minutes(15);
// Senders remembered at once; beyond it the quietest is forgotten.
inline constexpr std::size_t kSifreGonderenSiniri = 4096;

class SifreDenemeleri {
 public:
  using Saat = std::chrono::steady_clock;

  // One join's turn: held until the join has been handled.
  class Sira {
   public:
    Sira() = default;
    Sira(SifreDenemeleri* d, std::string gonderen, Saat::duration bekleme)
        : d_(d), gonderen_(std::move(gonderen)), bekleme_(bekleme) {}
    Sira(Sira&& o) noexcept : d_(std::exchange(o.d_, nullptr)), gonderen_(std::move(o.gonderen_)), bekleme_(o.bekleme_) {}
    Sira& operator=(Sira&&) = delete;
    ~Sira() {
      if (d_) d_->birak(gonderen_);
    }
    Saat::duration bekleme() const { return bekleme_; }

   private:
    SifreDenemeleri* d_ = nullptr;
    std::string gonderen_;
    Saat::duration bekleme_{};
  };

  // A join to a room with a password from `gonderen` is about to be checked: its turn, taken at
  // once, and how long it waits for it.
  Sira siraAl(const std::string& gonderen, Saat::time_point simdi = Saat::now());
  // The check failed. Logged once a minute per sender, with the count since the last line.
  void yanlis(const std::string& gonderen, Saat::time_point simdi = Saat::now());

 private:
  struct Gonderen {
    int yanlis = 0;
    int bekleyen = 0;  // turns taken and not yet handled
    Saat::time_point son;
    Saat::time_point sonSira;
    int logsuz = 0;  // wrong guesses since the last log line
    std::optional<Saat::time_point> sonLog;
  };
  static Saat::duration ara(int deneme);
  Gonderen* bulLocked(const std::string& gonderen, Saat::time_point simdi, bool ekle);
  void birak(const std::string& gonderen);

  std::mutex mu_;  // a leaf: nothing else is taken under it but the log's lock
  std::map<std::string, Gonderen> gonderenler_;
};

}  // namespace talvik
