#pragma once
// The network monitor: a check at once, then one every interval, and one soon after the
// computer's addresses change.
#include <chrono>

#include "ag/Ag.h"
#include "ag/AgOlaylari.h"
#include "ag/Uyandirici.h"

namespace talvik {

struct KontrolAraligi {
  std::chrono::steady_clock::duration aralik;  // between checks while nothing changes
  // A change comes as a burst of notices (an address goes, another comes, routes follow): the
  // check waits this long for it to settle.
  std::chrono::steady_clock::duration yatisma = std::chrono::seconds(1);
  // Checks that notices bring start at least this long after the last one ended: a flapping
  // interface or a flood of notices costs the router and the STUN server one check in ten seconds.
  std::chrono::steady_clock::duration enAzAra = std::chrono::seconds(10);
};

// Returns when the next check is due: a.aralik after bitis (the last check's end), or sooner
// when degisim is woken, within the bounds above.
void sonrakiKontroluBekle(Uyandirici& degisim, Uyandirici::Saat::time_point bitis, const KontrolAraligi& a);

// degisim: woken when the addresses change.
[[noreturn]] void agIzle(Ag& ag, AgOlaylari& olaylar, std::chrono::seconds aralik, Uyandirici& degisim);

}  // namespace talvik
