/*
 * Keeps the account key, the certificate and the issue times in files of one folder. The object
 * holds nothing but the folder's path, so each call goes to the disk. A certificate or issue list
 * that cannot be read counts as not there, while an unreadable account key is replaced by a new
 * one. Failed writes come back as errors of kind Bozuk.
 */
#include "acme/AcmeDosyalari.h"

#include <algorithm>
#include <filesystem>

#include "gunluk/Log.h"
#include "json/JsonOkuyucu.h"
#include "json/JsonYazici.h"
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
  // Stored before it is handed out: an account opened with an unsaved key could not be used again
  // after a restart.
  if (auto s = dosyaYerineYaz(y, a->pem(), DosyaIzni::SadeceSahip); !s) {
    return acmeHata(AcmeHataTuru::Bozuk, y + " yazılamadı: " + s.hata().mesaj);
  }
  return a;
}

std::optional<SertifikaZinciri> AcmeDosyalari::sertifika() const {
  auto zincir = dosyaOku(yol(kAcmeZincirDosyasi));
  auto anahtar = dosyaOku(yol(kAcmeAnahtarDosyasi));
  // One missing file is treated as no certificate and is not logged; only a pair that zinciriOku
  // refuses is.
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
    // If the key cannot be written, the loop ends here and the old chain file stays untouched.
    if (auto s = dosyaYerineYaz(yol(ad), *icerik, DosyaIzni::SadeceSahip); !s) {
      return acmeHata(AcmeHataTuru::Bozuk, std::string(ad) + " yazılamadı: " + s.hata().mesaj);
    }
  }
  return {};
}

// {"203.0.113.2": [1766000000, ...]}: seconds since 1970.
VerilenSertifikalar AcmeDosyalari::verilenler() const {
  VerilenSertifikalar v;
  const std::string y = yol(kAcmeVerilenDosyasi);
  const auto metin = dosyaOku(y);
  if (!metin) return v;
  const auto j = jsonTekDeger(*metin);
  if (!j || !j->is_object()) {
    logYaz("%s okunamadı; haftalık sertifika sayısı sıfırdan başlıyor", y.c_str());
    return v;
  }
  for (const auto& oge : j->items()) {
    // A wrong entry is skipped by itself, so the other addresses keep their counts.
    if (!oge.value().is_array()) continue;
    auto& liste = v[oge.key()];
    for (const auto& z : oge.value()) {
      if (z.is_number_integer()) liste.emplace_back(std::chrono::seconds(z.get<std::int64_t>()));
    }
    // The type promises oldest first, and the file's order is not relied on for that.
    std::ranges::sort(liste);
  }
  return v;
}

AcmeSonuc<void> AcmeDosyalari::verilenlerYaz(const VerilenSertifikalar& v) const {
  JsonYazici y;
  y.nesneBasla();
  for (const auto& [ip, zamanlar] : v) {
    // Addresses with no times left are dropped from the file.
    if (zamanlar.empty()) continue;
    y.anahtar(ip).diziBasla();
    for (const auto z : zamanlar) {
      // Fractions of a second are cut off: 1766000000.7 is stored as 1766000000.
      y.sayi(std::chrono::duration_cast<std::chrono::seconds>(z.time_since_epoch()).count());
    }
    y.diziBitir();
  }
  y.nesneBitir();
  if (auto s = dosyaYerineYaz(yol(kAcmeVerilenDosyasi), std::move(y).al(), DosyaIzni::SadeceSahip); !s) {
    return acmeHata(AcmeHataTuru::Bozuk, std::string(kAcmeVerilenDosyasi) + " yazılamadı: " + s.hata().mesaj);
  }
  return {};
}

}  // namespace talvik
