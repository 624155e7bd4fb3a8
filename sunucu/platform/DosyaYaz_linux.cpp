/*
 * Reads, replaces, renames and restricts whole files through plain POSIX calls. A replacement goes
 * to a temporary file beside the target, which gets its mode, is synced and closed, and only then
 * is renamed over the target, so a reader finds either the old content or the new. A failed system
 * call becomes an error built from errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/DosyaYaz.h"

namespace talvik {
namespace {

// Call it straight after the failing call, before anything else can change errno.
Hata sistemHatasi() { return hata(std::strerror(errno), errno == ENOENT ? HataTuru::DosyaYok : HataTuru::Genel); }

Sonuc<void> tumunuYaz(int fd, std::string_view veri) {
  while (!veri.empty()) {
    const ssize_t n = ::write(fd, veri.data(), veri.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return sistemHatasi();
    // write may take fewer bytes than asked; the loop goes on with the rest.
    veri.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Sonuc<std::string> dosyaOku(const std::string& yol) {
  const int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sistemHatasi();
  std::string icerik;
  char tampon[65536];
  for (;;) {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Built before close, which may overwrite errno.
      const Hata h = sistemHatasi();
      ::close(fd);
      return h;
    }
    if (n == 0) break;
    icerik.append(tampon, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return icerik;
}

Sonuc<void> dosyaYerineYaz(const std::string& yol, std::string_view icerik, DosyaIzni izin) {
  const std::string gecici = yol + ".tmp";
  const mode_t mod = izin == DosyaIzni::SadeceSahip ? 0600 : 0644;
  const int fd = ::open(gecici.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mod);
  if (fd < 0) return sistemHatasi();
  // A left-over temporary file keeps its old mode through O_CREAT; the content must not be readable first.
  Sonuc<void> yazildi;
  if (::fchmod(fd, mod) != 0) yazildi = sistemHatasi();
  if (yazildi) yazildi = tumunuYaz(fd, icerik);
  // Without fsync a crash just after the rename could leave an empty file in place of the old one.
  if (yazildi && ::fsync(fd) != 0) yazildi = sistemHatasi();
  // Closed even after a failure, but an earlier error is kept over one from close.
  if (::close(fd) != 0 && yazildi) yazildi = sistemHatasi();
  if (!yazildi) return yazildi;
  return dosyaTasi(gecici, yol);
}

Sonuc<bool> sadeceSahibeBirak(const std::string& yol) {
  const int fd = ::open(yol.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return sistemHatasi();
  struct stat st{};
  Sonuc<bool> sonuc = false;
  if (::fstat(fd, &st) != 0) {
    sonuc = sistemHatasi();
  } else if ((st.st_mode & 077) != 0) {
    sonuc = true;
    // For example 0644 & 077 is 044, so there were rights to take, and 0644 & 0700 leaves 0600.
    if (::fchmod(fd, st.st_mode & 0700) != 0) sonuc = sistemHatasi();
  }
  ::close(fd);
  return sonuc;
}

Sonuc<void> dosyaTasi(const std::string& eski, const std::string& yeni) {
  if (::rename(eski.c_str(), yeni.c_str()) != 0) return sistemHatasi();
  return {};
}

}  // namespace talvik
