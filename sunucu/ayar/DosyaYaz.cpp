#include "ayar/DosyaYaz.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talvik {
namespace {

Sonuc<void> tumunuYaz(int fd, std::string_view veri) {
  while (!veri.empty()) {
    const ssize_t n = ::write(fd, veri.data(), veri.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return hata(std::strerror(errno));
    veri.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

Sonuc<void> dosyaYerineYaz(const std::string& yol, std::string_view icerik, DosyaIzni izin) {
  const std::string gecici = yol + ".tmp";
  const mode_t mod = izin == DosyaIzni::SadeceSahip ? 0600 : 0644;
  const int fd = ::open(gecici.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mod);
  if (fd < 0) return hata(std::strerror(errno));
  // A left-over temporary file keeps its old mode through O_CREAT; the content must not be readable first.
  Sonuc<void> yazildi;
  if (::fchmod(fd, mod) != 0) yazildi = hata(std::strerror(errno));
  if (yazildi) yazildi = tumunuYaz(fd, icerik);
  // Without fsync a crash just after the rename could leave an empty file in place of the old one.
  if (yazildi && ::fsync(fd) != 0) yazildi = hata(std::strerror(errno));
  if (::close(fd) != 0 && yazildi) yazildi = hata(std::strerror(errno));
  if (!yazildi) return yazildi;
  if (::rename(gecici.c_str(), yol.c_str()) != 0) return hata(std::strerror(errno));
  return {};
}

}  // namespace talvik
