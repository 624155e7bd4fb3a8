/*
 * Feeds hand-made input straight to the parsers and formatters of the Windows client: the start
 * message passed between copies, the shell's numbered requests, the page address check and the
 * keyboard hook. Each test pairs accepted input with near misses that must be refused or ignored.
 * Only the key test carries state from one step to the next, in a TusDurumu, so the order of its
 * events matters.
 */
#include <gtest/gtest.h>

#include "KabukBetigi.h"
#include "SayfaKaynagi.h"
#include "TekKopya.h"
#include "TusKancasi.h"

using namespace talvik::istemci;

TEST(BaslangicMesaji, RoundTripAndGarbage) {
  // The arguments include a space, non-ASCII text, a quote, a backslash and an empty last one, so
  // a format that splits or trims text would fail the comparison.
  const std::vector<std::string> args = {"C:\\Program Files\\talvik-istemci.exe", "talvik://h/ş?sifre=\"\\", ""};
  const std::string mesaj = baslangicMesaji(args, "C:\\Çalışma");
  std::vector<std::string> okunan;
  std::string klasor;
  ASSERT_TRUE(baslangicMesajiOku(mesaj, okunan, klasor));
  EXPECT_EQ(okunan, args);
  EXPECT_EQ(klasor, "C:\\Çalışma");

  // The literals with a length after them contain zero bytes or stand for exact sizes; without the
  // length, the string would end at the first zero.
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
  // In turn: nothing at all, no number, no colon, a number that is not one, a negative number, and
  // one too large for 64 bits.
  for (const char* bozuk : {"", ":x", "12", "x:12", "-1:x", "99999999999999999999999:x"}) {
    EXPECT_FALSE(kabukIstegi(bozuk)) << bozuk;
  }
}

TEST(BizimAdres, TheSharedCheckOnWideText) {
  EXPECT_TRUE(bizimAdres(L"http://talvik.localhost/index.html?x=1"));
  EXPECT_FALSE(bizimAdres(L"http://talvik.localhost.example/"));
  EXPECT_EQ(sayfaAdresi("index.html"), L"http://talvik.localhost/index.html");
}

TEST(TusKancasi, HookEventsToPageMessages) {
  const auto tus = [](DWORD tarama, DWORD bayrak) {
    KBDLLHOOKSTRUCT k{};
    k.scanCode = tarama;
    k.flags = bayrak;
    return k;
  };
  // The extended flag adds the 0xE0 prefix, so 0x1D becomes 0xE01D, while the key-up flag leaves
  // the code alone.
  EXPECT_EQ(kancaTaramaKodu(tus(0x1D, 0)), 0x1D);
  EXPECT_EQ(kancaTaramaKodu(tus(0x1D, LLKHF_EXTENDED | LLKHF_UP)), 0xE01D);

  // Right Ctrl watched: the left one, repeats and other keys say nothing.
  TusDurumu d;
  d.izle("ControlRight");
  const int sag = tusKodlari("ControlRight")->taramaKodu;
  const std::pair<WPARAM, KBDLLHOOKSTRUCT> olaylar[] = {
      {WM_KEYDOWN, tus(0x1D, 0)},                              // left Ctrl
      {WM_KEYDOWN, tus(0x1D, LLKHF_EXTENDED)},                 // pressed
      {WM_KEYDOWN, tus(0x1D, LLKHF_EXTENDED)},                 // repeat
      {WM_KEYDOWN, tus(0x2F, 0)},                              // V
      {WM_KEYUP, tus(0x1D, LLKHF_EXTENDED | LLKHF_UP)},        // released
      {WM_SYSKEYDOWN, tus(0x1D, LLKHF_EXTENDED | LLKHF_ALTDOWN)},  // with Alt held
      {WM_SYSKEYUP, tus(0x1D, LLKHF_EXTENDED | LLKHF_UP)},
  };
  std::vector<std::string> mesajlar;
  for (const auto& [olay, k] : olaylar) {
    // Seven events give four messages: left Ctrl, the repeat and V yield none. The second press
    // arrives as WM_SYSKEYDOWN and must count like a plain one.
    if (const auto m = kancaMesaji(d, sag, olay, k)) mesajlar.push_back(*m);
  }
  EXPECT_EQ(mesajlar, (std::vector<std::string>{
                          R"({"tus":"ControlRight","basili":true})",
                          R"({"tus":"ControlRight","basili":false})",
                          R"({"tus":"ControlRight","basili":true})",
                          R"({"tus":"ControlRight","basili":false})",
                      }));
}
