/*
 * Keeps one descriptor open in append mode, so the kernel puts each write at the current end of
 * the file; opening again first closes the previous descriptor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/EklemeDosyasi.h"

namespace talvik {

Sonuc<void> EklemeDosyasi::ac(const std::string& yol) {
  kapat();
  const int fd = ::open(yol.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return hata(std::strerror(errno));
  struct stat st{};
  // The mode given to open applies only to a new file; an existing 0644 file becomes 0600 here.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) (void)::fchmod(fd, st.st_mode & 0700);
  tutamac_ = fd;
  return {};
}

void EklemeDosyasi::kapat() {
  if (!acik()) return;
  ::close(static_cast<int>(tutamac_));
  tutamac_ = kKapali;
}

Sonuc<void> EklemeDosyasi::ekle(std::string_view veri) {
  if (!acik()) return hata("dosya açık değil");
  while (!veri.empty()) {
    const ssize_t n = ::write(static_cast<int>(tutamac_), veri.data(), veri.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return hata(std::strerror(errno));
    veri.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace talvik
