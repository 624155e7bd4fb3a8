// A load generator of real WebRTC members against talvik-sunucu, on loopback.
//   talvik-yuk --sunucu PATH [--uye N] [--oda R] [--konusma hepsi|ucte-bir|biri] [--dtx] [--calkanti] [--sure S] [--denetle]
//              [--ssrc-seli PAKET/S]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Generator.h"

int main(int argc, char** argv) {
  // Line buffering makes each finished line appear at once, even when the output goes to a pipe or
  // a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  yuk::Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    // Returns the argument after the option and steps i past it, so the loop doesn't take it for
    // an option itself: with "--uye 8" the 8 is consumed here. An option at the very end has no
    // value and ends the program with status 2.
    auto value = [&]() -> const char* {
      if (!next) {
        std::fprintf(stderr, "%s bir değer bekliyor\n", argv[i]);
        std::exit(2);
      }
      ++i;
      return next;
    };
    if (a == "--sunucu") o.server = value();
    else if (a == "--uye") o.members = std::atoi(value());
    else if (a == "--oda") o.rooms = std::atoi(value());
    else if (a == "--konusma") {
      const auto k = yuk::parseSpeakers(value());
      if (!k) {
        std::fprintf(stderr, "--konusma için hepsi, ucte-bir ya da biri bekleniyor\n");
        return 2;
      }
      o.speakers = *k;
    } else if (a == "--dtx") o.dtx = true;
    else if (a == "--calkanti") o.churn = true;
    else if (a == "--sure") o.seconds = std::atof(value());
    else if (a == "--denetle") o.check = true;
    else if (a == "--ssrc-seli") o.flood = std::atoi(value());
    else {
      std::fprintf(stderr, "bilinmeyen seçenek: %s\n", argv[i]);
      return 2;
    }
  }
  if (o.dtx && o.speakers == yuk::Options::Speakers::All) {
    std::fprintf(stderr, "--dtx yalnızca sırayla konuşulurken anlamlı (--konusma ucte-bir ya da biri)\n");
    return 2;
  }
  // atoi and atof yield 0 for text that isn't a number, so "--uye abc" is caught here as fewer
  // than two members. A flood needs at least three members in a single room, without churn.
  if (o.server.empty() || o.members < 2 || o.rooms < 1 || o.rooms > 10 || o.seconds <= 0 ||
      o.flood < 0 || (o.flood > 0 && (o.members < 3 || o.rooms != 1 || o.churn))) {
    std::fprintf(stderr,
                 "kullanım: talvik-yuk --sunucu PATH [--uye N>=2] [--oda 1..10] [--konusma hepsi|ucte-bir|biri] "
                 "[--dtx] [--calkanti] [--sure S] [--denetle] [--ssrc-seli PAKET/S (--uye >= 3, --oda 1, çalkantısız)]\n");
    return 2;
  }
  return yuk::runLoad(o);
}
