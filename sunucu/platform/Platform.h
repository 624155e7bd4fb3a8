#pragma once
// What the server needs from the desktop it runs on: the error window, the browser, the tray and
// starting at logon. One implementation file per operating system.
#include <functional>
#include <string>

#include "Sonuc.h"

namespace talvik {

// Logs the message, shows it in the error window and ends the process with status 1.
[[noreturn]] void olumcul(const char* bicim, ...) __attribute__((format(printf, 1, 2)));
void hataPenceresi(const std::string& mesaj);
// Opens the address in the user's browser; never waits for it.
void tarayiciAc(const std::string& adres);
// Runs the tray icon on the calling thread; where there is no tray it blocks for good.
void tepsiCalistir(const std::string& ad, const std::string& panel, std::function<void()> kapat);

// Raises the soft limit of open files and sockets as far as the system allows; returns the
// limit in force afterwards (0 when it is not known).
long tanimlayiciSiniriniYukselt();

// The command that starts this program at logon: "\"<program path>\" -arkaplan".
Sonuc<std::string> otomatikKomut();
// On exactly when the stored command equals otomatikKomut(); every error reads as off.
bool otomatikBaslatmaAcik();
Sonuc<void> otomatikBaslatmaAyarla(bool ac);

}  // namespace talvik
