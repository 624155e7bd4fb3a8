#include "gunluk/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>
#include <mutex>

#include "metin/Bicim.h"

namespace talvik {
namespace {

constexpr off_t kDonmeSiniri = 2 * 1024 * 1024;

std::mutex logMu;
int logFd = -1;

void hepsiniYaz(int fd, const std::string& s) {
  size_t yazilan = 0;
  while (yazilan < s.size()) {
    const ssize_t n = ::write(fd, s.data() + yazilan, s.size() - yazilan);
    if (n <= 0) return;
    yazilan += static_cast<size_t>(n);
  }
}

}  // namespace

void logDosyasiAc(const std::string& ad) {
  struct stat st{};
  if (::stat(ad.c_str(), &st) == 0 && st.st_size > kDonmeSiniri) {
    ::rename(ad.c_str(), (ad + ".eski").c_str());
  }
  const int fd = ::open(ad.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::lock_guard kilit(logMu);
  if (logFd >= 0) ::close(logFd);
  logFd = fd;
}

void logSatiri(const std::string& mesaj) {
  const std::time_t simdi = std::time(nullptr);
  std::tm yerel{};
  localtime_r(&simdi, &yerel);
  char zaman[32];
  std::strftime(zaman, sizeof zaman, "%Y/%m/%d %H:%M:%S ", &yerel);
  std::string satir = zaman + mesaj;
  if (satir.empty() || satir.back() != '\n') satir += '\n';
  std::lock_guard kilit(logMu);
  if (logFd >= 0) hepsiniYaz(logFd, satir);
  hepsiniYaz(STDERR_FILENO, satir);
}

void logYaz(const char* bicim, ...) {
  va_list args;
  va_start(args, bicim);
  std::string mesaj = bicimleV(bicim, args);
  va_end(args);
  logSatiri(mesaj);
}

}  // namespace talvik
