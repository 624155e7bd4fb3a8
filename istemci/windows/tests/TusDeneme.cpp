// talvik-tus-deneme.exe <olay>…: another program that has the focus, as a game would, for the
// push-to-talk key's test. Each event is a PC scan code in hex and "+" (down) or "-" (up), e.g.
// "2f+ 2f+ 2f- 30+ 30-". It opens a small window of its own, takes the focus and sends the events
// with SendInput, printing "gonderildi <olay> <µs>" for each (the time just before it is sent).
// Once its window has had them all, or after ten seconds, it prints "alindi <tarama> <basma>
// <birakma>" for each key: the WM_KEYDOWN and WM_KEYUP that its own window received. Ends with 0
// when each event arrived, 1 when some did not, 2 for bad arguments and 3 when it could not take
// the focus.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Mikrosaniye.h"

namespace {

struct Olay {
  WORD tarama;
  bool basma;
};

// Per scan code: downs and ups received.
std::map<int, std::pair<int, int>> alinan;

LRESULT CALLBACK yordam(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN || m == WM_KEYUP) {
    auto& [basma, birakma] = alinan[static_cast<int>((l >> 16) & 0xFF)];
    ++(m == WM_KEYDOWN ? basma : birakma);
    return 0;
  }
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(h, m, w, l);
}

// Dispatches what is waiting, then waits for more until `bitti` or the deadline (GetTickCount64).
template <class K>
bool bekle(ULONGLONG son, K bitti) {
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (bitti()) return true;
    const ULONGLONG simdi = GetTickCount64();
    if (simdi >= son) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(son - simdi), QS_ALLINPUT);
  }
}

std::vector<Olay> olaylar(int argc, char** argv) {
  std::vector<Olay> o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    char* son = nullptr;
    const unsigned long t = std::strtoul(a.c_str(), &son, 16);
    if (a.size() < 2 || t == 0 || t > 0xFF || son != a.c_str() + a.size() - 1 || (a.back() != '+' && a.back() != '-')) {
      return {};
    }
    o.push_back({static_cast<WORD>(t), a.back() == '+'});
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const auto gonderilecek = olaylar(argc, argv);
  if (gonderilecek.empty()) return 2;
  std::map<int, std::pair<int, int>> beklenen;
  for (const Olay& o : gonderilecek) ++(o.basma ? beklenen[o.tarama].first : beklenen[o.tarama].second);

  WNDCLASSW sinif{};
  sinif.lpfnWndProc = yordam;
  sinif.hInstance = GetModuleHandleW(nullptr);
  sinif.lpszClassName = L"TalvikTusDeneme";
  RegisterClassW(&sinif);
  const HWND h = CreateWindowExW(0, sinif.lpszClassName, L"Tuş deneme", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 240,
                                 120, nullptr, nullptr, sinif.hInstance, nullptr);
  if (!h) return 3;
  SetForegroundWindow(h);
  SetFocus(h);
  if (!bekle(GetTickCount64() + 10000, [&] { return GetForegroundWindow() == h && GetFocus() == h; })) return 3;

  for (const Olay& o : gonderilecek) {
    INPUT g{};
    g.type = INPUT_KEYBOARD;
    g.ki.wScan = o.tarama;
    g.ki.dwFlags = KEYEVENTF_SCANCODE | (o.basma ? 0 : KEYEVENTF_KEYUP);
    const long long zaman = mikrosaniye();
    if (SendInput(1, &g, sizeof g) != 1) return 1;
    std::printf("gonderildi %02x%c %lld\n", o.tarama, o.basma ? '+' : '-', zaman);
  }
  const bool hepsi = bekle(GetTickCount64() + 10000, [&] { return alinan == beklenen; });
  for (const auto& [tarama, sayi] : alinan) std::printf("alindi %02x %d %d\n", tarama, sayi.first, sayi.second);
  std::fflush(stdout);
  DestroyWindow(h);
  return hepsi ? 0 : 1;
}
