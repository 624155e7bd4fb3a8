#pragma once
// What the membership code does to a session's UyelikKaydi, for tests that have no Uyelik.
#include <chrono>
#include <memory>
#include <string>

#include "cekirdek/UyelikKaydi.h"

namespace talvik {

struct UyelikKaydiDuzenegi {
  // Candidates go nowhere.
  static void baslat(UyelikKaydi& k, std::shared_ptr<Room> oda, std::shared_ptr<rtc::PeerConnection> pc) {
    k.baslat({std::move(oda), std::move(pc), std::make_shared<AdayKuyrugu>([](const msg&) {}), "Ayşe", false, 1,
              std::chrono::steady_clock::now()});
  }
  static bool bitir(UyelikKaydi& k, const std::shared_ptr<rtc::PeerConnection>& only) { return k.bitir(only).has_value(); }
};

}  // namespace talvik
