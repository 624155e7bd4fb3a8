#include "gunluk/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using namespace talvik;

namespace {

fs::path geciciKlasor() {
  fs::path k = fs::temp_directory_path() / ("talvik-log-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(k);
  fs::create_directories(k);
  return k;
}

std::string oku(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

TEST(Log, SatirBicimiVeSatirSonu) {
  const fs::path k = geciciKlasor();
  logDosyasiAc((k / "talvik.log").string());
  logYaz("[%s] merhaba %d", "abc", 7);
  logYaz("iki satır\n");
  const std::string icerik = oku(k / "talvik.log");
  const std::regex bicim(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \[abc\] merhaba 7\n\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} iki satır\n)");
  EXPECT_TRUE(std::regex_match(icerik, bicim)) << icerik;
}

TEST(Log, YalnizcaSinirinUstundekiDosyaDoner) {
  struct Durum {
    size_t boyut;
    bool doner;
  };
  for (const Durum d : {Durum{2097152, false}, Durum{2097153, true}}) {
    const fs::path k = geciciKlasor();
    const fs::path log = k / "talvik.log";
    std::ofstream(k / "talvik.log.eski") << "eski";
    std::ofstream(log, std::ios::binary) << std::string(d.boyut, 'x');
    logDosyasiAc(log.string());
    logYaz("yeni");
    if (d.doner) {
      EXPECT_EQ(fs::file_size(k / "talvik.log.eski"), d.boyut);
      EXPECT_LT(fs::file_size(log), 100u);
    } else {
      EXPECT_EQ(oku(k / "talvik.log.eski"), "eski");
      EXPECT_GT(fs::file_size(log), d.boyut);
    }
  }
}

TEST(Log, CalisirkenDonerVeTekrarlarSayilir) {
  const fs::path k = geciciKlasor();
  const fs::path log = k / "talvik.log";
  logDosyasiAc(log.string());
  const std::string uzun(1000, 'u');
  for (int i = 0; i < 2200; ++i) logYaz("%d %s", i, uzun.c_str());
  EXPECT_GT(fs::file_size(k / "talvik.log.eski"), 2097152u);
  EXPECT_LT(fs::file_size(k / "talvik.log.eski"), 2097152u + 2000);
  EXPECT_LT(fs::file_size(log), 200u * 1024);

  const fs::path ikinci = k / "ikinci.log";
  logDosyasiAc(ikinci.string());
  for (int i = 0; i < 1000; ++i) logYaz("[abc] yazma hatası: kapandı");
  logYaz("başka");
  const std::string icerik = oku(ikinci);
  const std::regex bicim(R"(\S+ \S+ \[abc\] yazma hatası: kapandı\n\S+ \S+ \(önceki satır 999 kez daha yazılmadı\)\n\S+ \S+ başka\n)");
  EXPECT_TRUE(std::regex_match(icerik, bicim)) << icerik;
}
