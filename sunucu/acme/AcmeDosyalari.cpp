#include "acme/AcmeDosyalari.h"

#include <filesystem>

#include "gunluk/Log.h"
#include "platform/DosyaYaz.h"

namespace talvik {

std::string AcmeDosyalari::yol(const char* ad) const {
  return (std::filesystem::path(klasor_) / ad).string();
}

AcmeSonuc<EcAnahtari> AcmeDosyalari::hesapAnahtari() const {
  const std::string y = yol(kAcmeHesapDosyasi);
  if (auto pem = dosyaOku(y)) {
    if (auto a = EcAnahtari::pemden(*pem)) return a;
    // A damaged key is kept aside, never overwritten: the account may still be wanted.
    (void)dosyaTasi(y, y + ".bozuk");
    logYaz("%s okunamadı, %s.bozuk adıyla kenara alındı", y.c_str(), y.c_str());
  }
  auto a = EcAnahtari::uret();
  if (!a) return a;
  if (auto s = dosyaYerineYaz(y, a->pem(), DosyaIzni::SadeceSahip); !s) {
    return acmeHata(AcmeHataTuru::Bozuk, y + " yazılamadı: " + s.hata().mesaj);
  }
  return a;
}

std::optional<SertifikaZinciri> AcmeDosyalari::sertifika() const {
  auto zincir = dosyaOku(yol(kAcmeZincirDosyasi));
  auto anahtar = dosyaOku(yol(kAcmeAnahtarDosyasi));
  if (!zincir || !anahtar) return std::nullopt;
  auto z = zinciriOku(std::move(*zincir), std::move(*anahtar));
  if (!z) {
    logYaz("Kayıtlı güvenilir sertifika kullanılamıyor: %s", z.hata().mesaj.c_str());
    return std::nullopt;
  }
  return std::move(*z);
}

AcmeSonuc<void> AcmeDosyalari::sertifikaYaz(const SertifikaZinciri& z) const {
  // The key first: a chain never stands beside a key that is not its own for long.
  for (const auto& [ad, icerik] : {std::pair{kAcmeAnahtarDosyasi, &z.anahtarPem}, {kAcmeZincirDosyasi, &z.zincirPem}}) {
    if (auto s = dosyaYerineYaz(yol(ad), *icerik, DosyaIzni::SadeceSahip); !s) {
      return acmeHata(AcmeHataTuru::Bozuk, std::string(ad) + " yazılamadı: " + s.hata().mesaj);
    }
  }
  return {};
}

}  // namespace talvik
