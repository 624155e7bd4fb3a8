// talvik-tekkopya-deneme.exe <anahtar> [argüman…]: the single-copy facility on its own, keyed as
// the test wants. The first copy prints "ilk", then one line per later start: "ikinci", the
// working folder and the arguments after the key, separated by tabs; a start whose first argument
// is "bitir" ends it (and two minutes end it anyway). A later start prints "devredildi" and ends
// with 0.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "Sistem.h"
#include "TekKopya.h"
#include "platform/GenisMetin.h"

using namespace talvik;
using namespace talvik::istemci;

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  const auto argumanlar = komutSatiri();
  if (argumanlar.size() < 2) return 2;
  TekKopya tek(genis(argumanlar[1]));
  switch (tek.baslat(argumanlar, calismaKlasoru())) {
    case TekKopya::Sonuc::devredildi:
      std::printf("devredildi\n");
      return 0;
    case TekKopya::Sonuc::ulasilamadi:
      std::printf("ulasilamadi\n");
      return 1;
    case TekKopya::Sonuc::ilkKopya:
      break;
  }
  std::mutex mu;
  std::condition_variable cv;
  bool bitti = false;
  tek.dinle([&](std::vector<std::string> a, std::string klasor) {
    std::string satir = "ikinci\t" + klasor;
    for (std::size_t i = 2; i < a.size(); ++i) satir += "\t" + a[i];
    std::lock_guard kilit(mu);
    std::printf("%s\n", satir.c_str());
    std::fflush(stdout);
    if (a.size() > 2 && a[2] == "bitir") {
      bitti = true;
      cv.notify_all();
    }
  });
  std::printf("ilk\n");
  std::fflush(stdout);
  std::unique_lock kilit(mu);
  cv.wait_for(kilit, std::chrono::minutes(2), [&] { return bitti; });
  return 0;
}
