// Client frames: decoding never fails badly, and what decodes re-encodes to something that decodes
// to the same envelope.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mesaj/Mesaj.h"

using namespace talvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view cerceve(reinterpret_cast<const char*>(data), size);
  (void)adayCoz(cerceve);
  const auto m = mesajCoz(cerceve);
  if (!m) return 0;
  const std::string bir = mesajKodla(*m);
  const auto geri = mesajCoz(bir);
  if (!geri || mesajKodla(*geri) != bir) std::abort();
  return 0;
}
