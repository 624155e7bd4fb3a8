/*
 * Reads the program's own arguments and file path from Windows.
 */
#include "windows/Program.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "windows/GenisMetin.h"
#include "windows/HataMetni.h"

namespace talvik {

std::vector<std::string> komutSatiri() {
  int n = 0;
  // The argument array is one block, so a single LocalFree releases it with its strings.
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &n), &LocalFree);
  std::vector<std::string> sonuc;
  for (int i = 0; argv && i < n; ++i) sonuc.push_back(dar(argv.get()[i]));
  return sonuc;
}

Sonuc<std::filesystem::path> programYolu() {
  std::wstring yol(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, yol.data(), static_cast<DWORD>(yol.size()));
    if (n == 0) return hata("program dosyasının yolu bulunamadı: " + sistemHataMetni(static_cast<int>(GetLastError())));
    // A full buffer means the path was cut off, so only n below the size is complete; otherwise
    // the buffer doubles, 260 to 520, and the call repeats.
    if (n < yol.size()) {
      yol.resize(n);
      return std::filesystem::path(yol);
    }
    yol.resize(yol.size() * 2);
  }
}

}  // namespace talvik
