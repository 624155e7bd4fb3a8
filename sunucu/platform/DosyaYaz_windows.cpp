/*
 * Reads and replaces whole files through Win32 handles, with paths widened to UTF-16 first. A
 * replacement is written to a temporary file, flushed, closed and then moved over the target. An
 * early return leaves the handle to its owning object, whose destructor runs after the error has
 * been built from GetLastError.
 */
#include <windows.h>

#include "platform/DosyaYaz.h"
#include "windows/GenisMetin.h"
#include "platform/Sistem.h"

namespace talvik {
namespace {

Hata sistemHatasi() {
  const DWORD kod = GetLastError();
  // A missing folder counts as a missing file too.
  const bool yok = kod == ERROR_FILE_NOT_FOUND || kod == ERROR_PATH_NOT_FOUND;
  return hata(sistemHataMetni(static_cast<int>(kod)), yok ? HataTuru::DosyaYok : HataTuru::Genel);
}

// Sole owner of a file handle; copying is deleted because two owners would close it twice.
class Tutamac {
 public:
  explicit Tutamac(HANDLE h) : h_(h) {}
  ~Tutamac() {
    if (gecerli()) CloseHandle(h_);
  }
  Tutamac(const Tutamac&) = delete;
  Tutamac& operator=(const Tutamac&) = delete;
  bool gecerli() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes early so that the caller sees the result; the invalid value then keeps the destructor
  // from closing again.
  bool kapat() {
    const bool tamam = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return tamam;
  }

 private:
  HANDLE h_;
};

}  // namespace

Sonuc<std::string> dosyaOku(const std::string& yol) {
  Tutamac f(CreateFileW(genis(yol).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.gecerli()) return sistemHatasi();
  std::string icerik;
  char tampon[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(f.get(), tampon, sizeof tampon, &n, nullptr)) return sistemHatasi();
    if (n == 0) break;
    icerik.append(tampon, n);
  }
  return icerik;
}

// The permission is the folder's: files under the user's own folders are the user's alone already.
Sonuc<void> dosyaYerineYaz(const std::string& yol, std::string_view icerik, DosyaIzni) {
  const std::string gecici = yol + ".tmp";
  Tutamac f(CreateFileW(genis(gecici).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr));
  if (!f.gecerli()) return sistemHatasi();
  while (!icerik.empty()) {
    DWORD n = 0;
    // WriteFile takes a 32-bit length, so large content goes in pieces: 2500000 bytes become
    // 1048576, 1048576 and 402848.
    const DWORD parca = static_cast<DWORD>(std::min<std::size_t>(icerik.size(), 1 << 20));
    if (!WriteFile(f.get(), icerik.data(), parca, &n, nullptr)) return sistemHatasi();
    icerik.remove_prefix(n);
  }
  // As fsync elsewhere: the new content is on the disk before it replaces the old file.
  if (!FlushFileBuffers(f.get())) return sistemHatasi();
  // The temporary file was opened without sharing, so it cannot be renamed until this handle is
  // closed.
  if (!f.kapat()) return sistemHatasi();
  return dosyaTasi(gecici, yol);
}

Sonuc<bool> sadeceSahibeBirak(const std::string&) { return false; }

Sonuc<void> dosyaTasi(const std::string& eski, const std::string& yeni) {
  // Plain rename refuses an existing target here.
  if (!MoveFileExW(genis(eski).c_str(), genis(yeni).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return sistemHatasi();
  return {};
}

}  // namespace talvik
