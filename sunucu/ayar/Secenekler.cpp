/*
 * Reads the command line by means of one table, which also supplies the usage text. Each argument
 * is split into a name and an optional value, the name is looked up in kTanimlar, and the value is
 * stored through the member pointer of its row. An option given twice keeps its last value.
 */
#include "ayar/Secenekler.h"

#include <array>
#include <optional>
#include <string_view>

namespace talvik {
namespace {

// Each row sets exactly one of the two pointers: the parser takes a row without bayrak for a text
// option and writes through metin without a check.
struct Tanim {
  std::string_view ad;
  std::string_view yardim;
  bool Secenekler::*bayrak;        // a boolean option
  std::string Secenekler::*metin;  // a text option
};

constexpr std::array<Tanim, 6> kTanimlar{{
    {"arkaplan", "açılışta tarayıcıda yönetim panelini açma (Windows açılışı için)", &Secenekler::arkaplan, nullptr},
    {"ayar", "ayar dosyası", nullptr, &Secenekler::ayar},
    {"konsol", "tepsi simgesi olmadan çalış (geliştirme)", &Secenekler::konsol, nullptr},
    {"port-kapat", "modemdeki Talvik port yönlendirmesini kaldır ve çık", &Secenekler::portKapat, nullptr},
    {"upnp-kapali", "modemde otomatik port açma (geliştirme/test)", &Secenekler::upnpKapali, nullptr},
    {"version", "sürümü yaz ve çık", &Secenekler::surum, nullptr},
}};

std::optional<bool> mantiksalCoz(std::string_view s) {
  for (std::string_view d : {"1", "t", "T", "true", "TRUE", "True"})
    if (s == d) return true;
  for (std::string_view y : {"0", "f", "F", "false", "FALSE", "False"})
    if (s == y) return false;
  return std::nullopt;
}

void kullanimYaz(std::ostream& o, std::string_view program) {
  // The defaults shown come from a fresh Secenekler, so the usage text follows a change in the
  // header.
  const Secenekler varsayilan;
  o << "Kullanım: " << program << " [seçenekler]\n";
  for (const Tanim& t : kTanimlar) {
    o << "  -" << t.ad << (t.metin ? " metin" : "") << "\n    \t" << t.yardim;
    if (t.metin) o << " (varsayılan \"" << varsayilan.*t.metin << "\")";
    o << '\n';
  }
}

int hatali(std::ostream& o, std::string_view program, const std::string& neden) {
  o << neden << '\n';
  kullanimYaz(o, program);
  return 2;
}

}  // namespace

std::variant<Secenekler, int> secenekleriOku(int argc, char** argv, std::ostream& cikti) {
  std::string_view program = argc > 0 ? argv[0] : "talvik-sunucu";
  if (const auto bolu = program.rfind('/'); bolu != std::string_view::npos) program.remove_prefix(bolu + 1);
  Secenekler s;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arguman = argv[i];
    // A lone "-" is not an option either and ends the parsing.
    if (arguman.size() < 2 || arguman[0] != '-') break;
    if (arguman == "--") break;
    // Takes off one or two dashes: --ayar=x leaves ayar=x, while ---ayar leaves -ayar and is
    // refused below.
    std::string_view ad = arguman.substr(arguman[1] == '-' ? 2 : 1);
    if (ad.empty() || ad[0] == '-' || ad[0] == '=')
      return hatali(cikti, program, "hatalı seçenek yazımı: " + std::string(arguman));
    std::optional<std::string_view> deger;
    // Only the first '=' splits: -ayar=a=b gives the value a=b. With -ayar= the value is empty but
    // present, so the next argument is not used.
    if (const auto esit = ad.find('='); esit != std::string_view::npos) {
      deger = ad.substr(esit + 1);
      ad = ad.substr(0, esit);
    }
    const Tanim* t = nullptr;
    for (const Tanim& x : kTanimlar)
      if (x.ad == ad) t = &x;
    if (!t) {
      if (ad == "h" || ad == "help") {
        kullanimYaz(cikti, program);
        return 0;
      }
      return hatali(cikti, program, "tanımsız seçenek: -" + std::string(ad));
    }
    if (t->bayrak) {
      // A bare flag means true and does not look at the next argument: -konsol false switches
      // konsol on, and the parsing then stops at false.
      const std::optional<bool> b = deger ? mantiksalCoz(*deger) : true;
      if (!b) return hatali(cikti, program, "-" + std::string(ad) + " için geçersiz değer \"" + std::string(*deger) + "\"");
      s.*t->bayrak = *b;
      continue;
    }
    if (!deger) {
      if (i + 1 >= argc) return hatali(cikti, program, "seçenek bir değer istiyor: -" + std::string(ad));
      // Taken as it stands, even with a dash in front: -ayar -konsol names a file called -konsol.
      deger = argv[++i];
    }
    s.*t->metin = std::string(*deger);
  }
  return s;
}

}  // namespace talvik
