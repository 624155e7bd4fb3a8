#pragma once
// What the server needs from the system it runs on: its own path, the ways it is asked to stop,
// the error window, the browser, the tray and starting at logon. One implementation file per
// operating system.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "temel/Hata.h"

namespace talvik {

// The command line as UTF-8 texts, whatever the system's code page.
std::vector<std::string> komutSatiri(int argc, char** argv);
// The running program file. On Windows the Windows helper library (windows/Program.h) defines
// it, for the desktop client too.
Sonuc<std::filesystem::path> programYolu();
// Where an installed program keeps its settings, certificate and log: on Linux a program in a
// `bin` folder (/usr/bin from the package) uses the user's data folder (XDG_DATA_HOME/talvik,
// by default ~/.local/share/talvik); everywhere else, and on Windows, the program's own folder.
Sonuc<std::filesystem::path> veriKlasoru(const std::filesystem::path& programKlasoru);
// "linux" or "windows", for the texts the admin page shows about the system.
std::string_view sistemAdi();

// First thing in main, before any thread starts: readies standard error (under `konsol` on
// Windows, the parent's console) and the stop requests that kapanisIstekleriniBekle takes.
void surecHazirla(bool konsol);
// From now on an interrupt or termination request (Ctrl+C, closing the console, logging off,
// shutting down) runs kapat once, on a thread of its own.
void kapanisIstekleriniBekle(std::function<void()> kapat);
// Blocks the calling thread for good (the `konsol` mode's main thread).
[[noreturn]] void sonsuzaKadarBekle();

// Returns when the user has closed the window.
void hataPenceresi(const std::string& mesaj);
// Opens the address in the user's browser; never waits for it.
void tarayiciAc(const std::string& adres);
// Runs the tray icon on the calling thread; where there is no tray it blocks for good.
void tepsiCalistir(const std::string& ad, const std::string& panel, std::function<void()> kapat);

// Raises the soft limit of open files and sockets as far as the system allows; returns the
// limit in force afterwards (0 when it is not known).
long tanimlayiciSiniriniYukselt();

// Where the package's systemd user unit lies beside the program (<prefix>/lib/systemd/user), the
// switch enables and disables that unit; otherwise it writes the system's own start-at-logon entry.
// The command that starts this program at logon: "\"<program path>\" -arkaplan".
Sonuc<std::string> otomatikKomut();
// On exactly when the stored command equals otomatikKomut(); every error reads as off.
bool otomatikBaslatmaAcik();
Sonuc<void> otomatikBaslatmaAyarla(bool ac);

}  // namespace talvik
