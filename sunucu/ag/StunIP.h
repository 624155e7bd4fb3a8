#pragma once
// The public address of this computer as a STUN server sees it.
#include <string>
#include <string_view>

#include "temel/Hata.h"
#include "ag/Baglam.h"

namespace talvik {

// One Binding request, sent up to three times one second apart; the first datagram that comes
// back decides. sunucu is "host:port".
Sonuc<std::string> stunIP(const Baglam& b, std::string_view sunucu);

}  // namespace talvik
