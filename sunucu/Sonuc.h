#pragma once
// Errors as values: a result holds either a value or an error with a kind and a Turkish text.
#include <string>
#include <utility>
#include <variant>

namespace talvik {

// What a caller may decide on; the text is only ever shown or logged.
enum class HataTuru {
  Genel,
  AdresAilesiYok,  // the system has no sockets of this address family (IPv6 switched off)
  ModemYok,        // no router with a UPnP connection service answered
  DosyaYok,        // no file of that name
};

struct Hata {
  std::string mesaj;
  HataTuru tur = HataTuru::Genel;
  std::string alan;  // where in a JSON document, as "a.b" (empty: the document itself)
};

inline Hata hata(std::string mesaj, HataTuru tur = HataTuru::Genel) { return Hata{std::move(mesaj), tur, {}}; }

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
