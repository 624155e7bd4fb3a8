/*
 * Checks the log in two layers. The first tests run the real thing, where callers hand over lines
 * and a writer puts them into the file and on standard error; logBosalt has to be awaited before
 * the output is read. The later ones drive SatirSuzgeci directly with made-up times, so minutes of
 * traffic need no waiting. That filter decides which lines are written, folds repeats and reports
 * how many were left out.
 */
#include "gunluk/Log.h"
#include "gunluk/SatirSuzgeci.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace talvik;

namespace {

// Emptied at the start because a test may call it more than once and gets the same path each time;
// files of the earlier round would spoil the next one.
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
  // A line feed at the end of the message is not doubled: the pattern below allows no empty line.
  logYaz("iki satır\n");
  ASSERT_TRUE(logBosalt(std::chrono::minutes(1)));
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
  // The limit itself, 2 MiB or 2097152 bytes, is still allowed; one byte more moves the file to
  // .eski, over the one already there.
  for (const Durum d : {Durum{2097152, false}, Durum{2097153, true}}) {
    const fs::path k = geciciKlasor();
    const fs::path log = k / "talvik.log";
    std::ofstream(k / "talvik.log.eski") << "eski";
    std::ofstream(log, std::ios::binary) << std::string(d.boyut, 'x');
    logDosyasiAc(log.string());
    logYaz("yeni");
    ASSERT_TRUE(logBosalt(std::chrono::minutes(1)));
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
  // A line takes about 1,025 bytes with its time stamp, so the limit is passed after some 2,045 of
  // the 2,200. The old file ends at most a line or so above the limit and the new one gets the
  // remaining 150 or so, about 158,000 bytes.
  for (int i = 0; i < 2200; ++i) logSatiri(std::to_string(i) + " " + uzun);  // no budget
  ASSERT_TRUE(logBosalt(std::chrono::minutes(1)));
  EXPECT_GT(fs::file_size(k / "talvik.log.eski"), 2097152u);
  EXPECT_LT(fs::file_size(k / "talvik.log.eski"), 2097152u + 2000);
  EXPECT_LT(fs::file_size(log), 200u * 1024);

  const fs::path ikinci = k / "ikinci.log";
  logDosyasiAc(ikinci.string());
  // The first is written and the other 999 are only counted; the count comes out when a different
  // line arrives.
  for (int i = 0; i < 1000; ++i) logYaz("[abc] yazma hatası: kapandı");
  logYaz("başka");
  ASSERT_TRUE(logBosalt(std::chrono::minutes(1)));
  const std::string icerik = oku(ikinci);
  const std::regex bicim(R"(\S+ \S+ \[abc\] yazma hatası: kapandı\n\S+ \S+ \(önceki satır 999 kez daha yazılmadı\)\n\S+ \S+ başka\n)");
  EXPECT_TRUE(std::regex_match(icerik, bicim)) << icerik;
}

// A launcher that stopped reading our standard error: the writer stalls, callers do not; what did
// not fit is counted, and the writer goes on once the pipe drains.
TEST(Log, OkunmayanStandartHataCagiraniBekletmez) {
  int boru[2];
  ASSERT_EQ(pipe(boru), 0);
  // Kept so that standard error can be put back; the test output needs it again.
  const int eskiStderr = dup(2);
  ASSERT_EQ(dup2(boru[1], 2), 2);
  // Over 4 MB in all, far more than a pipe holds, and nobody is reading yet. The calls must return
  // all the same.
  auto yazan = std::async(std::launch::async, [] {
    for (int i = 0; i < 20000; ++i) logSatiri(std::to_string(i) + std::string(200, 'x'));  // no two alike
  });
  // A limit on the wait makes blocked callers a failed test instead of a hang; the reader starts
  // only after it.
  const bool bitti = yazan.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  std::string okunan;
  std::thread okuyucu([&] {
    char parca[65536];
    for (ssize_t n; (n = read(boru[0], parca, sizeof parca)) > 0;) okunan.append(parca, static_cast<std::size_t>(n));
  });
  bool bosaldi = false;
  if (bitti) {
    // Once the pipe drains, the writer catches up and takes lines again.
    bosaldi = logBosalt(std::chrono::minutes(1));
    logSatiri("son");
    bosaldi = bosaldi && logBosalt(std::chrono::minutes(1));
  }
  // Descriptor 2 and boru[1] are both write ends of the pipe. The reader sees the end of the data
  // only when both are closed, so join would wait forever if either stayed open.
  dup2(eskiStderr, 2);
  close(eskiStderr);
  close(boru[1]);
  okuyucu.join();
  close(boru[0]);
  // Checked only now, since a failing ASSERT returns at once: earlier, that would destroy a
  // running thread, which ends the program, and leave standard error redirected.
  ASSERT_TRUE(bitti);
  ASSERT_TRUE(bosaldi);
  EXPECT_NE(okunan.find("satır yazılmadı)"), std::string::npos);
  EXPECT_NE(okunan.find(" son\n"), std::string::npos);
}

namespace {

using Saat = SatirSuzgeci::Saat;

// Every line that one call gave, joined by line feeds.
struct Suzulen {
  SatirSuzgeci suzgec;
  std::vector<std::string> yazilan;
  // One call can give several lines, because a due report comes out ahead of the line that brought
  // it.
  void ver(const void* tur, const std::string& mesaj, Saat::time_point t) {
    for (std::string& s : suzgec.suz(tur, mesaj, t)) yazilan.push_back(std::move(s));
  }
};

}  // namespace

// Of 1,000 lines at one instant the first 120 pass, k0 to k119, so the report counts 880 and
// quotes k120 as the first one left out. It appears once the interval is over, at 61 seconds, and
// before the line that triggers it.
TEST(SatirSuzgeci, HerTurunButcesiVarAtlananlarRaporlanir) {
  const char* katil = "[%s] %s → %s";
  const char* baska = "başka";
  const Saat::time_point t0{};
  Suzulen s;
  for (int i = 0; i < 1000; ++i) s.ver(katil, "k" + std::to_string(i), t0);
  ASSERT_EQ(s.yazilan.size(), 120u);
  EXPECT_EQ(s.yazilan.back(), "k119");
  s.ver(baska, "başka tür", t0);  // another kind has its own budget
  s.ver(katil, "k1000", t0 + std::chrono::seconds(30));  // budget refills
  s.ver(baska, "sonra", t0 + std::chrono::seconds(61));
  const std::vector<std::string> son(s.yazilan.end() - 4, s.yazilan.end());
  EXPECT_EQ(son, (std::vector<std::string>{"başka tür", "k1000",
                                           "(son 61 saniyede benzer 880 satır daha yazılmadı; ilki: k120)", "sonra"}));
  // Lines without a kind are never left out.
  for (int i = 0; i < 500; ++i) s.ver(nullptr, "t" + std::to_string(i), t0 + std::chrono::seconds(62));
  EXPECT_EQ(s.yazilan.back(), "t499");
}

// raporlar gives the pending count without a new line having to arrive: nothing at 30 seconds, 200
// - 120 = 80 at 61 seconds, and nothing later, as a count is handed out once.
TEST(SatirSuzgeci, AtlananlarSonrakiSatiriBeklemedenRaporlanir) {
  const char* katil = "[%s] %s → %s";
  const Saat::time_point t0{};
  Suzulen s;
  for (int i = 0; i < 200; ++i) s.ver(katil, "k" + std::to_string(i), t0);
  EXPECT_TRUE(s.suzgec.raporlar(t0 + std::chrono::seconds(30)).empty());
  EXPECT_EQ(s.suzgec.raporlar(t0 + std::chrono::seconds(61)),
            std::vector<std::string>{"(son 61 saniyede benzer 80 satır daha yazılmadı; ilki: k120)"});
  EXPECT_TRUE(s.suzgec.raporlar(t0 + std::chrono::seconds(200)).empty());
}

// A and B alternate, yet each is written once and then counted 99 times. When C arrives, B is the
// last line written, so "önceki satır" is enough for it; A is further up, so its count waits for
// the interval and quotes the text. The 200 lines exceed the budget of 120, but folded repeats
// bring no budget report.
TEST(SatirSuzgeci, SirayiAlanTekrarlarKatlanir) {
  const char* cevap = "[%s] cevap hatası: %s";
  const Saat::time_point t0{};
  Suzulen s;
  for (int i = 0; i < 100; ++i) {
    s.ver(cevap, "A", t0);
    s.ver(cevap, "B", t0);
  }
  s.ver(nullptr, "C", t0 + std::chrono::seconds(1));
  s.ver(nullptr, "D", t0 + std::chrono::seconds(61));
  s.ver(cevap, "A", t0 + std::chrono::seconds(62));  // a repeat after the interval is written again
  EXPECT_EQ(s.yazilan, (std::vector<std::string>{"A", "B", "(önceki satır 99 kez daha yazılmadı)", "C",
                                                 "(şu satır 99 kez daha yazılmadı: A)", "D", "A"}));
}

TEST(SatirSuzgeci, UzunSelBoyuncaAzSatirYazilir) {
  // Ten minutes of joins, leaves and two kinds of garbage answer taking turns, 1,000 lines a second.
  const char* turler[] = {"[%s] %s → %s", "[%s] %s ← %s", "[%s] cevap hatası: %s"};
  Suzulen s;
  std::size_t verilen = 0;
  for (int ms = 0; ms < 600000; ++ms) {
    const int tur = ms % 3;
    // Every third ms is garbage, and its parity flips each time, so A and B alternate. The other
    // two kinds carry the number itself and never repeat.
    const std::string mesaj = tur == 2 ? (ms % 2 ? "A" : "B") : std::to_string(ms);
    s.ver(turler[tur], mesaj, Saat::time_point{} + std::chrono::milliseconds(ms));
    ++verilen;
  }
  // Each of the three kinds may write 120 lines at once and 30 more in each of the ten minutes,
  // 420 in all. With 40 to spare for reports that makes 1,300 out of 600,000 lines.
  EXPECT_LT(s.yazilan.size(), 3u * (120 + 10 * 30) + 40) << verilen;
}
