/*
 * Checks what the server asks of a Linux desktop: the autostart entry, the data folder, opening a
 * browser, the fatal exit and the log file. The tests use the real file system and environment,
 * but point HOME, the XDG variables and PATH at temporary folders or made-up values through a
 * guard that restores them. Since the environment belongs to the whole process, each guard must
 * outlive the calls that depend on it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "gunluk/Log.h"
#include "gunluk/Olumcul.h"
#include "platform/EklemeDosyasi.h"
#include "GeciciKlasor.h"
#include "masaustugirdisi/MasaustuGirdisi.h"
#include "platform/Platform.h"

using namespace talvik;
using namespace talvik::test;
namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class OrtamDegiskeni {
 public:
  // The old value is copied before the variable is changed, because setenv and unsetenv may
  // invalidate the pointer from getenv. A null `deger` removes the variable.
  OrtamDegiskeni(const char* ad, const char* deger) : ad_(ad) {
    if (const char* eski = std::getenv(ad)) eski_ = eski;
    if (deger) ::setenv(ad, deger, 1);
    else ::unsetenv(ad);
  }
  ~OrtamDegiskeni() {
    if (eski_) ::setenv(ad_, eski_->c_str(), 1);
    else ::unsetenv(ad_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* ad_;
  // Empty means the variable was not set, which is different from being set to an empty string;
  // the destructor then removes it.
  std::optional<std::string> eski_;
};

// On Linux this link leads to the running binary, here the test program, so that is the path the
// autostart command must contain.
std::string buProgram() { return fs::read_symlink("/proc/self/exe").string(); }

}  // namespace

TEST(MasaustuGirdisi, ExecKacislari) {
  struct Durum {
    std::string program, exec;
  };
  const Durum durumlar[] = {
      {"/opt/talvik/talvik-sunucu", R"("/opt/talvik/talvik-sunucu" -arkaplan)"},
      {"/home/a b/t", R"("/home/a b/t" -arkaplan)"},
      {R"(/x"y)", R"("/x\\"y" -arkaplan)"},
      {R"(/x\y)", R"("/x\\\\y" -arkaplan)"},
      {"/$HOME/`id`", R"("/\\$HOME/\\`id\\`" -arkaplan)"},
      {"/%f", R"("/%%f" -arkaplan)"},
      {"/a\nb", R"("/a\nb" -arkaplan)"},
  };
  for (const Durum& d : durumlar) EXPECT_EQ(masaustuExec(d.program, "-arkaplan"), d.exec) << d.program;
}

TEST(MasaustuGirdisi, ExecOkuma) {
  EXPECT_EQ(masaustuExecOku(masaustuGirdisi("T", "\"/a\" -x")), "\"/a\" -x");
  // CRLF line ends and blanks around the equals sign are accepted, and the Exec of a later group
  // does not replace the one in [Desktop Entry].
  EXPECT_EQ(masaustuExecOku("[Desktop Entry]\r\nExec = /b\r\n[Desktop Action y]\nExec=/c\n"), "/b");
  EXPECT_EQ(masaustuExecOku("[Baska]\nExec=/c\n"), std::nullopt);
  EXPECT_EQ(masaustuExecOku(""), std::nullopt);
}

TEST(Platform, OtomatikKomut) {
  auto komut = otomatikKomut();
  ASSERT_TRUE(komut);
  EXPECT_EQ(*komut, "\"" + buProgram() + "\" -arkaplan");
}

TEST(Platform, OtomatikBaslatmaXdgConfigHome) {
  GeciciKlasor k;
  // HOME is redirected too, so that a fallback to it would stay inside the temporary folder and
  // not touch the user's own autostart entry.
  OrtamDegiskeni ev("HOME", (k / "ev").c_str());
  OrtamDegiskeni xdg("XDG_CONFIG_HOME", (k / "ayarlar").c_str());
  const fs::path girdi = k / "ayarlar/autostart/talvik-sunucu.desktop";

  EXPECT_FALSE(otomatikBaslatmaAcik());
  ASSERT_TRUE(otomatikBaslatmaAyarla(true));
  EXPECT_TRUE(otomatikBaslatmaAcik());
  EXPECT_EQ(dosyaOku(girdi), "[Desktop Entry]\nType=Application\nName=Talvik Sunucusu\nExec=\"" + buProgram() +
                                 "\" -arkaplan\nTerminal=false\n");
  EXPECT_EQ(fs::status(girdi).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  // Another program's path (as after moving the program), or the path without quotes: off.
  dosyaYaz(girdi, masaustuGirdisi("Talvik Sunucusu", masaustuExec("/baska/yer/talvik-sunucu", "-arkaplan")));
  EXPECT_FALSE(otomatikBaslatmaAcik());
  dosyaYaz(girdi, masaustuGirdisi("Talvik Sunucusu", buProgram() + " -arkaplan"));
  EXPECT_FALSE(otomatikBaslatmaAcik());
  // Switching on again replaces the entry that did not match, so the state reads as on once more.
  ASSERT_TRUE(otomatikBaslatmaAyarla(true));
  EXPECT_TRUE(otomatikBaslatmaAcik());

  ASSERT_TRUE(otomatikBaslatmaAyarla(false));
  EXPECT_FALSE(fs::exists(girdi));
  EXPECT_FALSE(otomatikBaslatmaAcik());
  // Switching off when there is no entry counts as success.
  EXPECT_TRUE(otomatikBaslatmaAyarla(false));
}

TEST(Platform, VeriKlasoru) {
  struct Durum {
    const char* program;
    const char* ev;
    const char* xdg;
    const char* beklenen;  // nullptr: an error
  };
  // A program in a usr/bin or usr/local/bin folder, also below another root, keeps its data in
  // XDG_DATA_HOME, or under HOME when that is empty or relative; with neither there is an error.
  // Elsewhere the program's own folder is used, and /opt/bin/talvik shows that a "bin" in the path
  // is not enough.
  const Durum durumlar[] = {
      {"/usr/bin", "/ev/ali", "/veri", "/veri/talvik"},
      {"/kok/usr/bin", "/ev/ali", "", "/ev/ali/.local/share/talvik"},
      {"/usr/local/bin", "/ev/ali", "goreli/yol", "/ev/ali/.local/share/talvik"},
      {"/usr/bin", "", "", nullptr},
      {"/ev/ali/talvik", "/ev/ali", "/veri", "/ev/ali/talvik"},
      {"/opt/bin/talvik", "", "", "/opt/bin/talvik"},
  };
  for (const Durum& d : durumlar) {
    OrtamDegiskeni ev("HOME", d.ev);
    OrtamDegiskeni xdg("XDG_DATA_HOME", d.xdg);
    const auto klasor = veriKlasoru(d.program);
    // Compares success with expectation first; the text is checked only when there is a folder.
    ASSERT_EQ(!!klasor, d.beklenen != nullptr) << d.program;
    if (klasor) EXPECT_EQ(klasor->string(), d.beklenen) << d.program;
  }
}

TEST(Platform, OtomatikBaslatmaEvKlasoru) {
  GeciciKlasor k;
  OrtamDegiskeni ev("HOME", k.yol().c_str());
  OrtamDegiskeni xdg("XDG_CONFIG_HOME", "goreli/yol");  // a relative value is ignored
  ASSERT_TRUE(otomatikBaslatmaAyarla(true));
  EXPECT_TRUE(fs::exists(k / ".config/autostart/talvik-sunucu.desktop"));
  EXPECT_TRUE(otomatikBaslatmaAcik());
}

TEST(Platform, OtomatikBaslatmaYazilamazsa) {
  GeciciKlasor k;
  dosyaYaz(k / "dosya", "klasör değil");
  // The configuration path is a regular file, so no folder can be made under it. Switching on must
  // fail with a message, yet switching off succeeds because there is nothing to remove.
  OrtamDegiskeni xdg("XDG_CONFIG_HOME", (k / "dosya").c_str());
  auto s = otomatikBaslatmaAyarla(true);
  ASSERT_FALSE(s);
  EXPECT_FALSE(s.hata().mesaj.empty());
  EXPECT_FALSE(otomatikBaslatmaAcik());
  EXPECT_TRUE(otomatikBaslatmaAyarla(false));
}

TEST(Platform, TarayiciXdgOpenIleAcilir) {
  GeciciKlasor k;
  const fs::path betik = k / "xdg-open";
  dosyaYaz(betik, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.gecici\" && mv \"$0.gecici\" \"$0.cikti\"\n");
  fs::permissions(betik, fs::perms::owner_all);
  // The temporary folder comes first, ahead of any installed xdg-open; the system folders stay
  // because the script needs mv.
  OrtamDegiskeni yol("PATH", (k.yol().string() + ":/usr/bin:/bin").c_str());

  tarayiciAc("http://localhost:7400");
  const fs::path cikti = k / "xdg-open.cikti";
  // Waits at most 500 times 10 ms, about five seconds, since the script runs in another process.
  for (int i = 0; i < 500 && !fs::exists(cikti); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(dosyaOku(cikti), "http://localhost:7400|");
}

TEST(Platform, XdgOpenYoksaHicbirSeyOlmaz) {
  GeciciKlasor k;
  OrtamDegiskeni yol("PATH", k.yol().c_str());
  // PATH holds only an empty folder, so there is nothing to start; the test passes if the call
  // simply returns.
  tarayiciAc("http://localhost:7400");
  SUCCEED();
}

TEST(PlatformOlumcul, LogYazarVeBirIleCikar) {
  // This style runs the test program afresh for the child instead of only forking, which matters
  // when earlier tests may have started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(olumcul("Sunucu başlatılamadı: %s\n\nPort %d", "UDP 7400 açılamadı: x", 7400),
              ::testing::ExitedWithCode(1), "Sunucu başlatılamadı: UDP 7400 açılamadı: x\n\nPort 7400");
}

// The log holds names and addresses: the owner's alone, also when found readable by others.
TEST(Platform, EklemeDosyasiSahibineKalir) {
  // Two rounds: no file yet, and an existing one with mode 0644. Both must end at 0600.
  for (const auto once : {std::optional<fs::perms>{}, std::optional{fs::perms::owner_read | fs::perms::owner_write |
                                                                    fs::perms::group_read | fs::perms::others_read}}) {
    GeciciKlasor k;
    const fs::path yol = k / "talvik.log";
    if (once) {
      std::ofstream(yol) << "eski\n";
      fs::permissions(yol, *once);
    }
    EklemeDosyasi d;
    ASSERT_TRUE(d.ac(yol.string()));
    EXPECT_EQ(fs::status(yol).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST(Platform, LogDosyasiBaslatilanProgramlaraGecmez) {
  GeciciKlasor k;
  const fs::path log = k / "talvik.log";
  logDosyasiAc(log.string());
  int bulunan = 0;
  for (const auto& g : fs::directory_iterator("/proc/self/fd")) {
    // An unreadable link gives an empty path through this overload instead of throwing, and is
    // skipped as no match.
    std::error_code hk;
    if (fs::read_symlink(g.path(), hk) != log) continue;
    ++bulunan;
    // fcntl returns -1 on failure, which has every bit set and would pass the flag test alone;
    // hence the check for a non-negative value.
    const int bayraklar = ::fcntl(std::stoi(g.path().filename().string()), F_GETFD);
    EXPECT_TRUE(bayraklar >= 0 && (bayraklar & FD_CLOEXEC)) << g.path();
  }
  // Exactly one descriptor must have been found; without this the loop would pass even if the log
  // had never been opened.
  EXPECT_EQ(bulunan, 1);
}
