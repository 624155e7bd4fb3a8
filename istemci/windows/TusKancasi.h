#pragma once
// The push-to-talk key while any program has the focus: a low-level keyboard hook on the window's
// thread. It only looks: every key goes on to the focused program.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "GenelTus.h"

namespace talvik::istemci {

// The hook's view of one key event: its scan code (extended keys with 0xE000), and whether it
// went down. `olay` is the hook's message (WM_KEYDOWN, WM_SYSKEYUP, ...).
int kancaTaramaKodu(const KBDLLHOOKSTRUCT& tus);
bool kancaBasildi(WPARAM olay);

// The page's message for one hook event of `tarama`'s key, or nullopt (another key, a repeat).
std::optional<std::string> kancaMesaji(TusDurumu& durum, int tarama, WPARAM olay, const KBDLLHOOKSTRUCT& tus);

class TusKancasi {
 public:
  // `ilet` gets each message for the page, on the thread that called izle().
  explicit TusKancasi(std::function<void(const std::string&)> ilet) : ilet_(std::move(ilet)) {}
  TusKancasi(const TusKancasi&) = delete;
  TusKancasi& operator=(const TusKancasi&) = delete;
  ~TusKancasi();

  // Hears the key named `kod` (KeyboardEvent.code) from now on; empty stops. Whether it can.
  bool izle(std::string_view kod);

 private:
  static LRESULT CALLBACK kanca(int kod, WPARAM olay, LPARAM veri);
  void birak();

  std::function<void(const std::string&)> ilet_;
  HHOOK kanca_ = nullptr;
  TusDurumu durum_;
  int tarama_ = 0;
};

}  // namespace talvik::istemci
