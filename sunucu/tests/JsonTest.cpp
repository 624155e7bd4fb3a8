/*
 * Pins the JSON layer that the settings build on: escaping and layout on the writing side, then
 * parsing, error positions and the filling of struct fields on the reading side. jsonIlkDeger
 * stops after the first value, while jsonTekDeger wants the whole text to be one value. Both
 * return a result that holds either the value or an error, so the tests check it before they use
 * it.
 */
#include <gtest/gtest.h>

#include "json/JsonOkuyucu.h"
#include "json/JsonYazici.h"
#include "temel/JsonMetni.h"

using namespace talvik;

TEST(JsonYazici, MetinKacislari) {
  struct Durum {
    std::string girdi, beklenen;
  };
  const Durum durumlar[] = {
      {"düz Türkçe ğüşıöç", "\"düz Türkçe ğüşıöç\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x01\x1f\b\f\0", 5), R"("\u0001\u001f\u0008\u000c\u0000")"},
      {"<b>&amp;</b>", R"("\u003cb\u003e\u0026amp;\u003c/b\u003e")"},
      {"\u2028\u2029", R"("\u2028\u2029")"},
      {"\x7f/", "\"\x7f/\""},
      {"a\xff" "b", R"("a\ufffdb")"},
      {"\xc3", R"("\ufffd")"},                     // cut short
      {"\xe2\x82", R"("\ufffd\ufffd")"},           // each invalid byte on its own
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // an encoded surrogate
      {"\xc0\xaf", R"("\ufffd\ufffd")"},           // overlong
      {"\xf0\x9f\x8e\xa4", "\"\xf0\x9f\x8e\xa4\""},
  };
  for (const Durum& d : durumlar) {
    std::string cikti;
    jsonMetniEkle(cikti, d.girdi);
    EXPECT_EQ(cikti, d.beklenen);
  }
}

TEST(JsonYazici, GirintiVeBosKaplar) {
  auto yaz = [](bool girintili) {
    JsonYazici y(girintili);
    y.nesneBasla().anahtar("a").sayi(-1).anahtar("b").diziBasla().diziBitir().anahtar("c").nesneBasla().nesneBitir();
    y.anahtar("d").diziBasla().mantiksal(true).nesneBasla().anahtar("e").bos().nesneBitir().ham("[1]").diziBitir();
    y.nesneBitir();
    return std::move(y).al();
  };
  // ham puts its text in as it stands, so [1] stays on one line in the indented form too. Empty
  // arrays and objects are not broken over lines either.
  EXPECT_EQ(yaz(false), R"({"a":-1,"b":[],"c":{},"d":[true,{"e":null},[1]]})");
  EXPECT_EQ(yaz(true),
            "{\n  \"a\": -1,\n  \"b\": [],\n  \"c\": {},\n  \"d\": [\n    true,\n    {\n      \"e\": null\n    },\n"
            "    [1]\n  ]\n}");
}

// The same trailing text is ignored by one function and refused by the other; white space at the
// end is accepted. A byte order mark is an error at this level, so ayarCoz has to drop it first.
TEST(JsonOkuyucu, IlkDegerSonrasiOkunmaz) {
  EXPECT_EQ(*jsonIlkDeger(R"({"a":1} {bozuk)"), JsonDeger::parse(R"({"a":1})"));
  EXPECT_EQ(*jsonIlkDeger("null x"), JsonDeger());
  EXPECT_FALSE(jsonTekDeger(R"({"a":1} x)"));
  EXPECT_TRUE(jsonTekDeger(" {\"a\":1} \r\n\t"));
  for (const char* bozuk : {"", "  ", "{", "{\"a\":}", "\xEF\xBB\xBF{}", "[1,]", "{'a':1}", "\"\x01\""})
    EXPECT_FALSE(jsonIlkDeger(bozuk)) << bozuk;
}

TEST(JsonOkuyucu, HataMesajiYeriGosterir) {
  auto s = jsonTekDeger("{\n  \"a\": 1\n  \"b\": 2\n}");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.hata().mesaj, "geçersiz JSON: satır 3, sütun 3: beklenmeyen '\"b\"'");
  EXPECT_EQ(jsonTekDeger("{\"a\":").hata().mesaj, "geçersiz JSON: satır 1, sütun 6: metin erken bitti");
}

// Browsers may send texts that are not valid UTF-8, or lone surrogate escapes; these read as
// U+FFFD instead of failing the message.
TEST(JsonOkuyucu, BozukKarakterlerYerineKonan) {
  struct Durum {
    std::string girdi, beklenen;
  };
  const Durum durumlar[] = {
      {"\"a\xff\"", "a\xef\xbf\xbd"},
      {R"("\ud800x")", "\xef\xbf\xbdx"},
      {R"("\udc00")", "\xef\xbf\xbd"},
      {R"("\ud800\u0041")", "\xef\xbf\xbd" "A"},
      {R"("\ud83c\udfa4")", "\xf0\x9f\x8e\xa4"},
      {R"("\\ud800")", "\\ud800"},
  };
  for (const Durum& d : durumlar) {
    auto j = jsonTekDeger(d.girdi);
    ASSERT_TRUE(j) << d.girdi << ": " << j.hata().mesaj;
    EXPECT_EQ(j->get<std::string>(), d.beklenen);
  }
}

TEST(JsonOkuyucu, AnahtarlarBelgeSirasiyla) {
  struct Kayit {
    std::string ad;
    int sayi = 0;
  };
  // Gives the error text, empty on success, together with the struct. alan ties a key to a field
  // of k, so k is filled while nesneOku runs and must be returned after it.
  auto oku = [](std::string_view metin) {
    Kayit k;
    auto s = nesneOku(*jsonTekDeger(metin), {alan("ad", k.ad), alan("sayi", k.sayi)});
    return std::pair{s ? std::string() : alanHatasi(s.hata()), k};
  };
  // The later key wins, also over an exact match; repeated keys are all seen; null changes nothing.
  EXPECT_EQ(oku(R"({"ad":"a","AD":"b"})").second.ad, "b");
  EXPECT_EQ(oku(R"({"AD":"a","ad":"b","Ad":"c"})").second.ad, "c");
  EXPECT_EQ(oku(R"({"ad":"a","aD":"b","ad":"c"})").second.ad, "c");
  EXPECT_EQ(oku(R"({"ad":"a","Ad":null})").second.ad, "a");
  EXPECT_EQ(oku(R"({"ad":"a","başka":[1,{}]})").first, "");

  struct Sayi {
    const char* json;
    int beklenen;
    const char* hata;
  };
  // The spelling decides, not the value: 7400.0 and 7.4e3 are refused although both are whole. The
  // limits are those of a 32-bit int, so -2147483648 passes and 2147483648 is one too many.
  for (const Sayi& s : {Sayi{R"({"sayi":7400})", 7400, ""}, Sayi{R"({"sayi":-0})", 0, ""},
                        Sayi{R"({"sayi":-2147483648})", -2147483648, ""},
                        Sayi{R"({"sayi":7400.0})", 0, "\"sayi\" alanında tam sayı bekleniyordu, kesirli sayı bulundu"},
                        Sayi{R"({"sayi":7.4e3})", 0, "\"sayi\" alanında tam sayı bekleniyordu, kesirli sayı bulundu"},
                        Sayi{R"({"sayi":2147483648})", 0, "\"sayi\" alanında 2147483648 sınırların dışında"},
                        Sayi{R"({"sayi":"1"})", 0, "\"sayi\" alanında tam sayı bekleniyordu, metin bulundu"},
                        Sayi{R"({"sayi":true})", 0, "\"sayi\" alanında tam sayı bekleniyordu, mantıksal değer bulundu"}}) {
    const auto [hata, k] = oku(s.json);
    EXPECT_EQ(hata, s.hata) << s.json;
    // After an error the field is not checked; the 0 in those rows has no meaning.
    if (!*s.hata) {
      EXPECT_EQ(k.sayi, s.beklenen) << s.json;
    }
  }
}

// Deep nesting is an ordinary error, however deep; the limit leaves room for every real document.
TEST(JsonOkuyucu, DerinlikSiniri) {
  const auto ic = [](std::size_t derinlik, char ac, char kapa) {
    return std::string(derinlik, ac) + std::string(derinlik, kapa);
  };
  EXPECT_TRUE(jsonTekDeger(ic(32, '[', ']')));
  // 33 is the first depth refused. The huge ones make sure that the parser gives up at the limit,
  // as recursion to such a depth could exhaust the stack.
  for (std::size_t derinlik : {33, 8000, 1000000}) {
    auto s = jsonIlkDeger(ic(derinlik, '[', ']'));
    ASSERT_FALSE(s) << derinlik;
    EXPECT_EQ(s.hata().mesaj, "geçersiz JSON: 32 düzeyden derin iç içe değer");
  }
  // Objects count towards the same limit as arrays.
  std::string nesneler;
  for (int i = 0; i < 100000; ++i) nesneler += "{\"a\":";
  EXPECT_FALSE(jsonIlkDeger(nesneler + "1" + std::string(100000, '}')));
}
