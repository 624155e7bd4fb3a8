#pragma once
// What the trusted certificate keeps beside the settings file, owner-only: the account key, the
// certificate with its chain and key, and when certificates were issued for which address (the
// authority's weekly limit holds across restarts).
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "acme/AcmeHata.h"
#include "acme/EcAnahtari.h"
#include "acme/SertifikaZinciri.h"

namespace talvik {

inline constexpr const char* kAcmeHesapDosyasi = "talvik-acme-hesap.pem";
inline constexpr const char* kAcmeZincirDosyasi = "talvik-acme-sertifika.pem";
inline constexpr const char* kAcmeAnahtarDosyasi = "talvik-acme-anahtar.pem";
inline constexpr const char* kAcmeVerilenDosyasi = "talvik-acme-verilen.json";

// Issue times, oldest first, per address.
using VerilenSertifikalar = std::map<std::string, std::deque<std::chrono::system_clock::time_point>>;

class AcmeDosyalari {
 public:
  // `klasor`: the settings file's folder ("" for the working folder).
  explicit AcmeDosyalari(std::string klasor) : klasor_(std::move(klasor)) {}

  // The stored account key, or a new one stored first.
  AcmeSonuc<EcAnahtari> hesapAnahtari() const;
  // The stored certificate when both files are there and belong together.
  std::optional<SertifikaZinciri> sertifika() const;
  AcmeSonuc<void> sertifikaYaz(const SertifikaZinciri& z) const;
  // A missing or damaged file reads as none issued (a damaged one is logged).
  VerilenSertifikalar verilenler() const;
  AcmeSonuc<void> verilenlerYaz(const VerilenSertifikalar& v) const;

 private:
  std::string yol(const char* ad) const;
  const std::string klasor_;
};

}  // namespace talvik
