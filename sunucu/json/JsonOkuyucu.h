#pragma once
// Reading JSON into our records: keys match fields without regard to ASCII case, unknown keys
// are ignored, null leaves a field as it is, and a value of the wrong JSON type is an error.
// Keys are handled in document order, so of two keys that name one field the later one wins.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "temel/Hata.h"

namespace talvik {

using JsonDeger = nlohmann::ordered_json;

// The first JSON value of the text; whatever follows it is not looked at.
Sonuc<JsonDeger> jsonIlkDeger(std::string_view metin);
// Exactly one JSON value, with nothing but white space after it.
Sonuc<JsonDeger> jsonTekDeger(std::string_view metin);

struct Alan {
  std::string_view anahtar;
  std::function<Sonuc<void>(const JsonDeger&)> oku;  // also called for null
};

// Fills the fields from an object; null changes nothing; any other type is an error.
Sonuc<void> nesneOku(const JsonDeger& d, std::initializer_list<Alan> alanlar);

// The error of a value found under `anahtar` (a key, or "[i]" for an array element).
Hata altAlanda(std::string_view anahtar, Hata h);

// "metin bekleniyordu, sayı bulundu"
Hata turHatasi(const char* beklenen, const JsonDeger& bulunan);

Sonuc<void> degerOku(const JsonDeger& d, std::string& hedef);
Sonuc<void> degerOku(const JsonDeger& d, bool& hedef);
Sonuc<void> tamSayiOku(const JsonDeger& d, std::int64_t enAz, std::int64_t enCok, std::int64_t& hedef);

template <class T>
  requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
Sonuc<void> degerOku(const JsonDeger& d, T& hedef) {
  if (d.is_null()) return {};
  std::int64_t v = 0;
  auto s = tamSayiOku(d, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v);
  if (s) hedef = static_cast<T>(v);
  return s;
}

// A list is replaced as a whole; null empties it.
template <class T>
Sonuc<void> degerOku(const JsonDeger& d, std::vector<T>& hedef) {
  if (d.is_null()) {
    hedef.clear();
    return {};
  }
  if (!d.is_array()) return turHatasi("dizi", d);
  std::vector<T> yeni(d.size());
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (auto s = degerOku(d[i], yeni[i]); !s) return altAlanda("[" + std::to_string(i) + "]", s.hata());
  }
  hedef = std::move(yeni);
  return {};
}

// Absent and null are the same: no value.
template <class T>
Sonuc<void> degerOku(const JsonDeger& d, std::optional<T>& hedef) {
  if (d.is_null()) {
    hedef.reset();
    return {};
  }
  if (!hedef) hedef.emplace();
  return degerOku(d, *hedef);
}

Sonuc<void> degerOku(const JsonDeger& d, std::map<std::string, std::string>& hedef);

template <class T>
Alan alan(std::string_view anahtar, T& hedef) {
  return Alan{anahtar, [&hedef](const JsonDeger& d) { return degerOku(d, hedef); }};
}

// The error with its place in the document ("odalar[2].ad"), as a reader would say it.
std::string alanHatasi(const Hata& h);

}  // namespace talvik
