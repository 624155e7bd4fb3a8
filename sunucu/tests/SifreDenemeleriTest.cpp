#include <gtest/gtest.h>

#include <vector>

#include "cekirdek/SifreDenemeleri.h"
#include "cekirdek/UzakAdres.h"

namespace talvik {
namespace {

using namespace std::chrono_literals;
using Saat = SifreDenemeleri::Saat;

TEST(SifreDenemeleri, TekOturumunBeklemeleriBuyur) {
  SifreDenemeleri d;
  auto t = Saat::time_point{} + 1h;
  std::vector<Saat::duration> beklemeler;
  for (int i = 0; i < 16; ++i) {
    const auto sira = d.siraAl("10.0.0.5", t);
    beklemeler.push_back(sira.bekleme());
    t += sira.bekleme();  // the answer comes at once after the turn
    d.yanlis("10.0.0.5", t);
  }
  const std::vector<Saat::duration> beklenen{0s, 0s, 0s, 1s, 1s, 1s, 1s, 1s, 1s, 1s, 2s, 4s, 8s, 16s, 16s, 16s};
  EXPECT_EQ(beklemeler, beklenen);
  // A quarter of an hour later the sender starts afresh; another sender never waited.
  EXPECT_EQ(d.siraAl("10.0.0.5", t + kSifreUnutma).bekleme(), 0s);
  EXPECT_EQ(d.siraAl("10.0.0.6", t).bekleme(), 0s);
}

TEST(SifreDenemeleri, ParalelOturumlarSirayaGirer) {
  SifreDenemeleri d;
  const auto t = Saat::time_point{} + 1h;
  // Twelve sessions ask at the same moment: the waiting ones count, so the later ones queue.
  std::vector<SifreDenemeleri::Sira> siralar;
  for (int i = 0; i < 12; ++i) siralar.push_back(d.siraAl("10.0.0.5", t));
  const std::vector<Saat::duration> beklenen{0s, 0s, 0s, 1s, 2s, 3s, 4s, 5s, 6s, 7s, 9s, 13s};
  for (size_t i = 0; i < siralar.size(); ++i) EXPECT_EQ(siralar[i].bekleme(), beklenen[i]) << i;
}

TEST(SifreDenemeleri, DogruSifreBeklemeBirakmaz) {
  SifreDenemeleri d;
  const auto t = Saat::time_point{} + 1h;
  for (int i = 0; i < 3; ++i) {
    (void)d.siraAl("10.0.0.5", t);  // a right password: the turn is given back, nothing counted
  }
  EXPECT_EQ(d.siraAl("10.0.0.5", t).bekleme(), 0s);
}

TEST(UzakAdres, GondereninAnahtari) {
  const std::vector<std::pair<std::string, std::string>> tablo{
      {"127.0.0.1:5000", "127.0.0.1"},
      {"[::ffff:10.1.2.3]:80", "10.1.2.3"},
      {"[2001:db8:1:2:aaaa::1]:5000", "2001:db8:1:2::/64"},
      {"[2001:db8:1:2:bbbb::9]:6000", "2001:db8:1:2::/64"},
      {"[2001:db8:1:3::1]:5000", "2001:db8:1:3::/64"},
      {"garip", "garip"},
  };
  for (const auto& [adres, anahtar] : tablo) EXPECT_EQ(gondereninAnahtari(adres), anahtar) << adres;
}

}  // namespace
}  // namespace talvik
