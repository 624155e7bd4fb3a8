#pragma once
// The web client's files, built into the program from sunucu/web/.
#include <string_view>
#include <vector>

namespace talvik {

struct GomuluDosya {
  std::string_view ad;  // path below the web folder, e.g. "app.js"
  std::string_view icerik;
};

const std::vector<GomuluDosya>& gomuluWeb();

}  // namespace talvik
