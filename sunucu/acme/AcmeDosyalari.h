#pragma once
// What the trusted certificate keeps beside the settings file, owner-only: the account key, and
// the certificate with its chain and key.
#include <optional>
#include <string>

#include "acme/AcmeHata.h"
#include "acme/EcAnahtari.h"
#include "acme/SertifikaZinciri.h"

namespace talvik {

inline constexpr const char* kAcmeHesapDosyasi = "talvik-acme-hesap.pem";
inline constexpr const char* kAcmeZincirDosyasi = "talvik-acme-sertifika.pem";
inline constexpr const char* kAcmeAnahtarDosyasi = "talvik-acme-anahtar.pem";

class AcmeDosyalari {
 public:
  // `klasor`: the settings file's folder ("" for the working folder).
  explicit AcmeDosyalari(std::string klasor) : klasor_(std::move(klasor)) {}

  // The stored account key, or a new one stored first.
  AcmeSonuc<EcAnahtari> hesapAnahtari() const;
  // The stored certificate when both files are there and belong together.
  std::optional<SertifikaZinciri> sertifika() const;
  AcmeSonuc<void> sertifikaYaz(const SertifikaZinciri& z) const;

 private:
  std::string yol(const char* ad) const;
  const std::string klasor_;
};

}  // namespace talvik
