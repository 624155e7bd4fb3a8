/*
 * Gives the server one usable certificate per start. The pair is read from disk and parsed; if
 * that fails, the old files are moved aside, a new pair is generated and then saved. Problems with
 * the files are logged and never stop the start, so only a failed generation leaves the caller
 * without a certificate.
 */
#include "sertifika/SunucuSertifikasi.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/DosyaYaz.h"
#include "gunluk/Log.h"

namespace talvik {
namespace {

namespace fs = std::filesystem;

// Browsers warn about a self-signed certificate whatever its dates; a long life spares friends a
// second warning when it would otherwise run out.
constexpr std::chrono::hours kGecerlilik(24 * 365 * 10);

// An empty file comes back as an empty string, not nullopt, so it is the PEM parser that turns it
// down.
std::optional<std::string> dosyaOku(const fs::path& yol) {
  std::ifstream f(yol, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream icerik;
  icerik << f.rdbuf();
  if (f.bad()) return std::nullopt;
  return icerik.str();
}

// "x.pem" -> "x.pem.bozuk", or "x.pem.bozuk-2", ... when that name is taken.
void kenaraAl(const fs::path& yol) {
  std::error_code ec;
  if (!fs::exists(yol, ec)) return;
  for (int n = 1; n <= 1000; ++n) {
    fs::path yeni = yol;
    yeni += n == 1 ? std::string(".bozuk") : ".bozuk-" + std::to_string(n);
    if (fs::exists(yeni, ec)) continue;
    fs::rename(yol, yeni, ec);
    if (ec) {
      logYaz("HTTPS: %s kenara alınamadı: %s", yol.string().c_str(), ec.message().c_str());
    } else {
      logYaz("HTTPS: bozuk dosya %s olarak kenara alındı", yeni.string().c_str());
    }
    return;
  }
}

// A key that others may read (copied, or written by hand) is made the owner's alone at once.
void anahtariDaralt(const fs::path& yol) {
  if (const auto d = sadeceSahibeBirak(yol.string()); !d) {
    logYaz("HTTPS: %s yalnızca sahibine açılamadı: %s", yol.string().c_str(), d.hata().mesaj.c_str());
  } else if (*d) {
    logYaz("HTTPS: %s yalnızca sahibine açıldı", yol.string().c_str());
  }
}

Sonuc<void> kaydet(const rtc::Certificate& s, const fs::path& sertifikaYolu, const fs::path& anahtarYolu) {
  const std::string anahtar = s.keyPem(), sertifika = s.certificatePem();
  // Both texts are checked before either file is touched, so a failure here leaves the disk as it
  // was.
  if (anahtar.empty() || sertifika.empty()) return hata("PEM yazılamadı");
  // The key first: a certificate on disk always has its key beside it.
  if (auto k = dosyaYerineYaz(anahtarYolu.string(), anahtar, DosyaIzni::SadeceSahip); !k) return k;
  return dosyaYerineYaz(sertifikaYolu.string(), sertifika);
}

std::shared_ptr<const rtc::Certificate> yukleVeyaOlustur(const fs::path& sertifikaYolu, const fs::path& anahtarYolu) {
  std::error_code ec;
  const bool sertifikaVar = fs::exists(sertifikaYolu, ec), anahtarVar = fs::exists(anahtarYolu, ec);
  // One file without the other also enters here: reading the absent one fails, and the one that
  // exists is moved aside. Only when both are missing does the code go straight to generating.
  if (sertifikaVar || anahtarVar) {
    const auto sertifika = dosyaOku(sertifikaYolu), anahtar = dosyaOku(anahtarYolu);
    std::string neden = !sertifika ? "sertifika dosyası okunamadı" : !anahtar ? "anahtar dosyası okunamadı" : "";
    if (neden.empty()) {
      auto yuklu = rtc::Certificate::fromPem(*sertifika, *anahtar);
      if (yuklu) {
        // The key's permissions are narrowed only once the pair has loaded; a rejected key is
        // renamed instead.
        anahtariDaralt(anahtarYolu);
        return *yuklu;
      }
      neden = yuklu.hata().message;
    }
    logYaz("HTTPS sertifikası kullanılamıyor (%s); yenisi oluşturuluyor", neden.c_str());
    // Both files move before kaydet writes to the same paths, so that the old pair is kept under
    // its new names.
    kenaraAl(sertifikaYolu);
    kenaraAl(anahtarYolu);
  }
  auto yeni = rtc::Certificate::generate(kGecerlilik);
  if (!yeni) {
    logYaz("HTTPS kapalı: sertifika oluşturulamadı: %s", yeni.hata().message.c_str());
    return nullptr;
  }
  // A failed save is only logged, because the certificate in memory works without its files; the
  // next start then makes another one.
  if (auto k = kaydet(**yeni, sertifikaYolu, anahtarYolu); !k) {
    logYaz("HTTPS sertifikası kaydedilemedi (%s); bu çalışma için geçici sertifika kullanılıyor",
           k.hata().mesaj.c_str());
  } else {
    logYaz("HTTPS sertifikası oluşturuldu: %s", sertifikaYolu.string().c_str());
  }
  return *yeni;
}

}  // namespace

std::shared_ptr<const rtc::Certificate> sunucuSertifikasi(const std::string& ayarYolu) {
  // For a bare file name parent_path is empty, and the two files are then looked up in the working
  // directory.
  const fs::path klasor = fs::path(ayarYolu).parent_path();
  auto sertifika = yukleVeyaOlustur(klasor / kSertifikaDosyasi, klasor / kAnahtarDosyasi);
  if (sertifika) logYaz("HTTPS sertifikası SHA-256: %s", sertifika->sha256Fingerprint().c_str());
  return sertifika;
}

}  // namespace talvik
