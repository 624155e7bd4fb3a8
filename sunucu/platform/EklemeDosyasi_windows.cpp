/*
 * Keeps one handle with append access only, so that writes land at the end of the file without any
 * seeking. The handle is stored as an integer and turned back for each system call; opening again
 * first closes the previous one.
 */
#include <windows.h>

#include <algorithm>

#include "platform/EklemeDosyasi.h"
#include "windows/GenisMetin.h"
#include "platform/Sistem.h"

namespace talvik {
namespace {

HANDLE tutamac(std::intptr_t t) { return reinterpret_cast<HANDLE>(t); }
Hata sistemHatasi() { return hata(sistemHataMetni(static_cast<int>(GetLastError()))); }

}  // namespace

Sonuc<void> EklemeDosyasi::ac(const std::string& yol) {
  kapat();
  // No security attributes: the handle is not inheritable. Others may read the log meanwhile.
  const HANDLE h = CreateFileW(genis(yol).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return sistemHatasi();
  tutamac_ = reinterpret_cast<std::intptr_t>(h);
  return {};
}

void EklemeDosyasi::kapat() {
  if (!acik()) return;
  CloseHandle(tutamac(tutamac_));
  tutamac_ = kKapali;
}

Sonuc<void> EklemeDosyasi::ekle(std::string_view veri) {
  if (!acik()) return hata("dosya açık değil");
  while (!veri.empty()) {
    DWORD n = 0;
    // WriteFile takes a 32-bit length, so at most 1048576 bytes go at once; the loop advances by
    // what was really written.
    const DWORD parca = static_cast<DWORD>(std::min<std::size_t>(veri.size(), 1 << 20));
    if (!WriteFile(tutamac(tutamac_), veri.data(), parca, &n, nullptr)) return sistemHatasi();
    veri.remove_prefix(n);
  }
  return {};
}

}  // namespace talvik
