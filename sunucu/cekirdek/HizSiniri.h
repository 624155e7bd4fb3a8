#pragma once
// A token bucket: up to `kapasite` events at once, refilled at `saniyede` events per second.
#include <algorithm>
#include <chrono>

namespace talvik {

class HizSiniri {
 public:
  using Saat = std::chrono::steady_clock;

  HizSiniri(double kapasite, double saniyede, Saat::time_point simdi = Saat::now())
      : kapasite_(kapasite), saniyede_(saniyede), jeton_(kapasite), son_(simdi) {}

  // Takes one event; false once the events come faster than the limit allows.
  bool izinVer(Saat::time_point simdi = Saat::now()) {
    const std::chrono::duration<double> gecen = simdi - son_;
    son_ = simdi;
    jeton_ = std::min(kapasite_, jeton_ + gecen.count() * saniyede_);
    if (jeton_ < 1) return false;
    jeton_ -= 1;
    return true;
  }

 private:
  double kapasite_, saniyede_, jeton_;
  Saat::time_point son_;
};

}  // namespace talvik
