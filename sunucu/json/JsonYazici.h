#pragma once
// Our JSON writer. Compact or indented by two blanks per level; strings escaped by temel/JsonMetni
// (safe inside HTML, always valid UTF-8).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvik {

class JsonYazici {
 public:
  explicit JsonYazici(bool girintili = false) : girintili_(girintili) {}

  JsonYazici& nesneBasla();
  JsonYazici& nesneBitir();
  JsonYazici& diziBasla();
  JsonYazici& diziBitir();
  JsonYazici& anahtar(std::string_view ad);
  JsonYazici& metin(std::string_view deger);
  JsonYazici& sayi(std::int64_t deger);
  JsonYazici& mantiksal(bool deger);
  JsonYazici& bos();
  // Inserts already encoded JSON as it is; it must be compact output of this writer.
  JsonYazici& ham(std::string_view json);

  const std::string& yazi() const { return cikti_; }
  std::string al() && { return std::move(cikti_); }

 private:
  struct Kap {
    bool nesne;
    std::size_t eleman = 0;
  };

  void degerOncesi();
  void yeniSatir(std::size_t derinlik);
  JsonYazici& kapat(char kapanis);

  bool girintili_;
  bool anahtarSonrasi_ = false;
  std::vector<Kap> kaplar_;
  std::string cikti_;
};

}  // namespace talvik
