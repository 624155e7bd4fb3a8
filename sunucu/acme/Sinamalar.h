#pragma once
// The http-01 challenges being validated: token to key authorisation. Read from the HTTP
// connections' threads while the order's thread adds and removes.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace talvik {

class Sinamalar {
 public:
  void koy(std::string token, std::string anahtarYetkisi);
  void kaldir(const std::string& token);
  std::optional<std::string> bul(std::string_view token) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string, std::less<>> bekleyen_;
};

}  // namespace talvik
