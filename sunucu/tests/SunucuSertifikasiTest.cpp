/*
 * Checks how the server's HTTPS certificate and key last from one start to the next, with a fresh
 * temporary folder for each case. A call to parmakIzi plays the part of a start: it loads or
 * creates the pair beside the settings file and returns the fingerprint, so equal fingerprints
 * mean the pair was reused. Where log text matters, the log is opened before the start under test
 * and flushed before its file is read.
 */
#include "sertifika/SunucuSertifikasi.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <vector>

#include "GeciciKlasor.h"
#include "gunluk/Log.h"

using namespace talvik;
using talvik::test::dosyaOku;
using talvik::test::dosyaYaz;
using talvik::test::GeciciKlasor;
namespace fs = std::filesystem;

namespace {

std::string ayarYolu(const GeciciKlasor& k) { return (k / "oda.json").string(); }

// An empty string stands for failure. Two failures would compare equal, so a test has to see a
// non-empty fingerprint before equality proves reuse.
std::string parmakIzi(const GeciciKlasor& k) {
  auto s = sunucuSertifikasi(ayarYolu(k));
  return s ? s->sha256Fingerprint() : "";
}

}  // namespace

TEST(SunucuSertifikasi, IlkAcilistaOlusurSonrakilerdeAyniKalir) {
  GeciciKlasor k;
  logDosyasiAc((k / "talvik.log").string());
  const std::string ilk = parmakIzi(k);
  ASSERT_FALSE(ilk.empty());
  EXPECT_EQ(parmakIzi(k), ilk);
  EXPECT_EQ(fs::status(k / kAnahtarDosyasi).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(logBosalt(std::chrono::minutes(1)));
  const std::string log = dosyaOku(k / "talvik.log");
  // The first and last positions differ only when the text occurs twice, which would mean the
  // second start made another certificate.
  EXPECT_EQ(log.find("HTTPS sertifikası oluşturuldu"), log.rfind("HTTPS sertifikası oluşturuldu")) << log;
  EXPECT_NE(log.find("HTTPS sertifikası SHA-256: " + ilk), std::string::npos) << log;
  for (const auto& girdi : fs::directory_iterator(k.yol())) {
    EXPECT_EQ(girdi.path().string().find(".bozuk"), std::string::npos) << girdi.path();
  }
  // A key that others may read is made the owner's alone when it is loaded.
  fs::permissions(k / kAnahtarDosyasi, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                           fs::perms::others_read);
  EXPECT_EQ(parmakIzi(k), ilk);
  EXPECT_EQ(fs::status(k / kAnahtarDosyasi).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Each case spoils the saved pair; the server must set the spoiled files aside and make a new pair.
TEST(SunucuSertifikasi, BozukDosyaKenaraAlinirVeYenilenir) {
  struct Durum {
    const char* ad;
    std::function<void(const GeciciKlasor&)> boz;
    // Names expected with .bozuk added. One spoiled file takes its intact partner out of use too,
    // so both are listed unless the case deletes one.
    std::vector<std::string> kenardakiler;
  };
  const std::vector<Durum> durumlar = {
      {"bozuk sertifika", [](const GeciciKlasor& k) { dosyaYaz(k / kSertifikaDosyasi, "-----BEGIN CERTIFICATE-----\nxx\n"); },
       {kSertifikaDosyasi, kAnahtarDosyasi}},
      {"boş anahtar", [](const GeciciKlasor& k) { dosyaYaz(k / kAnahtarDosyasi, ""); },
       {kSertifikaDosyasi, kAnahtarDosyasi}},
      {"başka çiftin anahtarı",
       [](const GeciciKlasor& k) { dosyaYaz(k / kAnahtarDosyasi, (*rtc::Certificate::generate())->keyPem()); },
       {kSertifikaDosyasi, kAnahtarDosyasi}},
      {"sertifika yok", [](const GeciciKlasor& k) { fs::remove(k / kSertifikaDosyasi); }, {kAnahtarDosyasi}},
      {"sertifika yerinde klasör",
       [](const GeciciKlasor& k) {
         // create_directory fails while a regular file holds the name, so the file goes first.
         fs::remove(k / kSertifikaDosyasi);
         fs::create_directory(k / kSertifikaDosyasi);
       },
       {kSertifikaDosyasi, kAnahtarDosyasi}},
  };
  for (const Durum& d : durumlar) {
    SCOPED_TRACE(d.ad);
    GeciciKlasor k;
    const std::string eski = parmakIzi(k);
    d.boz(k);
    std::map<std::string, std::string> onceki;
    for (const auto& ad : d.kenardakiler) {
      // A folder has no contents to compare, so that case is checked by name alone.
      if (fs::is_regular_file(k / ad)) onceki[ad] = dosyaOku(k / ad);
    }
    // Opened after the first start and the spoiling, so the messages checked below come from the
    // recovery.
    logDosyasiAc((k / "talvik.log").string());
    const std::string yeni = parmakIzi(k);
    ASSERT_FALSE(yeni.empty());
    EXPECT_NE(yeni, eski);
    EXPECT_EQ(parmakIzi(k), yeni);  // the replacement is saved and reused
    for (const auto& ad : d.kenardakiler) {
      EXPECT_TRUE(fs::exists(k / (ad + std::string(".bozuk")))) << ad;
      if (onceki.count(ad)) EXPECT_EQ(dosyaOku(k / (ad + std::string(".bozuk"))), onceki[ad]) << ad;
    }
    ASSERT_TRUE(logBosalt(std::chrono::minutes(1)));
    const std::string log = dosyaOku(k / "talvik.log");
    EXPECT_NE(log.find("HTTPS sertifikası kullanılamıyor ("), std::string::npos) << log;
    EXPECT_NE(log.find("olarak kenara alındı"), std::string::npos) << log;
  }
}

TEST(SunucuSertifikasi, KenaraAlinanEskiDosyaninUzerineYazilmaz) {
  GeciciKlasor k;
  parmakIzi(k);
  const fs::path sertifika = k / kSertifikaDosyasi;
  // With .bozuk already taken, the spoiled "ikinci" must land in .bozuk-2 and leave "ilk" as it
  // was.
  dosyaYaz(sertifika.string() + ".bozuk", "ilk");
  dosyaYaz(sertifika, "ikinci");
  parmakIzi(k);
  EXPECT_EQ(dosyaOku(sertifika.string() + ".bozuk"), "ilk");
  EXPECT_EQ(dosyaOku(sertifika.string() + ".bozuk-2"), "ikinci");
}
