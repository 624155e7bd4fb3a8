/*
 * Checks the two steps between a request and a page: turning the request path into a relative
 * name, and reading that name from a folder without leaving it.
 */
#include "webkaynagi/WebKaynagi.h"

#include <gtest/gtest.h>

#include "GeciciKlasor.h"

using namespace talvik;

// Escapes are decoded before dot segments are resolved, so "/%2e%2e/x" becomes "/../x" and then
// "x". A ".." at the root is dropped, while nullopt marks a path refused outright.
TEST(WebKaynagi, IstekYolundanDosyaYolu) {
  const struct {
    const char* istek;
    std::optional<std::string> yol;
  } durumlar[] = {
      {"/", "index.html"},
      {"/app.js?v=2", "app.js"},
      {"/a/../b.css", "b.css"},
      {"/../../etc/passwd", "etc/passwd"},
      {"/%2e%2e/x", "x"},
      {"/a/", "a/index.html"},
      {"/%zz", std::nullopt},
      {"/a%00b", std::nullopt},
      // A separator or a drive on Windows: never a name, on any system.
      {"/%5C..%5C..%5Coda.json", std::nullopt},
      {"/..\\oda.json", std::nullopt},
      {"/C:/Windows/win.ini", std::nullopt},
      {"/c%3A%5Cx", std::nullopt},
      {"/app.js:gizli", std::nullopt},
  };
  for (const auto& d : durumlar) EXPECT_EQ(goreliYol(d.istek), d.yol) << d.istek;
}

TEST(WebKaynagi, KlasorunDisiOkunmaz) {
  test::GeciciKlasor k;
  std::filesystem::create_directories(k / "web");
  test::dosyaYaz(k / "web" / "index.html", "sayfa");
  // Sits one level above the served folder, where an escaping request would find it.
  test::dosyaYaz(k / "oda.json", "gizli");
  const auto kaynak = WebKaynagi::klasor(k / "web");
  const auto sayfa = kaynak.oku("/");
  ASSERT_TRUE(sayfa);
  EXPECT_EQ(sayfa->icerik, "sayfa");
  EXPECT_EQ(sayfa->tur, "text/html; charset=utf-8");
  for (const char* istek : {"/../oda.json", "/%5C..%5Coda.json", "/..%5Coda.json"})
    EXPECT_FALSE(kaynak.oku(istek)) << istek;
}
