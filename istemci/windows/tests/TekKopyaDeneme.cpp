// talvik-tekkopya-deneme.exe <anahtar> [argüman…]: the single-copy facility on its own, keyed as
// the test wants. The first copy prints "ilk", then one line per later start: "ikinci", the
// working folder and the arguments after the key, separated by tabs; a start whose first argument
// is "bitir" ends it (and two minutes end it anyway). A later start prints "devredildi" and ends
// with 0.
// Callers that misbehave, for the key given, each printing one line once it has done its part and
// then waiting to be ended: "sessiz" connects and says nothing; "okumayan" sends a whole start and
// never reads the answer; "kotu" sends a message whose count asks for two billion arguments and
// prints "yanit" or "yanit yok" for what came back.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "Sistem.h"
#include "TekKopya.h"
#include "windows/GenisMetin.h"
#include "windows/Program.h"

using namespace talvik;
using namespace talvik::istemci;

namespace {

int kotuArayan(const std::string& tur, const std::wstring& anahtar) {
  const std::wstring ad = boruAdi(anahtar);
  if (!WaitNamedPipeW(ad.c_str(), 10000)) return 3;
  const HANDLE h = CreateFileW(ad.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 3;
  DWORD kip = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(h, &kip, nullptr, nullptr);
  DWORD n = 0;
  if (tur == "okumayan") {
    const std::string m = baslangicMesaji({"program", "anahtar", "okumayan"}, "C:\\");
    WriteFile(h, m.data(), static_cast<DWORD>(m.size()), &n, nullptr);
  } else if (tur == "kotu") {
    const std::string m("\xff\xff\xff\x7f\x00\x00\x00\x00\x00\x00\x00\x00", 12);
    WriteFile(h, m.data(), static_cast<DWORD>(m.size()), &n, nullptr);
    char yanit = 0;
    // The running copy cuts the line instead of answering.
    std::printf(ReadFile(h, &yanit, 1, &n, nullptr) && n == 1 ? "yanit\n" : "yanit yok\n");
    std::fflush(stdout);
    return 0;
  }
  std::printf("%s\n", tur.c_str());
  std::fflush(stdout);
  Sleep(120000);
  return 0;
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  const auto argumanlar = komutSatiri();
  if (argumanlar.size() < 2) return 2;
  if (argumanlar.size() == 3 && (argumanlar[1] == "sessiz" || argumanlar[1] == "okumayan" || argumanlar[1] == "kotu")) {
    return kotuArayan(argumanlar[1], genis(argumanlar[2]));
  }
  TekKopya tek(genis(argumanlar[1]));
  switch (tek.baslat(argumanlar, calismaKlasoru())) {
    case TekKopya::Sonuc::devredildi:
      std::printf("devredildi\n");
      return 0;
    case TekKopya::Sonuc::ulasilamadi:
      std::printf("ulasilamadi\n");
      return 1;
    case TekKopya::Sonuc::yabanci:
      std::printf("yabanci\n");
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
