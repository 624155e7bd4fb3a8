#pragma once
// Errors as values, for the whole tree: a result holds either a value or an error of the
// caller's error type (the media stack's and the server's each carry a kind a caller can test).
#include <utility>
#include <variant>

namespace talvik::temel {

template <class T, class E>
class [[nodiscard]] Beklenen {
 public:
  Beklenen(T deger) : v_(std::move(deger)) {}
  Beklenen(E h) : v_(std::move(h)) {}

  explicit operator bool() const { return v_.index() == 0; }
  T& operator*() { return std::get<0>(v_); }
  const T& operator*() const { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  const E& hata() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Beklenen<void, E> {
 public:
  Beklenen() = default;
  Beklenen(E h) : h_(std::move(h)), tamam_(false) {}

  explicit operator bool() const { return tamam_; }
  const E& hata() const { return h_; }

 private:
  E h_{};
  bool tamam_ = true;
};

}  // namespace talvik::temel
