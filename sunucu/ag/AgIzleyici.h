#pragma once
// The network monitor: a check at once, then one every interval, forever.
#include <chrono>

#include "ag/Ag.h"
#include "ag/AgOlaylari.h"

namespace talvik {

[[noreturn]] void agIzle(Ag& ag, AgOlaylari& olaylar, std::chrono::seconds aralik);

}  // namespace talvik
