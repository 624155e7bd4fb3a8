#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "metin/Kimlik.h"
#include "metin/Metin.h"
#include "metin/OdaKimligi.h"

using namespace talvik;

TEST(Metin, Kirp) {
  struct Durum {
    std::string girdi;
    std::size_t enCok;
    std::string beklenen;
  };
  const Durum durumlar[] = {
      {"  Ali  ", 30, "Ali"},
      {"\t\n\v\f\r Ali\xc2\x85\xc2\xa0\xe3\x80\x80\xe2\x80\xa8\xe2\x80\x8a", 30, "Ali"},
      {"\xe2\x80\x8b" "Ali", 30, "\xe2\x80\x8b" "Ali"},  // ZERO WIDTH SPACE is not white space
      {"ğüşıöç", 3, "ğüş"},
      {"abc", 3, "abc"},
      {"a\xff" "b", 3, "a\xff" "b"},      // not cut: returned as it is
      {"a\xff" "bc", 3, "a\xef\xbf\xbd" "b"},  // cut: the invalid byte counts once and is replaced
      {"\xff\xfe", 1, "\xef\xbf\xbd"},
      {"ab cd", 3, "ab "},                  // the cut is not trimmed again
      {"  ", 5, ""},
      {"\xff ", 5, "\xff"},
  };
  for (const Durum& d : durumlar) EXPECT_EQ(kirp(d.girdi, d.enCok), d.beklenen) << d.girdi;
  EXPECT_EQ(bosluklariKirp("\xe2\x80\x80 x \xe2\x80\x81"), "x");
}

TEST(Metin, TemizAd) {
  struct Durum {
    std::string girdi, beklenen;
  };
  const Durum durumlar[] = {
      {"", "Misafir"},
      {" \t\xe3\x80\x80 ", "Misafir"},
      {" Ayşe ", "Ayşe"},
      {std::string(30, 'x'), std::string(24, 'x')},
      {std::string(24, 'y'), std::string(24, 'y')},
      {"ğğğğğğğğğğğğğğğğğğğğğğğğğ", "ğğğğğğğğğğğğğğğğğğğğğğğğ"},
      {std::string(23, 'a') + " b", std::string(23, 'a') + " "},
      // Control, format and separator characters go before trimming and cutting.
      {"Ali\n2026/01/01 00:00:00 sahte", "Ali2026/01/01 00:00:00 s"},
      {std::string("A\0y\x7f\xc2\x85\r\tşe", 11), "Ayşe"},
      {"\xe2\x80\xae" "evil\xe2\x80\xac", "evil"},            // bidirectional override
      {"\xe2\x80\x8b" "B\xe2\x80\x8d\xef\xbb\xbf\xc2\xad", "B"},  // zero-width, BOM, soft hyphen
      {"\xe2\x80\xa8\xe2\x81\xa6\xf3\xa0\x80\x81", "Misafir"},
      {" \xe2\x80\x8b x", "x"},
      {"\xff", "\xff"},
      {"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x92\xbb", "\xf0\x9f\x91\xa8\xf0\x9f\x92\xbb"},
      // Letters and marks that draw nothing: Hangul fillers, Khmer inherent vowels, blank Braille.
      {"admin\u3164", "admin"},
      {"ad\u115Fmi\u1160n\uFFA0", "admin"},
      {"\u3164\u2800\u2800", "Misafir"},
      {"x\u17B4\u17B5\u034F\u180B", "x"},
      // Marks with nothing to sit on go; marks on a letter, and scripts built of them, stay.
      {"\u0301\u0308\u0301", "Misafir"},
      {" \u0301 \u20DD" "Efe", "Efe"},
      {"e\u0301", "e\u0301"},
      {"\u0928\u092E\u0938\u094D\u0924\u0947", "\u0928\u092E\u0938\u094D\u0924\u0947"},
      {"\uAE40\uBBFC\uC218", "\uAE40\uBBFC\uC218"},
  };
  for (const Durum& d : durumlar) EXPECT_EQ(temizAd(d.girdi), d.beklenen) << d.girdi;
}

TEST(OdaKimligi, Tablo) {
  struct Durum {
    std::string ad, kimlik;
  };
  const Durum durumlar[] = {
      {"Genel Sohbet", "genel-sohbet"},
      {"Çalışma Odası", "calisma-odasi"},
      {"Ünlü İsimler 2", "unlu-isimler-2"},
      {"ĞÖŞÇÜ ğöşçü ıİ", "goscu-goscu-ii"},
      {"!!!", "oda"},
      {"", "oda"},
      {"  --Oyun!!  Gecesi--  ", "oyun-gecesi"},
      {"\xe2\x84\xaa" "elvin", "kelvin"},    // KELVIN SIGN lower-cases to k
      {"Straße", "stra-e"},
      {"日本語", "oda"},
      {"a\xff" "b", "a-b"},
      {"abcdefghijklmnopqrstuvw-yz", "abcdefghijklmnopqrstuvw"},  // cut at 24 bytes, hyphen dropped
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
  };
  for (const Durum& d : durumlar) EXPECT_EQ(odaKimligi(d.ad), d.kimlik) << d.ad;
  EXPECT_EQ(trHarf("Işık ÇAĞ Öğüş x"), "Isik cAg ogus x");
}

TEST(Kimlik, OnIkiKucukHex) {
  const std::regex bicim("[0-9a-f]{12}");
  std::set<std::string> gorulen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = newID();
    EXPECT_TRUE(std::regex_match(id, bicim)) << id;
    gorulen.insert(id);
  }
  EXPECT_EQ(gorulen.size(), 200u);
}
