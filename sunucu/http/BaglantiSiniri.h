#pragma once
// Caps on open connections, per remote address and in total, so that one host cannot take every
// descriptor of the process. Connections from this computer are counted but never refused: the
// administrator must always reach the panel.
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
    Bilet(std::shared_ptr<BaglantiSiniri> sinir, std::string adres);
    Bilet(Bilet&&) = default;
    Bilet& operator=(Bilet&&) = default;
    ~Bilet();

   private:
    std::shared_ptr<BaglantiSiniri> sinir_;
    std::string adres_;
  };

  BaglantiSiniri(int adresBasina, int toplam) : adresBasina_(adresBasina), toplam_(toplam) {}

  // A place for a new connection from `adres` (an IP address as text), or none when a cap is
  // reached; a refusal is logged at most once a minute.
  static std::optional<Bilet> al(const std::shared_ptr<BaglantiSiniri>& sinir, const std::string& adres,
                                 bool yerel);

 private:
  void birak(const std::string& adres);

  const int adresBasina_, toplam_;
  std::mutex mu_;  // guards everything below
  std::map<std::string, int> adresler_;
  int acik_ = 0;
  std::chrono::steady_clock::time_point sonLog_{};
  bool logYazildi_ = false;
};

}  // namespace talvik
