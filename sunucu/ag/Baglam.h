#pragma once
// A deadline passed down through one piece of network work: every wait below it stops there.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace talvik {

struct Baglam {
  using Saat = std::chrono::steady_clock;
  Saat::time_point son;

  static Baglam sure(Saat::duration d) { return Baglam{Saat::now() + d}; }
  Saat::duration kalan() const {
    const auto k = son - Saat::now();
    return k > Saat::duration::zero() ? k : Saat::duration::zero();
  }
  bool doldu() const { return Saat::now() >= son; }
};

// Runs a blocking call that knows no deadline on a thread of its own and waits for it until the
// deadline. Past it the caller goes on with nothing; the call finishes in the background and its
// result is dropped, so it must own everything it touches.
template <class T>
std::optional<T> sinirliCalistir(const Baglam& b, std::function<T()> is) {
  if (b.doldu()) return std::nullopt;  // nothing goes out once the time is up
  auto soz = std::make_shared<std::promise<T>>();
  auto sonuc = soz->get_future();
  std::thread([soz, is = std::move(is)] { soz->set_value(is()); }).detach();
  if (sonuc.wait_until(b.son) != std::future_status::ready) return std::nullopt;
  return sonuc.get();
}

}  // namespace talvik
