#include "http/BaglantiSiniri.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "metin/Bicim.h"

using namespace talvik;

namespace {
const auto kEv = boost::asio::ip::make_address("203.0.113.5");
const auto kKomsu = boost::asio::ip::make_address("203.0.113.6");
}  // namespace

// A household's browsers keep idle connections open between requests: a new connection takes the
// place of the longest idle one, never that of a connection at work.
TEST(BaglantiSiniri, BostaBaglantiYeniyeYerAcar) {
  auto sinir = std::make_shared<BaglantiSiniri>(4096);
  std::vector<BaglantiSiniri::Bilet> biletler;
  for (auto b = BaglantiSiniri::al(sinir, kEv); b; b = BaglantiSiniri::al(sinir, kEv)) biletler.push_back(std::move(*b));
  ASSERT_EQ(biletler.size(), 64u);

  std::vector<int> kapanan;
  biletler[3].bosta([&] { kapanan.push_back(3); });
  biletler[5].bosta([&] { kapanan.push_back(5); });
  // A neighbour's idle connection is not given away while the server has room.
  auto komsu = BaglantiSiniri::al(sinir, kKomsu);
  komsu->bosta([&] { kapanan.push_back(-1); });

  auto yeni = BaglantiSiniri::al(sinir, kEv);
  ASSERT_TRUE(yeni);
  EXPECT_EQ(kapanan, std::vector<int>{3});
  EXPECT_FALSE(biletler[3].mesgul());  // its place went to the new one
  EXPECT_TRUE(biletler[5].mesgul());   // back at work: it keeps its place
  EXPECT_FALSE(BaglantiSiniri::al(sinir, kEv));

  // Every place comes back once, the given-away one included.
  biletler.clear();
  yeni.reset();
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(BaglantiSiniri::al(sinir, kEv)) << i;
}

// Floods of one connection per sender until the server refuses; then who still gets in. 256
// places: 32 kept for this computer, 32 before them for the LAN.
TEST(BaglantiSiniri, KalabaliklarBloklaraGoreSayilirLanaYerKalir) {
  struct Durum {
    const char* ad;
    std::function<std::string(int)> adres;
    std::size_t enCok;
  };
  const std::vector<Durum> durumlar{
      // Past half of the places a /48 that holds 16 × 8 gets no more.
      {"the /64s of one /48", [](int i) { return bicimle("2001:db8:1:%x::1", i); }, 128},
      {"a /48 each", [](int i) { return bicimle("2001:db8:%x::1", i + 0x100); }, 256 - 32 - 32},
      {"IPv4 addresses", [](int i) { return bicimle("198.51.%d.%d", i / 250, 1 + i % 250); }, 256 - 32 - 32},
  };
  for (const auto& d : durumlar) {
    auto sinir = std::make_shared<BaglantiSiniri>(256);
    std::vector<BaglantiSiniri::Bilet> sel;
    for (int i = 0; i < 1000; ++i) {
      auto b = BaglantiSiniri::al(sinir, boost::asio::ip::make_address(d.adres(i)));
      if (b) sel.push_back(std::move(*b));
    }
    EXPECT_EQ(sel.size(), d.enCok) << d.ad;
    for (const char* lan : {"192.168.1.20", "fe80::1", "fd00::5", "127.0.0.1"}) {
      EXPECT_TRUE(BaglantiSiniri::al(sinir, boost::asio::ip::make_address(lan))) << d.ad << " " << lan;
    }
  }
}
