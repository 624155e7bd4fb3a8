/*
 * Turns a request path into the bytes and content type of a web file. oku first passes the path
 * through goreliYol, which decodes it, drops the query and resolves it to a relative name without
 * ".." segments. That one name then serves as the key into the built-in files or as a path below
 * the folder kok_, and its extension selects the type. A path that cannot be resolved and a file
 * that cannot be found both come back as an empty optional.
 */
#include "webkaynagi/WebKaynagi.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "temel/Utf8.h"
#include "webkaynagi/GomuluWeb.h"

namespace talvik {
namespace {

int hexDegeri(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> yuzdeCoz(std::string_view s) {
  std::string sonuc;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      sonuc += s[i];
      continue;
    }
    // Both digits must exist: "%4" at the end has i + 2 equal to the size and is refused, while
    // "%41" passes and gives 4 * 16 + 1 = 65, "A".
    if (i + 2 >= s.size()) return std::nullopt;
    const int yuksek = hexDegeri(s[i + 1]);
    const int dusuk = hexDegeri(s[i + 2]);
    if (yuksek < 0 || dusuk < 0) return std::nullopt;
    sonuc += static_cast<char>(yuksek * 16 + dusuk);
    i += 2;
  }
  return sonuc;
}

}  // namespace

std::optional<std::string> goreliYol(std::string_view istekYolu) {
  // Cut before decoding, so an encoded "%3F" stays part of the name instead of starting a query.
  istekYolu = istekYolu.substr(0, istekYolu.find('?'));
  // Decoding comes before the split, so "%2e%2e" and "%2F" meet the same segment rules as ".." and
  // "/". It runs only once: "%252e" becomes the literal text "%2e".
  const auto cozulmus = yuzdeCoz(istekYolu);
  if (!cozulmus || cozulmus->find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> parcalar;
  size_t bas = 0;
  while (bas <= cozulmus->size()) {
    size_t son = cozulmus->find('/', bas);
    if (son == std::string::npos) son = cozulmus->size();
    const std::string parca = cozulmus->substr(bas, son - bas);
    // Windows also splits at "\\" and reads "C:" or "a:b" (a stream) as more than a name.
    if (parca.find_first_of("\\:") != std::string::npos) return std::nullopt;
    if (parca == "..") {
      if (!parcalar.empty()) parcalar.pop_back();  // the root cannot be climbed
    } else if (!parca.empty() && parca != ".") {
      parcalar.push_back(parca);
    }
    bas = son + 1;
  }
  // "/a/" gives "a/index.html"; "/a/.." leaves no segments and gives "index.html".
  const bool klasor = cozulmus->empty() || cozulmus->back() == '/' || parcalar.empty();
  std::string yol;
  for (const auto& p : parcalar) yol += (yol.empty() ? "" : "/") + p;
  if (klasor) yol += yol.empty() ? "index.html" : "/index.html";
  return yol;
}

std::string_view icerikTuru(std::string_view dosyaAdi) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> turler{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".webmanifest", "application/manifest+json"},
  }};
  const size_t nokta = dosyaAdi.rfind('.');
  if (nokta != std::string_view::npos) {
    std::string uzanti(dosyaAdi.substr(nokta));
    std::transform(uzanti.begin(), uzanti.end(), uzanti.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The whole extension is compared in lower case, so "x.min.JS" matches ".js" and ".json" does
    // not.
    for (const auto& [u, tur] : turler) {
      if (u == uzanti) return tur;
    }
  }
  return "application/octet-stream";
}

WebKaynagi WebKaynagi::gomulu() { return WebKaynagi{}; }

WebKaynagi WebKaynagi::klasor(std::filesystem::path kok) {
  WebKaynagi k;
  k.kok_ = std::move(kok);
  return k;
}

std::optional<WebDosyasi> WebKaynagi::oku(std::string_view istekYolu) const {
  const auto yol = goreliYol(istekYolu);
  if (!yol) return std::nullopt;
  if (!kok_) {
    for (const auto& d : gomuluWeb()) {
      if (d.ad == *yol) return WebDosyasi{std::string(d.icerik), icerikTuru(*yol)};
    }
    return std::nullopt;
  }
  std::error_code ec;
  // yol never starts with "/", which matters because appending an absolute path would replace kok_
  // instead of extending it.
  const auto tam = *kok_ / utf8Yol(*yol);
  // The error_code overload reports a failed lookup as false rather than throwing; directories are
  // turned away here too.
  if (!std::filesystem::is_regular_file(tam, ec)) return std::nullopt;
  std::ifstream f(tam, std::ios::binary);
  if (!f) return std::nullopt;
  return WebDosyasi{std::string(std::istreambuf_iterator<char>(f), {}), icerikTuru(*yol)};
}

}  // namespace talvik
