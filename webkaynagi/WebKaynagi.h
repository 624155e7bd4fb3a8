#pragma once
// Where the web client's files come from: the files built into the program, or a folder on disk
// that is read afresh at every request. The server and both desktop clients answer with it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvik {

struct WebDosyasi {
  std::string icerik;
  std::string_view tur;  // the content type, as icerikTuru gives it
};

class WebKaynagi {
 public:
  static WebKaynagi gomulu();
  static WebKaynagi klasor(std::filesystem::path kok);

  // The file for a request path ("/", "/app.js", "/a/../b.css?x=1"); none when missing.
  std::optional<WebDosyasi> oku(std::string_view istekYolu) const;

 private:
  std::optional<std::filesystem::path> kok_;  // none: built-in files
};

// The file's path below the web root for a request path: "%xx" decoded, "." and ".." resolved,
// query dropped ("/.." stays at the root), "index.html" for a folder. None for a malformed escape
// and for a segment with "\\" or ":", which some systems read as a separator or a drive.
std::optional<std::string> goreliYol(std::string_view istekYolu);

// Content type by extension, as browsers expect it.
std::string_view icerikTuru(std::string_view dosyaAdi);

}  // namespace talvik
