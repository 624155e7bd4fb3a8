#pragma once
// The challenges being validated: http-01 tokens with their key authorisations, and tls-alpn-01
// certificates by the server name the validator sends. Read from the HTTP connections' threads
// while the order's thread adds and removes.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "acme/AlpnSinamasi.h"

namespace talvik {

class Sinamalar {
 public:
  void koy(std::string token, std::string anahtarYetkisi);
  void kaldir(const std::string& token);
  std::optional<std::string> bul(std::string_view token) const;

  void alpnKoy(std::string sunucuAdi, SinamaSertifikasi s);
  void alpnKaldir(const std::string& sunucuAdi);
  // Server names are matched without regard to case or a final dot.
  std::optional<SinamaSertifikasi> alpnBul(std::string_view sunucuAdi) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string, std::less<>> bekleyen_;
  std::map<std::string, SinamaSertifikasi, std::less<>> alpn_;
};

}  // namespace talvik
