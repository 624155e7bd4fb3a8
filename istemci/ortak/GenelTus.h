#pragma once
// The page's push-to-talk key as the systems see it, and what the shells tell the page about it.
// The page names keys by their position (KeyboardEvent.code), which is what both an evdev key
// number and a PC scan code are about, so the choice holds whatever the keyboard layout.
#include <optional>
#include <string>
#include <string_view>

namespace talvik::istemci {

struct TusKodlari {
  int evdev;      // Linux input key number (an X keycode is this plus 8)
  int taramaKodu; // PC set-1 scan code; extended keys carry 0xE000
};
// Keys the shells can hear everywhere; nullopt for any other name.
std::optional<TusKodlari> tusKodlari(std::string_view kod);

// "genel_tus:<code>" asks the shell to hear that key in every program; an empty code, to stop.
// Gives the code, or nullopt when the command is another one.
std::optional<std::string> genelTusIstegi(std::string_view komut);

// One watched key's presses and releases, repeats dropped: each change becomes the message the
// page receives, {"tus":"<code>","basili":true|false}.
class TusDurumu {
 public:
  // Watches `kod` from now on, released.
  void izle(std::string kod);
  const std::string& kod() const { return kod_; }
  // The message for a press or release of the watched key; nullopt when nothing changed.
  std::optional<std::string> gecis(bool basildi);

 private:
  std::string kod_;
  bool basili_ = false;
};

}  // namespace talvik::istemci
