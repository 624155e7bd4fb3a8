#include "gunluk/Olumcul.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "metin/Bicim.h"
#include "gunluk/Log.h"
#include "platform/Platform.h"

namespace talvik {

void olumcul(const char* bicim, ...) {
  va_list args;
  va_start(args, bicim);
  const std::string mesaj = bicimleV(bicim, args);
  va_end(args);
  logSatiri(mesaj);
  logBosalt();
  hataPenceresi(mesaj);
  std::fflush(nullptr);
  // No exit handlers: other threads keep running until here, and no destructor may race them.
  std::_Exit(1);
}

}  // namespace talvik
