#pragma once
// Caps on open connections, so that nobody can take every descriptor of the process: per sender
// (an IPv4 address, or the /64 of an IPv6 one, which one host or household gets whole), for
// senders that already hold many once the server fills up (counted for the IPv6 /56 and /48 that
// the sender is in as well: one guesser may hold a whole /48), and for this computer as a whole.
// The last few places are kept for this computer: the administrator must always reach the panel;
// a share before them for the LAN (private and link-local peers), so a flood from the internet
// cannot shut the household out.
// What is capped is what costs: a connection that only waits for its next request (a browser's
// idle keep-alive connection) gives its place up to a new one, and is closed for it.
#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace talvik {

class BaglantiSiniri {
 public:
  // Holds one connection's place; gives it back when destroyed.
  class Bilet {
   public:
    Bilet(std::shared_ptr<BaglantiSiniri> sinir, std::vector<std::string> anahtarlar);
    Bilet(Bilet&&) = default;
    Bilet& operator=(Bilet&&) = default;
    ~Bilet();

    // The connection waits for its peer's next request: a new connection may take its place,
    // and `kapat` (called from any thread) then closes it.
    void bosta(std::function<void()> kapat);
    // The wait is over; false when the place was given away meanwhile.
    bool mesgul();

   private:
    std::shared_ptr<BaglantiSiniri> sinir_;
    std::vector<std::string> anahtarlar_;  // the sender's, then its wider blocks'
    std::uint64_t bostaNo_ = 0;            // while idle
  };

  // `toplam`: connections of all senders together.
  explicit BaglantiSiniri(int toplam);

  // A place for a new connection from `ip`, or none when a cap is reached; a refusal is logged
  // at most once a minute.
  static std::optional<Bilet> al(const std::shared_ptr<BaglantiSiniri>& sinir, const boost::asio::ip::address& ip);

 private:
  enum class Ret { Yok, Gonderen, Kalabalik, Yerel, Toplam };
  // Where a connection comes from: the keys it is counted under (the sender's first).
  struct Kim {
    std::vector<std::string> anahtarlar;
    bool yerel = false;  // this computer
    bool lan = false;
  };
  static Kim kim(const boost::asio::ip::address& adres);
  Ret retNedeni(const Kim& kim) const;
  void retiYaz(Ret neden, const std::string& gonderen, int acik);
  void tutLocked(const std::vector<std::string>& anahtarlar);
  void birakLocked(const std::vector<std::string>& anahtarlar);
  // Gives a new connection from `gonderen`, refused for `neden`, the place of an idle one: the
  // sender's own longest idle, or when the server is full anybody's. Returns the idle one's
  // closing, to be called without the lock; none when that would not let the new one in.
  std::function<void()> yerAcLocked(const Kim& kim, Ret neden);
  int acikOlanLocked(const std::string& gonderen) const;

  const int toplam_, yerelPayi_, yerelAyrilan_, lanAyrilan_;
  std::mutex mu_;  // guards everything below
  std::map<std::string, int> gonderenler_;  // by sender and by block
  struct Bosta {
    std::vector<std::string> anahtarlar;
    std::function<void()> kapat;
  };
  std::map<std::uint64_t, Bosta> bostalar_;  // oldest first
  std::uint64_t sonBosta_ = 0;
  int acik_ = 0;
  std::chrono::steady_clock::time_point sonLog_{};
  bool logYazildi_ = false;
};

}  // namespace talvik
