/*
 * Maps key names to the numbers the systems use and turns raw key events into messages for the
 * page. A name is searched in two tables, first the keys whose evdev number equals the scan code,
 * then those where the two differ. Separately, TusDurumu holds the watched name and whether it is
 * down, and emits JSON only when that state flips. It has no lock of its own.
 */
#include "GenelTus.h"

#include "temel/JsonMetni.h"

namespace talvik::istemci {
namespace {

constexpr std::string_view kIstekOneki = "genel_tus:";
// Marks extended keys, which share their low byte with an ordinary key: NumpadEnter is 0xE000 |
// 0x1C = 0xE01C, while Enter is 28, plain 0x1C.
constexpr int kGenis = 0xE000;

struct Tus {
  std::string_view kod;
  int evdev;
  int tarama;
};

// Below 89 the evdev numbers are the PC scan codes themselves.
constexpr Tus kAyni[] = {
    {"Escape", 1, 0}, {"Minus", 12, 0}, {"Equal", 13, 0}, {"Backspace", 14, 0}, {"Tab", 15, 0},
    {"KeyQ", 16, 0}, {"KeyW", 17, 0}, {"KeyE", 18, 0}, {"KeyR", 19, 0}, {"KeyT", 20, 0}, {"KeyY", 21, 0},
    {"KeyU", 22, 0}, {"KeyI", 23, 0}, {"KeyO", 24, 0}, {"KeyP", 25, 0}, {"BracketLeft", 26, 0},
    {"BracketRight", 27, 0}, {"Enter", 28, 0}, {"ControlLeft", 29, 0}, {"KeyA", 30, 0}, {"KeyS", 31, 0},
    {"KeyD", 32, 0}, {"KeyF", 33, 0}, {"KeyG", 34, 0}, {"KeyH", 35, 0}, {"KeyJ", 36, 0}, {"KeyK", 37, 0},
    {"KeyL", 38, 0}, {"Semicolon", 39, 0}, {"Quote", 40, 0}, {"Backquote", 41, 0}, {"ShiftLeft", 42, 0},
    {"Backslash", 43, 0}, {"KeyZ", 44, 0}, {"KeyX", 45, 0}, {"KeyC", 46, 0}, {"KeyV", 47, 0},
    {"KeyB", 48, 0}, {"KeyN", 49, 0}, {"KeyM", 50, 0}, {"Comma", 51, 0}, {"Period", 52, 0},
    {"Slash", 53, 0}, {"ShiftRight", 54, 0}, {"NumpadMultiply", 55, 0}, {"AltLeft", 56, 0},
    {"Space", 57, 0}, {"CapsLock", 58, 0}, {"F1", 59, 0}, {"F2", 60, 0}, {"F3", 61, 0}, {"F4", 62, 0},
    {"F5", 63, 0}, {"F6", 64, 0}, {"F7", 65, 0}, {"F8", 66, 0}, {"F9", 67, 0}, {"F10", 68, 0},
    {"ScrollLock", 70, 0}, {"Numpad7", 71, 0}, {"Numpad8", 72, 0}, {"Numpad9", 73, 0},
    {"NumpadSubtract", 74, 0}, {"Numpad4", 75, 0}, {"Numpad5", 76, 0}, {"Numpad6", 77, 0},
    {"NumpadAdd", 78, 0}, {"Numpad1", 79, 0}, {"Numpad2", 80, 0}, {"Numpad3", 81, 0}, {"Numpad0", 82, 0},
    {"NumpadDecimal", 83, 0}, {"IntlBackslash", 86, 0}, {"F11", 87, 0}, {"F12", 88, 0},
    {"Digit1", 2, 0}, {"Digit2", 3, 0}, {"Digit3", 4, 0}, {"Digit4", 5, 0}, {"Digit5", 6, 0},
    {"Digit6", 7, 0}, {"Digit7", 8, 0}, {"Digit8", 9, 0}, {"Digit9", 10, 0}, {"Digit0", 11, 0},
};

// The rest differ: the scan code given in full.
constexpr Tus kFarkli[] = {
    {"NumpadEnter", 96, kGenis | 0x1C}, {"ControlRight", 97, kGenis | 0x1D}, {"NumpadDivide", 98, kGenis | 0x35},
    {"AltRight", 100, kGenis | 0x38}, {"Home", 102, kGenis | 0x47}, {"ArrowUp", 103, kGenis | 0x48},
    {"PageUp", 104, kGenis | 0x49}, {"ArrowLeft", 105, kGenis | 0x4B}, {"ArrowRight", 106, kGenis | 0x4D},
    {"End", 107, kGenis | 0x4F}, {"ArrowDown", 108, kGenis | 0x50}, {"PageDown", 109, kGenis | 0x51},
    {"Insert", 110, kGenis | 0x52}, {"Delete", 111, kGenis | 0x53}, {"MetaLeft", 125, kGenis | 0x5B},
    {"MetaRight", 126, kGenis | 0x5C}, {"ContextMenu", 127, kGenis | 0x5D},
    {"F13", 183, 0x64}, {"F14", 184, 0x65}, {"F15", 185, 0x66}, {"F16", 186, 0x67}, {"F17", 187, 0x68},
    {"F18", 188, 0x69}, {"F19", 189, 0x6A}, {"F20", 190, 0x6B}, {"F21", 191, 0x6C}, {"F22", 192, 0x6D},
    {"F23", 193, 0x6E}, {"F24", 194, 0x76},
};

}  // namespace

std::optional<TusKodlari> tusKodlari(std::string_view kod) {
  for (const Tus& t : kAyni) {
    // The evdev number serves as both codes, so KeyV gives {47, 47}; the zero stored as tarama in
    // this table is never read.
    if (t.kod == kod) return TusKodlari{t.evdev, t.evdev};
  }
  for (const Tus& t : kFarkli) {
    if (t.kod == kod) return TusKodlari{t.evdev, t.tarama};
  }
  // Reached for an empty name too, and for keys in neither table, such as Pause.
  return std::nullopt;
}

std::optional<std::string> genelTusIstegi(std::string_view komut) {
  if (!komut.starts_with(kIstekOneki)) return std::nullopt;
  // "genel_tus:KeyV" gives "KeyV". A bare "genel_tus:" gives an empty string rather than nullopt,
  // which keeps a stop request distinct from an unrelated command.
  return std::string(komut.substr(kIstekOneki.size()));
}

// Forgets a held key without producing a release message. If the key was down, its later release
// equals the reset state and is dropped by gecis.
void TusDurumu::izle(std::string kod) {
  kod_ = std::move(kod);
  basili_ = false;
}

std::optional<std::string> TusDurumu::gecis(bool basildi) {
  // Auto-repeat arrives as press after press, so comparing with the last state drops it; with no
  // key watched nothing is reported at all.
  if (kod_.empty() || basildi == basili_) return std::nullopt;
  basili_ = basildi;
  // jsonMetni supplies the quotes around the code, which is why the literals here have none.
  return "{\"tus\":" + jsonMetni(kod_) + ",\"basili\":" + (basildi ? "true" : "false") + "}";
}

}  // namespace talvik::istemci
