#include <gtest/gtest.h>

#include "KabukBetigi.h"
#include "SayfaKaynagi.h"
#include "TekKopya.h"

using namespace talvik::istemci;

TEST(BaslangicMesaji, RoundTripAndGarbage) {
  const std::vector<std::string> args = {"C:\\Program Files\\talvik-istemci.exe", "talvik://h/ş?sifre=\"\\", ""};
  const std::string mesaj = baslangicMesaji(args, "C:\\Çalışma");
  std::vector<std::string> okunan;
  std::string klasor;
  ASSERT_TRUE(baslangicMesajiOku(mesaj, okunan, klasor));
  EXPECT_EQ(okunan, args);
  EXPECT_EQ(klasor, "C:\\Çalışma");

  const std::string bozuklar[] = {
      "",
      mesaj.substr(0, mesaj.size() - 1),  // cut short
      mesaj + "x",                        // more than one start
      std::string("\xff\xff\xff\x7f", 4),   // a count with nothing behind it
      std::string("\xff\xff\xff\x7f\0\0\0\0\0\0\0\0", 12),  // two billion arguments in 12 bytes
      std::string("\x01\x00\x00\x00\xff\xff\xff\xff", 8),  // a length beyond any message
  };
  for (const auto& b : bozuklar) EXPECT_FALSE(baslangicMesajiOku(b, okunan, klasor)) << b.size();
}

TEST(KabukIstegi, NumberColonCommand) {
  const auto istek = kabukIstegi("12:baslangic_linki");
  ASSERT_TRUE(istek);
  EXPECT_EQ(istek->no, 12u);
  EXPECT_EQ(istek->komut, "baslangic_linki");
  EXPECT_EQ(kabukYaniti(*istek, R"("talvik://h/oda")"), R"({"no":12,"yanit":"talvik://h/oda"})");
  for (const char* bozuk : {"", ":x", "12", "x:12", "-1:x", "99999999999999999999999:x"}) {
    EXPECT_FALSE(kabukIstegi(bozuk)) << bozuk;
  }
}

TEST(BizimAdres, OnlyTheBuiltInOrigin) {
  const std::pair<const wchar_t*, bool> durumlar[] = {
      {L"http://talvik.localhost", true},
      {L"http://talvik.localhost/", true},
      {L"http://talvik.localhost/index.html?x=1", true},
      {L"http://talvik.localhost.example/", false},
      {L"http://talvik.localhostx/", false},
      {L"https://talvik.localhost/", false},
      {L"http://localhost/", false},
      {L"http://10.0.0.5:7400/", false},
  };
  for (const auto& [adres, beklenen] : durumlar) EXPECT_EQ(bizimAdres(adres), beklenen);
  EXPECT_EQ(sayfaAdresi("index.html"), L"http://talvik.localhost/index.html");
}
