#pragma once
// Errors as values: a result holds either a value or a Turkish error text.
#include <string>
#include <utility>
#include <variant>

namespace talvik {

struct Hata {
  std::string mesaj;
};

inline Hata hata(std::string mesaj) { return Hata{std::move(mesaj)}; }

template <class T>
class [[nodiscard]] Sonuc {
 public:
  Sonuc(T deger) : v_(std::move(deger)) {}
  Sonuc(Hata h) : v_(std::move(h)) {}

  explicit operator bool() const { return v_.index() == 0; }
  T& operator*() { return std::get<0>(v_); }
  const T& operator*() const { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  const Hata& hata() const { return std::get<1>(v_); }

 private:
  std::variant<T, Hata> v_;
};

template <>
class [[nodiscard]] Sonuc<void> {
 public:
  Sonuc() = default;
  Sonuc(Hata h) : h_(std::move(h)), tamam_(false) {}

  explicit operator bool() const { return tamam_; }
  const Hata& hata() const { return h_; }

 private:
  Hata h_;
  bool tamam_ = true;
};

}  // namespace talvik
