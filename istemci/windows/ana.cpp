// talvik-istemci.exe: the web client in a window of its own around the system's web view,
// opened by talvik:// links.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "BaslangicLinki.h"
#include "HataPenceresi.h"
#include "Link.h"
#include "LinkSemasi.h"
#include "Pencere.h"
#include "Sistem.h"
#include "TekKopya.h"
#include "Yapilandirma.h"
#include "windows/GenisMetin.h"
#include "windows/Program.h"

using namespace talvik;
using namespace talvik::istemci;

namespace {

// Standard error exists only when the starter handed one over (a GUI program has no console);
// the error window says the same to everyone else.
[[noreturn]] void baslatilamadi(const std::string& neden, const std::string& cozum,
                                const std::optional<std::string>& link) {
  std::fprintf(stderr, "Talvik başlatılamadı: %s\n", neden.c_str());
  std::fflush(stderr);
  baslatilamadiPenceresi(neden, cozum, link);
  std::exit(EXIT_FAILURE);
}

}  // namespace

int main() {
  // Started from Downloads, say: DLLs that load later come from the system, never from beside us.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  _setmode(_fileno(stderr), _O_BINARY);
  const std::vector<std::string> argumanlar = komutSatiri();
  const std::optional<std::string> link = linkBul(argumanlar);
  // The web view and the shell's dialogs want a single-threaded apartment on this thread.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) baslatilamadi("COM başlatılamadı", "", link);

  // Before the facility, so that its thread never outlives the window it hands starts to.
  BaslangicLinki baslangic(link);
  Pencere pencere(baslangic);
  // One copy per user: the key holds the user's identifier, never shared between accounts.
  TekKopya tekKopya(genis(uygulamaKimligi) + L"-" + kullaniciSidi().value_or(L"kullanici"));
  switch (tekKopya.baslat(argumanlar, calismaKlasoru())) {
    case TekKopya::Sonuc::devredildi: return EXIT_SUCCESS;
    case TekKopya::Sonuc::ulasilamadi:
      baslatilamadi("çalışan kopyaya ulaşılamadı", "Açık Talvik penceresini kapatıp yeniden deneyin.", link);
    case TekKopya::Sonuc::yabanci:
      // Whoever holds our copy's name is not us: the link, with its room's password, stays here.
      baslatilamadi("Talvik'in kanalını bu oturumdan olmayan bir program tutuyor; link ona verilmedi",
                    "Bilgisayarı yeniden başlatıp yeniden deneyin.", link);
    case TekKopya::Sonuc::ilkKopya: break;
  }

  tekKopya.dinle([&pencere](std::vector<std::string> a, std::string) { pencere.ikinciBaslangic(std::move(a)); });

  std::optional<std::string> kayitHatasi;
  if (const auto program = programYolu(); !program) {
    kayitHatasi = program.hata().mesaj;
  } else if (const auto h = linkSemasiniKaydet(*program)) {
    kayitHatasi = h->metin;
  }
  if (kayitHatasi) {
    std::fprintf(stderr, "talvik:// kaydedilemedi: %s\n", kayitHatasi->c_str());
    std::fflush(stderr);
  }

  if (const auto hata = pencere.calistir()) {
    // Later starts no longer come here: the next one starts on its own and shows its own way in.
    tekKopya.birak();
    baslatilamadi(hataAciklamasi(*hata), hataCozumu(*hata), link);
  }
  return EXIT_SUCCESS;
}
