#include "acme/Sinamalar.h"

namespace talvik {

void Sinamalar::koy(std::string token, std::string anahtarYetkisi) {
  std::lock_guard kilit(mu_);
  bekleyen_[std::move(token)] = std::move(anahtarYetkisi);
}

void Sinamalar::kaldir(const std::string& token) {
  std::lock_guard kilit(mu_);
  bekleyen_.erase(token);
}

std::optional<std::string> Sinamalar::bul(std::string_view token) const {
  std::lock_guard kilit(mu_);
  const auto it = bekleyen_.find(token);
  if (it == bekleyen_.end()) return std::nullopt;
  return it->second;
}

}  // namespace talvik
