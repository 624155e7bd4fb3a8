/*
 * Turns JSON text into a document tree and the tree into fields of our records. The text first has
 * its strings repaired, then goes through the library's event parser, whose events build the tree
 * with repeated keys kept. Reading an object walks its entries in document order and passes each
 * value to the reader of the matching field. An error travels back up through the callers, each
 * adding its key or index in front, until the whole path can be put into one message.
 */
#include "json/JsonOkuyucu.h"

#include <algorithm>

#include "metin/Bicim.h"
#include "temel/Utf8.h"

namespace talvik {
namespace {

// Our deepest document (a room list) nests five levels. The limit keeps deep input from recursing
// anywhere later (destroying or writing a value), even on a 1 MiB thread stack.
constexpr std::size_t kDerinlikSiniri = 32;

// Builds the document from the parser's events. Unlike the library's own builder it keeps
// repeated keys, so that the last one in document order can win.
class DomKurucu {
 public:
  // Only a view is kept: the text must outlive the builder, since parse_error looks into it.
  explicit DomKurucu(std::string_view girdi) : girdi_(girdi) {}

  bool null() { return ekle(JsonDeger(nullptr)); }
  bool boolean(bool v) { return ekle(JsonDeger(v)); }
  bool number_integer(JsonDeger::number_integer_t v) { return ekle(JsonDeger(v)); }
  bool number_unsigned(JsonDeger::number_unsigned_t v) { return ekle(JsonDeger(v)); }
  bool number_float(JsonDeger::number_float_t v, const JsonDeger::string_t&) { return ekle(JsonDeger(v)); }
  bool string(JsonDeger::string_t& v) { return ekle(JsonDeger(std::move(v))); }
  // The event interface demands this one, but JSON text has no binary values.
  bool binary(JsonDeger::binary_t&) { return false; }
  bool start_object(std::size_t) { return ac(JsonDeger::object()); }
  bool start_array(std::size_t) { return ac(JsonDeger::array()); }
  bool end_object() { return kapat(); }
  bool end_array() { return kapat(); }
  // The key waits here until its value arrives. For a nested object it is used up when that object
  // opens, so the inner keys can overwrite it.
  bool key(JsonDeger::string_t& k) {
    anahtar_ = std::move(k);
    return true;
  }
  bool parse_error(std::size_t konum, const std::string& sonSozcuk, const JsonDeger::exception&) {
    // `konum` is just past the offending token; point at its first byte when we can see it.
    std::size_t bas = std::min(konum ? konum - 1 : 0, girdi_.size());
    const bool sozcukGorunur = !sonSozcuk.empty() && sonSozcuk.size() <= 20 && konum <= girdi_.size() &&
                               sonSozcuk.find_first_of(" \t\r\n") == std::string::npos &&
                               girdi_.substr(konum - sonSozcuk.size(), sonSozcuk.size()) == sonSozcuk;
    if (sozcukGorunur) bas = konum - sonSozcuk.size();
    const std::string_view once = girdi_.substr(0, bas);
    const std::size_t satir = 1 + static_cast<std::size_t>(std::count(once.begin(), once.end(), '\n'));
    const std::size_t satirBasi = once.rfind('\n');
    const std::size_t sutun = once.size() - (satirBasi == std::string_view::npos ? 0 : satirBasi + 1) + 1;
    const std::string neden = konum > girdi_.size() ? "metin erken bitti"
                              : sozcukGorunur      ? "beklenmeyen '" + sonSozcuk + "'"
                                                   : "beklenmeyen içerik";
    hata_ = bicimle("geçersiz JSON: satır %zu, sütun %zu: %s", satir, sutun, neden.c_str());
    return false;
  }

  JsonDeger kok;
  std::string hata_;

 private:
  // Puts a value in its place, as the root or in the innermost open container, and returns its
  // address there, which ac needs for its stack.
  JsonDeger* yerlestir(JsonDeger deger) {
    if (yigin_.empty()) {
      kok = std::move(deger);
      return &kok;
    }
    JsonDeger& ust = *yigin_.back();
    if (ust.is_array()) {
      ust.push_back(std::move(deger));
      return &ust.back();
    }
    // Appends to the underlying vector directly, because the map's own emplace would drop a key
    // that is already there. {"a":1,"a":2} thus keeps both pairs, and nesneOku applies 1 and then
    // 2.
    auto& ogeler = static_cast<JsonDeger::object_t::Container&>(ust.get_ref<JsonDeger::object_t&>());
    ogeler.emplace_back(std::move(anahtar_), std::move(deger));
    return &ogeler.back().second;
  }
  bool ekle(JsonDeger deger) {
    yerlestir(std::move(deger));
    return true;
  }
  bool ac(JsonDeger kap) {
    // Up to 32 containers may be open at once; opening a 33rd stops the parse.
    if (yigin_.size() == kDerinlikSiniri) {
      hata_ = bicimle("geçersiz JSON: %zu düzeyden derin iç içe değer", kDerinlikSiniri);
      return false;
    }
    // The pointers stay valid: only the innermost open container grows, and by then its earlier
    // children are closed and off the stack.
    yigin_.push_back(yerlestir(std::move(kap)));
    return true;
  }
  bool kapat() {
    yigin_.pop_back();
    return true;
  }

  std::string_view girdi_;
  std::vector<JsonDeger*> yigin_;
  std::string anahtar_;
};

bool hexMi(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The \uXXXX escape at s[i], or -1.
long kacisKodu(std::string_view s, std::size_t i) {
  // The length test comes first, so i may lie past the end, as it can when looking for a second
  // surrogate. The digit test ensures that stol gets four hex digits and cannot throw.
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  for (std::size_t k = i + 2; k < i + 6; ++k)
    if (!hexMi(s[k])) return -1;
  return std::stol(std::string(s.substr(i + 2, 4)), nullptr, 16);
}

// Inside strings, browsers may send invalid UTF-8 or a lone surrogate escape; both read as
// U+FFFD instead of failing the whole document.
std::string dizeleriOnar(std::string_view s) {
  std::string o;
  o.reserve(s.size());
  bool dizede = false;
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    // Bytes outside strings are copied unchanged, so errors there are left for the parser to
    // report.
    if (!dizede) {
      dizede = c == '"';
      o += c;
      ++i;
    } else if (c == '"') {
      dizede = false;
      o += c;
      ++i;
    } else if (c == '\\') {
      const long kod = kacisKodu(s, i);
      if (kod >= 0xD800 && kod <= 0xDBFF) {
        const long alt = kacisKodu(s, i + 6);
        if (alt >= 0xDC00 && alt <= 0xDFFF) {
          o.append(s.substr(i, 12));
          i += 12;
        } else {
          o += "\\ufffd";
          i += 6;
        }
      } else if (kod >= 0xDC00 && kod <= 0xDFFF) {
        o += "\\ufffd";
        i += 6;
      } else {
        const std::size_t n = std::min<std::size_t>(2, s.size() - i);
        o.append(s.substr(i, n));
        i += n;
      }
    } else if (static_cast<unsigned char>(c) < 0x80) {
      o += c;
      ++i;
    } else {
      const KodNoktasi k = utf8Coz(s, i);
      if (k.gecerli) o.append(s.substr(i, k.boyut));
      else utf8Ekle(o, kYerineKonan);
      i += k.boyut;
    }
  }
  return o;
}

Sonuc<JsonDeger> coz(std::string_view metin, bool kati) {
  // A byte order mark is not JSON; the library would skip it silently.
  if (metin.starts_with("\xEF\xBB\xBF")) return hata("geçersiz JSON: satır 1, sütun 1: beklenmeyen bayt sırası işareti");
  const std::string girdi = dizeleriOnar(metin);
  // Lines and columns in errors are counted in bytes of the repaired text, which is what the
  // parser sees.
  DomKurucu kurucu(girdi);
  try {
    if (!JsonDeger::sax_parse(girdi.begin(), girdi.end(), &kurucu, JsonDeger::input_format_t::json, kati))
      return hata(kurucu.hata_);
  } catch (const std::exception& e) {
    return hata(std::string("geçersiz JSON: ") + e.what());
  }
  // A member of a local is not moved implicitly; without the move the whole tree would be copied.
  return std::move(kurucu.kok);
}

bool harfDuyarsizEsit(std::string_view a, std::string_view b) {
  const auto kucuk = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The sizes are compared first because equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return kucuk(x) == kucuk(y); });
}

const char* turAdi(const JsonDeger& d) {
  switch (d.type()) {
    case JsonDeger::value_t::null: return "null";
    case JsonDeger::value_t::boolean: return "mantıksal değer";
    case JsonDeger::value_t::string: return "metin";
    case JsonDeger::value_t::array: return "dizi";
    case JsonDeger::value_t::object: return "nesne";
    case JsonDeger::value_t::number_float: return "kesirli sayı";
    // Signed and unsigned integers share this name.
    default: return "sayı";
  }
}

}  // namespace

Sonuc<JsonDeger> jsonIlkDeger(std::string_view metin) { return coz(metin, false); }
Sonuc<JsonDeger> jsonTekDeger(std::string_view metin) { return coz(metin, true); }

Hata altAlanda(std::string_view anahtar, Hata h) {
  // Paths grow from the inside out: "ad", then "[2].ad", then "odalar[2].ad". No dot goes before
  // an index or after the last key.
  const char* ayrac = h.alan.empty() || h.alan.front() == '[' ? "" : ".";
  h.alan = std::string(anahtar) + ayrac + h.alan;
  return h;
}

Hata turHatasi(const char* beklenen, const JsonDeger& bulunan) {
  return hata(bicimle("%s bekleniyordu, %s bulundu", beklenen, turAdi(bulunan)));
}

Sonuc<void> nesneOku(const JsonDeger& d, std::initializer_list<Alan> alanlar) {
  if (d.is_null()) return {};
  if (!d.is_object()) return turHatasi("nesne", d);
  for (const auto& oge : d.items()) {
    const auto& anahtar = oge.key();
    const auto a = std::find_if(alanlar.begin(), alanlar.end(),
                                [&](const Alan& x) { return harfDuyarsizEsit(x.anahtar, anahtar); });
    if (a == alanlar.end()) continue;
    // The first error ends the reading, and fields filled before it keep their new values. The
    // path uses the field's own spelling of the key, not the document's.
    if (auto s = a->oku(oge.value()); !s) return altAlanda(a->anahtar, s.hata());
  }
  return {};
}

Sonuc<void> degerOku(const JsonDeger& d, std::string& hedef) {
  if (d.is_null()) return {};
  if (!d.is_string()) return turHatasi("metin", d);
  hedef = d.get_ref<const std::string&>();
  return {};
}

Sonuc<void> degerOku(const JsonDeger& d, bool& hedef) {
  if (d.is_null()) return {};
  if (!d.is_boolean()) return turHatasi("mantıksal değer", d);
  hedef = d.get<bool>();
  return {};
}

// null is an error here; the integer template of degerOku returns before calling this for null.
Sonuc<void> tamSayiOku(const JsonDeger& d, std::int64_t enAz, std::int64_t enCok, std::int64_t& hedef) {
  // Only integer literals count: 7400 is a whole number, 7400.0 and 7.4e3 are not.
  if (!d.is_number_integer()) return turHatasi("tam sayı", d);
  if (d.is_number_unsigned()) {
    const auto u = d.get<std::uint64_t>();
    // Compared as unsigned before the cast: 18446744073709551615 would otherwise turn into -1. For
    // a limit of 255, 300 is refused here.
    if (u > static_cast<std::uint64_t>(enCok)) return hata(bicimle("%llu sınırların dışında", static_cast<unsigned long long>(u)));
    hedef = static_cast<std::int64_t>(u);
    return {};
  }
  const auto v = d.get<std::int64_t>();
  if (v < enAz || v > enCok) return hata(bicimle("%lld sınırların dışında", static_cast<long long>(v)));
  hedef = v;
  return {};
}

// Like a decoded map: entries are added to what is there; null empties it.
Sonuc<void> degerOku(const JsonDeger& d, std::map<std::string, std::string>& hedef) {
  if (d.is_null()) {
    hedef.clear();
    return {};
  }
  if (!d.is_object()) return turHatasi("nesne", d);
  for (const auto& [anahtar, deger] : d.items()) {
    // Starts empty for each entry, so {"k":null} stores an empty string under k, even over an
    // older value. Entries stored before an error stay.
    std::string v;
    if (auto s = degerOku(deger, v); !s) return altAlanda(anahtar, s.hata());
    hedef[anahtar] = std::move(v);
  }
  return {};
}

// An empty path means that the document's outermost value is at fault, so the message stands
// alone.
std::string alanHatasi(const Hata& h) {
  return h.alan.empty() ? h.mesaj : bicimle("\"%s\" alanında %s", h.alan.c_str(), h.mesaj.c_str());
}

}  // namespace talvik
