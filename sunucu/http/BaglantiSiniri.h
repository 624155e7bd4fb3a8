#pragma once
// Caps on open connections, so that nobody can take every descriptor of the process: per sender
// (an IPv4 address, or the /64 of an IPv6 one, which one host or household gets whole), for
// senders that already hold many once the server fills up, and for this computer as a whole.
// The last few places are kept for this computer: the administrator must always reach the panel.
#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace talvik {

class BaglantiSiniri {
 public:
  // Holds one connection's place; gives it back when destroyed.
  class Bilet {
   public:
    Bilet(std::shared_ptr<BaglantiSiniri> sinir, std::string gonderen);
    Bilet(Bilet&&) = default;
    Bilet& operator=(Bilet&&) = default;
    ~Bilet();

   private:
    std::shared_ptr<BaglantiSiniri> sinir_;
    std::string gonderen_;
  };

  // `toplam`: connections of all senders together.
  explicit BaglantiSiniri(int toplam);

  // A place for a new connection from `ip`, or none when a cap is reached; a refusal is logged
  // at most once a minute.
  static std::optional<Bilet> al(const std::shared_ptr<BaglantiSiniri>& sinir, const boost::asio::ip::address& ip);

 private:
  enum class Ret { Yok, Gonderen, Kalabalik, Yerel, Toplam };
  Ret retNedeni(const std::string& gonderen, int gonderenin) const;
  void retiYaz(Ret neden, const std::string& gonderen, int acik);
  void birak(const std::string& gonderen);

  const int toplam_, yerelPayi_, yerelAyrilan_;
  std::mutex mu_;  // guards everything below
  std::map<std::string, int> gonderenler_;
  int acik_ = 0;
  std::chrono::steady_clock::time_point sonLog_{};
  bool logYazildi_ = false;
};

}  // namespace talvik
