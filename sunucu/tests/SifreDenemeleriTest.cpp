#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cekirdek/SifreDenemeleri.h"
#include "http/UzakAdres.h"
#include "metin/Bicim.h"

namespace talvik {
namespace {

using namespace std::chrono_literals;
using Saat = SifreDenemeleri::Saat;

const SifreDenemeleri::Kimlik kGonderen("10.0.0.5");
constexpr auto kOda = "oda";

UzakAdres uzak(const std::string& ip) { return UzakAdres(boost::asio::ip::make_address(ip), 5000); }

// `n` wrong guesses from kGonderen, each checked as soon as its turn comes; returns the time after them.
Saat::time_point yanlislar(SifreDenemeleri& d, Saat::time_point t, int n) {
  for (int i = 0; i < n; ++i) {
    auto sira = d.siraAl(kGonderen, kOda, "yanlis", t);
    t += sira.bekleme();
    sira.kullan();
    d.yanlis(kGonderen, kOda, t);
  }
  return t;
}

TEST(SifreDenemeleri, TekOturumunBeklemeleriBuyur) {
  SifreDenemeleri d;
  auto t = Saat::time_point{} + 1h;
  std::vector<Saat::duration> beklemeler;
  for (int i = 0; i < 16; ++i) {
    auto sira = d.siraAl(kGonderen, kOda, "yanlis", t);
    beklemeler.push_back(sira.bekleme());
    t += sira.bekleme();  // the answer comes at once after the turn
    sira.kullan();
    d.yanlis(kGonderen, kOda, t);
  }
  const std::vector<Saat::duration> beklenen{0s, 0s, 0s, 1s, 1s, 1s, 1s, 1s, 1s, 1s, 2s, 4s, 8s, 16s, 16s, 16s};
  EXPECT_EQ(beklemeler, beklenen);
  // Another sender never waited; a quarter of an hour later the sender starts afresh.
  EXPECT_EQ(d.siraAl(SifreDenemeleri::Kimlik("10.0.0.6"), kOda, "x", t).bekleme(), 0s);
  EXPECT_EQ(d.siraAl(kGonderen, kOda, "x", t + kSifreUnutma).bekleme(), 0s);
}

TEST(SifreDenemeleri, ParalelOturumlarSirayaGirer) {
  SifreDenemeleri d;
  const auto t = Saat::time_point{} + 1h;
  // Twelve sessions ask at the same moment: the waiting ones count, so the later ones queue.
  std::vector<SifreDenemeleri::Sira> siralar;
  for (int i = 0; i < 12; ++i) siralar.push_back(d.siraAl(kGonderen, kOda, "yanlis", t));
  const std::vector<Saat::duration> beklenen{0s, 0s, 0s, 1s, 2s, 3s, 4s, 5s, 6s, 7s, 9s, 13s};
  for (size_t i = 0; i < siralar.size(); ++i) EXPECT_EQ(siralar[i].bekleme(), beklenen[i]) << i;
}

TEST(SifreDenemeleri, KullanilmayanSiraGeriVerilir) {
  SifreDenemeleri d;
  auto t = Saat::time_point{} + 1h;
  for (int i = 0; i < 3; ++i) (void)d.siraAl(kGonderen, kOda, "dogru", t);
  EXPECT_EQ(d.siraAl(kGonderen, kOda, "dogru", t).bekleme(), 0s);
  // Fifty guesses hung up before their turns leave nothing behind for a neighbour.
  t = yanlislar(d, t, 3);
  {
    std::vector<SifreDenemeleri::Sira> kapananlar;
    for (int i = 0; i < 50; ++i) kapananlar.push_back(d.siraAl(kGonderen, kOda, "tahmin", t));
    EXPECT_GT(kapananlar.back().bekleme(), 5min);
  }
  EXPECT_EQ(d.siraAl(kGonderen, kOda, "dogru", t).bekleme(), 1s);
}

TEST(SifreDenemeleri, DogruSifreEviSiradanKurtarir) {
  SifreDenemeleri d;
  auto t = yanlislar(d, Saat::time_point{} + 1h, 3);
  // Twelve people of one household join at once with the right password after three typos.
  int erken = 0;
  std::vector<SifreDenemeleri::Sira> siralar;
  for (int i = 0; i < 12; ++i) siralar.push_back(d.siraAl(kGonderen, kOda, "dogru", t, [&erken] { ++erken; }));
  EXPECT_EQ(siralar[0].bekleme(), 1s);
  EXPECT_GT(siralar[11].bekleme(), 30s);
  // The first one's turn comes and it is let in: the others go at once, later ones take no turn.
  t += siralar[0].bekleme();
  siralar[0].kullan();
  d.dogru(kGonderen.gonderen, kOda, "dogru");
  EXPECT_EQ(erken, 11);
  EXPECT_EQ(d.siraAl(kGonderen, kOda, "dogru", t).bekleme(), 0s);
  // Another password still takes its turn behind the typos.
  EXPECT_EQ(d.siraAl(kGonderen, kOda, "baska", t).bekleme(), 1s);

  // Right joins do not keep the typos in mind: a quarter of an hour after the last one they are gone.
  auto sira = d.siraAl(kGonderen, "oda2", "dogru2", t + 10min);
  sira.kullan();
  d.dogru(kGonderen.gonderen, "oda2", "dogru2");
  EXPECT_EQ(d.siraAl(kGonderen, kOda, "baska", t + kSifreUnutma).bekleme(), 0s);
}

TEST(SifreDenemeleri, DegisenSifreYenidenSirayaGirer) {
  SifreDenemeleri d;
  auto t = yanlislar(d, Saat::time_point{} + 1h, 3);
  auto sira = d.siraAl(kGonderen, kOda, "eski", t);
  t += sira.bekleme();
  sira.kullan();
  d.dogru(kGonderen.gonderen, kOda, "eski");
  EXPECT_EQ(d.siraAl(kGonderen, kOda, "eski", t).bekleme(), 0s);
  // The room's password changed: the old one is wrong now and is a guess again.
  d.yanlis(kGonderen, kOda, t);
  EXPECT_GT(d.siraAl(kGonderen, kOda, "eski", t).bekleme(), 0s);
}

// What one guesser gains by spreading its guesses over many senders: the wider counters and the
// room's own take over. `adres(i)` is the address of the i-th guess; each guess is checked as soon
// as its turn comes. Returns the wait of the guess after them.
Saat::duration yayilmisTahminler(SifreDenemeleri& d, int n, const std::function<std::string(int)>& adres) {
  auto t = Saat::time_point{} + 1h;
  for (int i = 0; i < n; ++i) {
    const auto kim = SifreDenemeleri::kimlik(uzak(adres(i)));
    auto sira = d.siraAl(kim, kOda, "tahmin", t);
    t += sira.bekleme();
    sira.kullan();
    d.yanlis(kim, kOda, t);
  }
  return d.siraAl(SifreDenemeleri::kimlik(uzak(adres(n))), kOda, "tahmin", t).bekleme();
}

TEST(SifreDenemeleri, YayilanTahminlerGenisSayaclaraTakilir) {
  struct Durum {
    const char* ad;
    int n;
    std::function<std::string(int)> adres;
    Saat::duration enAz, enCok;
  };
  const auto bicimli = [](const char* bicim) { return [bicim](int i) { return bicimle(bicim, i); }; };
  const std::vector<Durum> durumlar{
      {"the /64s of one /56", 200, bicimli("2001:db8:0:%x::1"), 4s, 16s},
      {"the /56s of one /48", 200, [](int i) { return bicimle("2001:db8:0:%x00::1", i); }, 500ms, 16s},
      {"the addresses of one IPv4 /24", 200, bicimli("10.1.2.%d"), 500ms, 16s},
      {"a /48 each: the room's own count", 200, bicimli("2001:db8:%x::1"), 500ms, 16s},
      {"more senders than the tables hold", 5000, bicimli("2001:db8:%x::1"), 1s, 16s},
      // A LAN neighbour of a typist is not kept waiting: the /24 is only a budget.
      {"a LAN neighbour", 20, [](int i) { return i < 20 ? "192.168.1.5" : "192.168.1.6"; }, 0s, 0s},
  };
  for (const auto& d : durumlar) {
    SifreDenemeleri sd;
    const auto bekleme = yayilmisTahminler(sd, d.n, d.adres);
    EXPECT_GE(bekleme, d.enAz) << d.ad;
    EXPECT_LE(bekleme, d.enCok) << d.ad;
  }
}

TEST(UzakAdres, GonderenAnahtariVeMetni) {
  const struct {
    const char* ip;
    const char* anahtar;
    const char* metin;
  } tablo[] = {
      {"127.0.0.1", "127.0.0.1", "127.0.0.1:5000"},
      {"::ffff:10.1.2.3", "10.1.2.3", "10.1.2.3:5000"},
      {"2001:db8:1:2:aaaa::1", "2001:db8:1:2::/64", "[2001:db8:1:2:aaaa::1]:5000"},
      {"2001:db8:1:2:bbbb::9", "2001:db8:1:2::/64", "[2001:db8:1:2:bbbb::9]:5000"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64", "[2001:db8:1:3::1]:5000"},
  };
  for (const auto& d : tablo) {
    EXPECT_EQ(uzak(d.ip).gonderenAnahtari(), d.anahtar) << d.ip;
    EXPECT_EQ(uzak(d.ip).metin(), d.metin) << d.ip;
  }
}

}  // namespace
}  // namespace talvik
