/*
 * Checks the client's shared rules on plain values, with no window or web view. Lookups and
 * conversions run over tables of input and expected result, and a failing row usually names its
 * input. The start-up link and the push-to-talk state change as they are used, so those tests are
 * call sequences in which the order of the lines matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <tuple>
#include <vector>

#include "BaslangicLinki.h"
#include "GenelTus.h"
#include "KabukKomutu.h"
#include "Link.h"
#include "SayfaKokeni.h"
#include "TarayiciDaveti.h"

using namespace talvik::istemci;

// The scheme matches in either case, but the link comes back exactly as typed, since room and
// password may depend on case. The first matching argument wins, and the match has to begin at the
// argument's first character and include both slashes.
TEST(LinkBul, CommandLines) {
  struct Durum {
    std::vector<std::string> args;
    std::optional<std::string> link;
  };
  const Durum durumlar[] = {
      {{"talvik-istemci"}, std::nullopt},
      {{"talvik-istemci", "talvik://10.0.0.5:7400/oda"}, "talvik://10.0.0.5:7400/oda"},
      {{"talvik-istemci", "TALVIK://10.0.0.5:7400/oda"}, "TALVIK://10.0.0.5:7400/oda"},
      {{"talvik-istemci", "TaLvIk://h/Oda?sifre=AbC"}, "TaLvIk://h/Oda?sifre=AbC"},
      {{"talvik-istemci", "talvik://a/bir", "talvik://b/iki"}, "talvik://a/bir"},
      {{"talvik-istemci", "--x", "talvik://a/bir"}, "talvik://a/bir"},
      {{"talvik-istemci", "talvik:10.0.0.5:7400/oda"}, std::nullopt},
      {{"talvik-istemci", "talvik:/10.0.0.5/oda"}, std::nullopt},
      {{"talvik-istemci", "http://10.0.0.5:7400/"}, std::nullopt},
      {{"talvik-istemci", " talvik://a/"}, std::nullopt},
      // Only ASCII letters fold: a dotless "ı" is not an "i".
      {{"talvik-istemci", "TALVıK://a/"}, std::nullopt},
      {{"talvik-istemci", "talvik://h/oda?sifre=şüğ"}, "talvik://h/oda?sifre=şüğ"},
      // The program path itself never counts.
      {{"talvik://a/"}, std::nullopt},
  };
  // Every row has at least the program name, so back() is valid.
  for (const auto& d : durumlar) EXPECT_EQ(linkBul(d.args), d.link) << d.args.back();
}

TEST(LinkAcBetigi, LinkIsOneJsonString) {
  const std::pair<std::string, std::string> durumlar[] = {
      {"talvik://h:1/oda?sifre=a b", R"(window.talvikLinkAc && window.talvikLinkAc("talvik://h:1/oda?sifre=a b"))"},
      {"talvik://h/\");alert(1);(\"", R"(window.talvikLinkAc && window.talvikLinkAc("talvik://h/\");alert(1);(\""))"},
      {"talvik://h/a\\b\n\t\x01\x1f", R"(window.talvikLinkAc && window.talvikLinkAc("talvik://h/a\\b\n\t\u0001\u001f"))"},
      {"talvik://h/oda?sifre=şüğ", R"(window.talvikLinkAc && window.talvikLinkAc("talvik://h/oda?sifre=şüğ"))"},
  };
  for (const auto& [link, betik] : durumlar) EXPECT_EQ(linkAcBetigi(link), betik);
}

TEST(BaslangicLinki, HandedOutOnceEvenToRacingCallers) {
  BaslangicLinki bos(std::nullopt);
  EXPECT_EQ(bos.al(), std::nullopt);

  BaslangicLinki baslangic(std::string("talvik://h/oda"));
  // Sized before the threads start: each one writes its own element, so the vector itself needs no
  // lock.
  std::vector<std::optional<std::string>> alinan(8);
  std::vector<std::thread> iplikler;
  for (auto& a : alinan) iplikler.emplace_back([&] { a = baslangic.al(); });
  for (auto& t : iplikler) t.join();
  // Exactly one of the eight callers may get the link; the other seven get nullopt.
  EXPECT_EQ(std::count(alinan.begin(), alinan.end(), std::optional<std::string>("talvik://h/oda")), 1);
  EXPECT_EQ(baslangic.al(), std::nullopt);
}

// The unknown command runs first, which also shows that it does not use up the link. The first
// real request takes it, quoted and escaped as JSON, so the second finds nothing and answers null.
TEST(KabukKomutu, StartUpLinkOnceAsJsonThenNull) {
  BaslangicLinki baslangic(std::string("TALVIK://h/\"oda\""));
  EXPECT_EQ(kabukKomutu("bilinmeyen", baslangic), "null");
  EXPECT_EQ(kabukKomutu("baslangic_linki", baslangic), R"("TALVIK://h/\"oda\"")");
  EXPECT_EQ(kabukKomutu("baslangic_linki", baslangic), "null");
}

TEST(TarayiciDaveti, FromInviteLinks) {
  const std::pair<std::string, std::optional<std::string>> durumlar[] = {
      {"talvik://10.77.9.1:7400/oda?sifre=x", "https://10.77.9.1:7400/#oda?sifre=x"},
      {"TALVIK://ev.example:7400/Oda%20Bir", "https://ev.example:7400/#Oda%20Bir"},
      {"talvik://[fe80::1]:7400/oda", "https://[fe80::1]:7400/#oda"},
      {"talvik://10.0.0.5:7400", "https://10.0.0.5:7400/"},
      {"talvik://10.0.0.5:7400/", "https://10.0.0.5:7400/"},
      // What would end the address or split the command line is escaped, the rest kept.
      {"talvik://h:1/oda?sifre=a b\"#ş", "https://h:1/#oda?sifre=a%20b%22%23%C5%9F"},
      {"talvik://", std::nullopt},
      {"talvik:///oda", std::nullopt},
      {"talvik://a b:1/oda", std::nullopt},
      {"talvik://kotu@h:1/oda", std::nullopt},
      {"talvik://h\\x:1/oda", std::nullopt},
  };
  for (const auto& [link, adres] : durumlar) EXPECT_EQ(tarayiciDavetiAdresi(link), adres) << link;
}

// Each row has a key's code name, its evdev number and its scan code. Extended keys carry 0xE0 in
// the high byte, which is what tells ControlRight (0xE01D) from ControlLeft (0x1D).
TEST(GenelTus, CodesByPosition) {
  const std::tuple<const char*, int, int> durumlar[] = {
      {"KeyV", 47, 0x2F},           {"Digit0", 11, 0x0B},          {"F8", 66, 0x42},
      {"Space", 57, 0x39},          {"ControlLeft", 29, 0x1D},     {"ControlRight", 97, 0xE01D},
      {"AltRight", 100, 0xE038},    {"ArrowUp", 103, 0xE048},      {"F13", 183, 0x64},
      {"F24", 194, 0x76},           {"IntlBackslash", 86, 0x56},   {"MetaLeft", 125, 0xE05B},
  };
  for (const auto& [kod, evdev, tarama] : durumlar) {
    const auto k = tusKodlari(kod);
    // ASSERT rather than EXPECT: the lines below dereference k.
    ASSERT_TRUE(k) << kod;
    EXPECT_EQ(k->evdev, evdev) << kod;
    EXPECT_EQ(k->taramaKodu, tarama) << kod;
  }
  // Names match exactly, so another case or a trailing space finds nothing.
  for (const char* yok : {"", "keyv", "KeyV ", "Pause", "NumLock", "F25", "Fn"}) EXPECT_FALSE(tusKodlari(yok)) << yok;
}

// A request is recognised by its prefix including the colon. An empty key name still counts as a
// request and gives "", unlike another command, which gives nullopt. TusDurumu then reports only
// changes of the watched key, so repeats while it is held stay silent.
TEST(GenelTus, RequestAndTransitions) {
  EXPECT_EQ(genelTusIstegi("genel_tus:KeyV"), "KeyV");
  EXPECT_EQ(genelTusIstegi("genel_tus:"), "");
  EXPECT_FALSE(genelTusIstegi("baslangic_linki"));
  EXPECT_FALSE(genelTusIstegi("genel_tusKeyV"));

  TusDurumu d;
  EXPECT_FALSE(d.gecis(true)) << "nothing watched";
  d.izle("F8");
  EXPECT_FALSE(d.gecis(false)) << "a release first is no change";
  EXPECT_EQ(d.gecis(true), R"({"tus":"F8","basili":true})");
  EXPECT_FALSE(d.gecis(true)) << "repeat";
  EXPECT_EQ(d.gecis(false), R"({"tus":"F8","basili":false})");
  d.izle("Quote");
  EXPECT_EQ(d.gecis(true), R"({"tus":"Quote","basili":true})");
  // Quote is still down here. Watching another key has to forget that, or the release would be
  // reported for KeyB, which was never pressed.
  d.izle("KeyB");
  EXPECT_FALSE(d.gecis(false)) << "a new key starts released";
}

// The origin has to be followed by "/" or by nothing: "talvik.localhost.example" and
// "talvik.localhost:8080" both begin with the right text and still fail.
TEST(SayfaKokeni, OnlyTheBuiltInOriginAndOnlyTheMicrophone) {
  const struct {
    const char* adres;
    const char* sema;
    bool bizim;
  } durumlar[] = {
      {"http://talvik.localhost", "http", true},
      {"http://talvik.localhost/", "http", true},
      {"http://talvik.localhost/index.html?x=1", "http", true},
      {"talvik-istemci://talvik.localhost/app.js", "talvik-istemci", true},
      {"http://talvik.localhost.example/", "http", false},
      {"http://talvik.localhostx/", "http", false},
      {"http://talvik.localhost:8080/", "http", false},
      {"https://talvik.localhost/", "http", false},
      {"talvik-istemci://talvik.localhost/", "http", false},
      {"http://user@talvik.localhost/", "http", false},
      {"http://localhost/", "http", false},
      {"http://10.0.0.5:7400/", "http", false},
  };
  for (const auto& d : durumlar) {
    EXPECT_EQ(bizimAdres(d.adres, d.sema), d.bizim) << d.adres;
    EXPECT_EQ(yetkiVerilir(Yetki::mikrofon, d.adres, d.sema), d.bizim) << d.adres;
    EXPECT_EQ(yetkiVerilir(Yetki::sesCalma, d.adres, d.sema), d.bizim) << d.adres;
    // Other permissions are refused even to our own pages.
    EXPECT_FALSE(yetkiVerilir(Yetki::baska, d.adres, d.sema)) << d.adres;
  }
  EXPECT_EQ(sayfaKokeni("http"), "http://talvik.localhost");
}
