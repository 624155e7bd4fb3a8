/*
 * Builds JSON text in one growing string, with a stack of open containers deciding the
 * punctuation. Keys and values alike pass through degerOncesi, which adds the comma and line break
 * they need; the flag set by anahtar makes the next value stay on its key's line. Callers keep the
 * order: each opening call has its closing one, and in an object a key comes before each value.
 */
#include "json/JsonYazici.h"

#include "temel/JsonMetni.h"

namespace talvik {

void JsonYazici::yeniSatir(std::size_t derinlik) {
  cikti_ += '\n';
  cikti_.append(2 * derinlik, ' ');
}

// Separator and line break before a value; a value right after its key needs neither.
void JsonYazici::degerOncesi() {
  if (anahtarSonrasi_) {
    anahtarSonrasi_ = false;
    return;
  }
  if (kaplar_.empty()) return;
  Kap& kap = kaplar_.back();
  // A key is what gets counted, since its value returned above: two pairs in an object give a
  // count of 2 and one comma.
  if (kap.eleman++ > 0) cikti_ += ',';
  if (girintili_) yeniSatir(kaplar_.size());
}

JsonYazici& JsonYazici::anahtar(std::string_view ad) {
  degerOncesi();
  jsonMetniEkle(cikti_, ad);
  cikti_ += girintili_ ? ": " : ":";
  anahtarSonrasi_ = true;
  return *this;
}

JsonYazici& JsonYazici::nesneBasla() {
  degerOncesi();
  cikti_ += '{';
  kaplar_.push_back({true});
  return *this;
}

JsonYazici& JsonYazici::diziBasla() {
  degerOncesi();
  cikti_ += '[';
  kaplar_.push_back({false});
  return *this;
}

JsonYazici& JsonYazici::kapat(char kapanis) {
  const bool dolu = kaplar_.back().eleman > 0;
  kaplar_.pop_back();
  // After the pop the size is the parent's depth, so the bracket lines up with the line that
  // opened it; an empty container stays {} or [].
  if (girintili_ && dolu) yeniSatir(kaplar_.size());
  cikti_ += kapanis;
  return *this;
}

JsonYazici& JsonYazici::nesneBitir() { return kapat('}'); }
JsonYazici& JsonYazici::diziBitir() { return kapat(']'); }

JsonYazici& JsonYazici::metin(std::string_view deger) {
  degerOncesi();
  jsonMetniEkle(cikti_, deger);
  return *this;
}

JsonYazici& JsonYazici::sayi(std::int64_t deger) {
  degerOncesi();
  cikti_ += std::to_string(deger);
  return *this;
}

JsonYazici& JsonYazici::mantiksal(bool deger) {
  degerOncesi();
  cikti_ += deger ? "true" : "false";
  return *this;
}

JsonYazici& JsonYazici::bos() {
  degerOncesi();
  cikti_ += "null";
  return *this;
}

JsonYazici& JsonYazici::ham(std::string_view json) {
  degerOncesi();
  cikti_ += json;
  return *this;
}

}  // namespace talvik
