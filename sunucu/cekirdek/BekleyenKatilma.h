#pragma once
// The join of one session that waits for its password turn (SifreDenemeleri) while the session's
// reader goes on: a newer join or a leave gives it up, the end of the session too, and a turn
// that needs no waiting any more ends the wait early. Used on the session's strand only, except
// for the early end, which may come from any thread.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace talvik {

class BekleyenKatilma {
 public:
  explicit BekleyenKatilma(boost::asio::any_io_executor yurutucu) : yurutucu_(std::move(yurutucu)) {}

  // Makes the next join's wait; the function returned ends that wait early.
  std::function<void()> hazirla() {
    siradaki_ = std::make_shared<Bekleme>(yurutucu_);
    return [zayif = std::weak_ptr(siradaki_), yurutucu = yurutucu_] {
      boost::asio::post(yurutucu, [zayif] {
        const auto b = zayif.lock();
        if (!b) return;
        b->erken = true;
        b->saat.cancel();
      });
    };
  }

  // The prepared wait starts: `devam` runs on the session's strand when the turn comes after
  // `sure` (or earlier), and is dropped unrun when the join was given up meanwhile.
  template <class Devam>
  void basla(std::chrono::steady_clock::duration sure, Devam devam) {
    auto b = siradaki_;
    b->saat.expires_after(b->erken ? std::chrono::steady_clock::duration::zero() : sure);
    b->saat.async_wait([b, devam = std::move(devam)](const boost::system::error_code&) mutable {
      if (!b->vazgecildi) devam();
    });
  }

  // Gives up a join that still waits (a newer request, or the end of the session).
  void vazgec() {
    if (!siradaki_) return;
    siradaki_->vazgecildi = true;
    siradaki_->saat.cancel();
    siradaki_ = nullptr;
  }

 private:
  struct Bekleme {
    explicit Bekleme(boost::asio::any_io_executor y) : saat(std::move(y)) {}
    boost::asio::steady_timer saat;
    bool erken = false;
    bool vazgecildi = false;
  };
  const boost::asio::any_io_executor yurutucu_;
  std::shared_ptr<Bekleme> siradaki_;  // prepared, or the one that waits
};

}  // namespace talvik
