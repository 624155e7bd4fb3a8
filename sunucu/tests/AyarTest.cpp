/*
 * Checks the settings file in both directions: ayarCoz turns text into settings, ayarKodla turns
 * them back into text, and ayarYukle and ayarYaz do the same against a path on disk. The first
 * tests work on strings alone; the later ones put a file into a GeciciKlasor and look at its
 * content, its mode bits and the ".tmp" path beside it. The text of the default file is the
 * yardstick for both halves. Messages are compared whole, so a reworded error has to be changed
 * here too.
 */
#include "ayar/Ayar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "GeciciKlasor.h"
#include "gunluk/Log.h"

using namespace talvik;
using namespace talvik::test;

namespace {

// The exact bytes of the default settings: two spaces of indent, keys in this order and no line
// feed after the last brace. The optional disAdres and upnp are absent because they are written
// only when set.
const std::string kVarsayilanDosya =
    "{\n"
    "  \"sunucuAdi\": \"Talvik Sunucusu\",\n"
    "  \"port\": 7400,\n"
    "  \"odalar\": [\n"
    "    {\n"
    "      \"id\": \"genel\",\n"
    "      \"ad\": \"Genel Sohbet\",\n"
    "      \"sifre\": \"\"\n"
    "    },\n"
    "    {\n"
    "      \"id\": \"takim-a\",\n"
    "      \"ad\": \"Takım A\",\n"
    "      \"sifre\": \"\"\n"
    "    },\n"
    "    {\n"
    "      \"id\": \"takim-b\",\n"
    "      \"ad\": \"Takım B\",\n"
    "      \"sifre\": \"\"\n"
    "    }\n"
    "  ]\n"
    "}";

// Read, then written back as the next save would.
std::string gidisDonus(const std::string& icerik) {
  auto a = ayarCoz(icerik);
  EXPECT_TRUE(a) << icerik << ": " << (a ? "" : a.hata().mesaj);
  // The expected texts are never empty, so an input that does not parse also fails the caller's
  // comparison, which prints the name of the case.
  return a ? ayarKodla(*a) : "";
}

}  // namespace

// Nothing is read here, so a failure points at the defaults or the encoder and not at the parser.
TEST(Ayar, VarsayilanDosyaBaytBayt) { EXPECT_EQ(ayarKodla(varsayilanAyar()), kVarsayilanDosya); }

// Pins what one read and write does to a file: keys match in any letter case, unknown keys are
// lost, an empty disAdres is left out, while upnp is written even when false, since false and
// unset are different states.
TEST(Ayar, OkuyupYazmak) {
  struct Durum {
    const char* ad;
    std::string girdi, cikti;
  };
  // What an empty object gives. Absent keys do not bring in the rooms or the name of the default
  // file; only the port falls back to 7400, and a port of 0 does the same.
  const std::string bos = "{\n  \"sunucuAdi\": \"\",\n  \"port\": 7400,\n  \"odalar\": []\n}";
  const Durum durumlar[] = {
      {"aynisi", kVarsayilanDosya, kVarsayilanDosya},
      {"bayt sırası işareti düşer", "\xEF\xBB\xBF" + kVarsayilanDosya, kVarsayilanDosya},
      {"null", "null", bos},
      {"boş nesne", "{}", bos},
      {"Port ve PORT", R"({"Port": 8000})", "{\n  \"sunucuAdi\": \"\",\n  \"port\": 8000,\n  \"odalar\": []\n}"},
      {"PORT", R"({"PORT": 8001, "ODALAR": [{"ID": "x", "Ad": "X", "SIFRE": "s"}]})",
       "{\n  \"sunucuAdi\": \"\",\n  \"port\": 8001,\n  \"odalar\": [\n    {\n      \"id\": \"x\",\n"
       "      \"ad\": \"X\",\n      \"sifre\": \"s\"\n    }\n  ]\n}"},
      {"port 0", R"({"port": 0})", bos},
      {"bilinmeyen anahtar gider", R"({"yeni": {"a": [1, 2]}, "sunucuAdi": "S"})",
       "{\n  \"sunucuAdi\": \"S\",\n  \"port\": 7400,\n  \"odalar\": []\n}"},
      {"upnp false kalır, disAdres yazılır", R"({"upnp": false, "disAdres": "1.2.3.4:7400"})",
       "{\n  \"sunucuAdi\": \"\",\n  \"port\": 7400,\n  \"odalar\": [],\n  \"disAdres\": \"1.2.3.4:7400\",\n"
       "  \"upnp\": false\n}"},
      {"upnp true", R"({"upnp": true, "disAdres": ""})",
       "{\n  \"sunucuAdi\": \"\",\n  \"port\": 7400,\n  \"odalar\": [],\n  \"upnp\": true\n}"},
      {"upnp null yok sayılır", R"({"upnp": null})", bos},
      {"ve işareti ve Türkçe", R"({"sunucuAdi": "Ali & Ayşe <Ev>", "odalar": [{"ad": "Çalışma & Oyun"}]})",
       "{\n  \"sunucuAdi\": \"Ali \\u0026 Ayşe \\u003cEv\\u003e\",\n  \"port\": 7400,\n  \"odalar\": [\n    {\n"
       "      \"id\": \"\",\n      \"ad\": \"Çalışma \\u0026 Oyun\",\n      \"sifre\": \"\"\n    }\n  ]\n}"},
      {"boş oda elemanı", R"({"odalar": [null]})",
       "{\n  \"sunucuAdi\": \"\",\n  \"port\": 7400,\n  \"odalar\": [\n    {\n      \"id\": \"\",\n"
       "      \"ad\": \"\",\n      \"sifre\": \"\"\n    }\n  ]\n}"},
      {"sonda boşluk", "{} \r\n\t", bos},
  };
  // EXPECT and not ASSERT, so one failing case does not hide those after it.
  for (const Durum& d : durumlar) EXPECT_EQ(gidisDonus(d.girdi), d.cikti) << d.ad;
  EXPECT_EQ(ayarCoz(R"({"sunucuAdi":"Ali & Ayşe"})")->SunucuAdi, "Ali & Ayşe");
}

TEST(Ayar, BozukDosyalar) {
  struct Durum {
    std::string girdi, hata;
  };
  const Durum durumlar[] = {
      {R"({"port": "7400"})", "\"port\" alanında tam sayı bekleniyordu, metin bulundu"},
      {R"({"port": 7400.5})", "\"port\" alanında tam sayı bekleniyordu, kesirli sayı bulundu"},
      {R"({"port": 70000})", "\"port\" alanında 70000 sınırların dışında"},
      {R"({"port": -5})", "\"port\" alanında -5 sınırların dışında"},
      {R"({"odalar": [1]})", "\"odalar[0]\" alanında nesne bekleniyordu, sayı bulundu"},
      {R"({"odalar": [{"sifre": 1234}]})", "\"odalar[0].sifre\" alanında metin bekleniyordu, sayı bulundu"},
      {R"({"odalar": {}})", "\"odalar\" alanında dizi bekleniyordu, nesne bulundu"},
      {R"({"upnp": "false"})", "\"upnp\" alanında mantıksal değer bekleniyordu, metin bulundu"},
      {"[]", "nesne bekleniyordu, dizi bulundu"},
      {"{\n  \"port\": 7400\n", "geçersiz JSON: satır 3, sütun 1: metin erken bitti"},
      {"{} x", "geçersiz JSON: satır 1, sütun 4: beklenmeyen içerik"},
      {"", "geçersiz JSON: satır 1, sütun 1: metin erken bitti"},
      {"\xEF\xBB\xBF", "geçersiz JSON: satır 1, sütun 1: metin erken bitti"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "geçersiz JSON: satır 1, sütun 1: beklenmeyen bayt sırası işareti"},
  };
  for (const Durum& d : durumlar) {
    auto a = ayarCoz(d.girdi);
    // ASSERT, because the next line asks for the error, which only a failed result has.
    ASSERT_FALSE(a) << d.girdi;
    EXPECT_EQ(a.hata().mesaj, d.hata) << d.girdi;
  }
}

// A missing file is no error: the defaults are returned and also written, so the result and the
// disk must show the same text.
TEST(Ayar, EksikDosyaVarsayilanlaYazilir) {
  GeciciKlasor k;
  const std::string yol = (k / "oda.json").string();
  auto a = ayarYukle(yol);
  ASSERT_TRUE(a);
  EXPECT_EQ(ayarKodla(*a), kVarsayilanDosya);
  EXPECT_EQ(dosyaOku(yol), kVarsayilanDosya);
  struct stat st {};
  ASSERT_EQ(::stat(yol.c_str(), &st), 0);
  // st_mode carries the file type as well; the mask leaves the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // room passwords: the owner's alone
  EXPECT_FALSE(std::filesystem::exists(yol + ".tmp"));
}

// Loading takes rights away from group and others but adds none: 0644 becomes 0600, while 0400
// stays 0400 and is not widened to 0600. The content stays as it was.
TEST(Ayar, VarolanDosyaAcilistaSahibineKalir) {
  struct Durum {
    mode_t once, sonra;
  };
  for (const Durum d : {Durum{0644, 0600}, Durum{0640, 0600}, Durum{0666, 0600}, Durum{0600, 0600}, Durum{0400, 0400}}) {
    // Each round builds the same path, as the name comes from the test; the old folder is gone by
    // then because the object dies at the end of the round.
    GeciciKlasor k;
    const std::string yol = (k / "oda.json").string();
    // The mode of a newly created file depends on the umask, so the chmod after it sets the exact
    // starting mode.
    dosyaYaz(yol, kVarsayilanDosya);
    ::chmod(yol.c_str(), d.once);
    ASSERT_TRUE(ayarYukle(yol));
    struct stat st {};
    ASSERT_EQ(::stat(yol.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, d.sonra) << std::oct << d.once;
    EXPECT_EQ(dosyaOku(yol), kVarsayilanDosya);
  }
}

// Narrowing the mode is logged for each of these files, but the reason that names room passwords
// appears only if some room has a non-empty one. The default file has three rooms, all with an
// empty sifre, and so counts as having none.
TEST(Ayar, DaraltmaSatiriSifreleriAncakVarsaAnar) {
  const std::string sifreli = R"({"odalar": [{"id": "a", "ad": "A", "sifre": "gizli"}]})";
  for (const auto& [icerik, sifreAnilir] : {std::pair{std::string("null"), false}, std::pair{kVarsayilanDosya, false},
                                            std::pair{sifreli, true}}) {
    GeciciKlasor k;
    const std::string yol = (k / "oda.json").string();
    // Opened before the load, so that the line logged by ayarYukle lands in this file.
    logDosyasiAc((k / "talvik.log").string());
    dosyaYaz(yol, icerik);
    ::chmod(yol.c_str(), 0644);
    ASSERT_TRUE(ayarYukle(yol));
    // Lines reach the file through a separate writer; without this wait the read below could come
    // too early.
    ASSERT_TRUE(logBosalt(std::chrono::minutes(1)));
    const std::string log = dosyaOku((k / "talvik.log").string());
    EXPECT_NE(log.find("yalnızca sahibine açıldı"), std::string::npos) << icerik << log;
    EXPECT_EQ(log.find("oda şifreleri içerdiği için") != std::string::npos, sifreAnilir) << icerik << log;
  }
}

// The parent folder does not exist, so the defaults cannot be saved. Loading still succeeds with
// them in memory.
TEST(Ayar, YazilamayanVarsayilanYineKullanilir) {
  GeciciKlasor k;
  auto a = ayarYukle((k / "yok-klasor/oda.json").string());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Port, 7400);
}

// A file that cannot be parsed must be neither replaced by the defaults nor rewritten, or the
// user's rooms would be lost over one typing error.
TEST(Ayar, BozukVeOkunamayanDosyaDegismez) {
  GeciciKlasor k;
  const auto yol = k / "oda.json";
  dosyaYaz(yol, R"({"port": "7400"})");
  auto a = ayarYukle(yol.string());
  ASSERT_FALSE(a);
  EXPECT_EQ(a.hata().mesaj, "Ayar dosyası (" + yol.string() +
                                ") bozuk: \"port\" alanında tam sayı bekleniyordu, metin bulundu\n\nDosyayı düzeltin ya "
                                "da silin; silerseniz sunucu varsayılan odalarla yeniden oluşturur.");
  EXPECT_EQ(dosyaOku(yol), R"({"port": "7400"})");

  // A folder given as the file fails at reading even for root, whom missing read permission would
  // not stop.
  auto klasor = ayarYukle(k.yol().string());
  ASSERT_FALSE(klasor);
  EXPECT_EQ(klasor.hata().mesaj, "Ayar dosyası (" + k.yol().string() + ") okunamadı: Is a directory");
}

TEST(Ayar, KayitGeciciDosyaUzerinden) {
  GeciciKlasor k;
  const auto yol = k / "oda.json";
  Ayar a = varsayilanAyar();
  a.SunucuAdi = "Yeni";
  ASSERT_TRUE(ayarYaz(yol.string(), a));
  EXPECT_EQ(ayarCoz(dosyaOku(yol))->SunucuAdi, "Yeni");
  EXPECT_FALSE(std::filesystem::exists(yol.string() + ".tmp"));
  // The file holds room passwords: owner only, also over a file that was readable by others.
  for (int tur = 0; tur < 2; ++tur) {
    // The first round checks the mode after the first save, then opens the file to others and
    // saves again; the second round checks that this save brought back 0600.
    struct stat st{};
    ASSERT_EQ(::stat(yol.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(yol.c_str(), 0644);
    ASSERT_TRUE(ayarYaz(yol.string(), a));
  }

  // A failed write never touches the old file.
  std::filesystem::create_directory(yol.string() + ".tmp");
  // The folder now on the temporary path makes opening it for writing fail, so the save ends
  // before the real file is touched and "Yeni" must still be there.
  a.SunucuAdi = "Daha yeni";
  auto s = ayarYaz(yol.string(), a);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "ayar kaydedilemedi: Is a directory");
  EXPECT_EQ(ayarCoz(dosyaOku(yol))->SunucuAdi, "Yeni");
}

TEST(Ayar, YazmaIzniYoksaEskiDosyaKalir) {
  // Permission bits do not hold root back, so the save would succeed and the test would fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root her klasöre yazabilir";
  GeciciKlasor k;
  const auto yol = k / "oda.json";
  dosyaYaz(yol, "{}");
  // Without write permission on the folder no temporary file can be created. oda.json itself stays
  // writable, so a save that wrote straight into it would succeed and be noticed.
  std::filesystem::permissions(k.yol(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto s = ayarYaz(yol.string(), varsayilanAyar());
  std::filesystem::permissions(k.yol(), std::filesystem::perms::owner_all);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "ayar kaydedilemedi: Permission denied");
  EXPECT_EQ(dosyaOku(yol), "{}");
}
