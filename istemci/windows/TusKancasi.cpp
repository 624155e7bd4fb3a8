#include "TusKancasi.h"

namespace talvik::istemci {
namespace {

constexpr int kGenis = 0xE000;

// A hook procedure gets no context of its own: the one hook of the process is found here. It is
// only touched on the window's thread, where the hook runs.
TusKancasi* etkin = nullptr;

}  // namespace

int kancaTaramaKodu(const KBDLLHOOKSTRUCT& tus) {
  return static_cast<int>(tus.scanCode & 0xFF) | ((tus.flags & LLKHF_EXTENDED) ? kGenis : 0);
}

bool kancaBasildi(WPARAM olay) { return olay == WM_KEYDOWN || olay == WM_SYSKEYDOWN; }

std::optional<std::string> kancaMesaji(TusDurumu& durum, int tarama, WPARAM olay, const KBDLLHOOKSTRUCT& tus) {
  if (kancaTaramaKodu(tus) != tarama) return std::nullopt;
  return durum.gecis(kancaBasildi(olay));
}

TusKancasi::~TusKancasi() { birak(); }

void TusKancasi::birak() {
  if (kanca_) UnhookWindowsHookEx(kanca_);
  kanca_ = nullptr;
  if (etkin == this) etkin = nullptr;
}

bool TusKancasi::izle(std::string_view kod) {
  const auto kodlar = tusKodlari(kod);
  if (!kodlar) {
    birak();
    durum_.izle("");
    return false;
  }
  tarama_ = kodlar->taramaKodu;
  durum_.izle(std::string(kod));
  if (!kanca_) {
    kanca_ = SetWindowsHookExW(WH_KEYBOARD_LL, &TusKancasi::kanca, GetModuleHandleW(nullptr), 0);
    if (!kanca_) return false;
    etkin = this;
  }
  return true;
}

LRESULT CALLBACK TusKancasi::kanca(int kod, WPARAM olay, LPARAM veri) {
  if (kod == HC_ACTION && etkin) {
    const auto& tus = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(veri);
    if (const auto mesaj = kancaMesaji(etkin->durum_, etkin->tarama_, olay, tus)) etkin->ilet_(*mesaj);
  }
  // Never swallowed: the focused program gets every key.
  return CallNextHookEx(nullptr, kod, olay, veri);
}

}  // namespace talvik::istemci
