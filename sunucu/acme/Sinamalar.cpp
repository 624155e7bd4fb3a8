/*
 * Keeps two tables behind one mutex: key authorisations by token, and challenge certificates by
 * server name. Lookups hand out copies, so a result stays usable after another thread removes its
 * entry.
 */
#include "acme/Sinamalar.h"

#include <algorithm>
#include <cctype>

namespace talvik {
namespace {

// Storing, removing and finding certificates all build their key here, so they agree:
// "Example.COM." gives "example.com". Only one final dot is dropped.
std::string adBicimi(std::string_view ad) {
  if (ad.ends_with('.')) ad.remove_suffix(1);
  std::string s(ad);
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

void Sinamalar::koy(std::string token, std::string anahtarYetkisi) {
  std::lock_guard kilit(mu_);
  // A second call with the same token replaces the earlier authorisation.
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

void Sinamalar::alpnKoy(std::string sunucuAdi, SinamaSertifikasi s) {
  std::lock_guard kilit(mu_);
  alpn_[adBicimi(sunucuAdi)] = std::move(s);
}

void Sinamalar::alpnKaldir(const std::string& sunucuAdi) {
  std::lock_guard kilit(mu_);
  alpn_.erase(adBicimi(sunucuAdi));
}

std::optional<SinamaSertifikasi> Sinamalar::alpnBul(std::string_view sunucuAdi) const {
  const std::string ad = adBicimi(sunucuAdi);
  std::lock_guard kilit(mu_);
  const auto it = alpn_.find(ad);
  if (it == alpn_.end()) return std::nullopt;
  return it->second;
}

}  // namespace talvik
