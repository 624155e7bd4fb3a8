// Settings files: reading never fails badly, and what reads writes back to a file that reads the
// same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ayar/Ayar.h"

using namespace talvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto ayar = ayarCoz(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!ayar) return 0;
  const std::string yazilan = ayarKodla(*ayar);
  const auto geri = ayarCoz(yazilan);
  if (!geri || ayarKodla(*geri) != yazilan) std::abort();
  return 0;
}
