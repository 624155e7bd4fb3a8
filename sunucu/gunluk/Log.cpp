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

std::mutex logMu;  // guards everything below
int logFd = -1;
std::string logAdi;
off_t logBoyutu = 0;
std::string sonMesaj;  // a message repeated right after itself is counted, not written again
long tekrar = 0;

void hepsiniYaz(int fd, const std::string& s) {
  size_t yazilan = 0;
  while (yazilan < s.size()) {
    const ssize_t n = ::write(fd, s.data() + yazilan, s.size() - yazilan);
    if (n <= 0) return;
    yazilan += static_cast<size_t>(n);
  }
}

// Moves a file above the limit to "<ad>.eski" and opens <ad> afresh. Needs logMu.
void donerekAcLocked(const std::string& ad) {
  struct stat st{};
  if (::stat(ad.c_str(), &st) == 0 && st.st_size > kDonmeSiniri) {
    ::rename(ad.c_str(), (ad + ".eski").c_str());
  }
  const int fd = ::open(ad.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (logFd >= 0) ::close(logFd);
  logFd = fd;
  logAdi = ad;
  logBoyutu = ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

void satirYazLocked(const std::string& mesaj) {
  const std::time_t simdi = std::time(nullptr);
  std::tm yerel{};
  localtime_r(&simdi, &yerel);
  char zaman[32];
  std::strftime(zaman, sizeof zaman, "%Y/%m/%d %H:%M:%S ", &yerel);
  std::string satir = zaman + mesaj;
  if (satir.back() != '\n') satir += '\n';
  // The same limit as at start, so a long run cannot fill the disk.
  if (logFd >= 0 && logBoyutu > kDonmeSiniri) donerekAcLocked(logAdi);
  if (logFd >= 0) {
    hepsiniYaz(logFd, satir);
    logBoyutu += static_cast<off_t>(satir.size());
  }
  hepsiniYaz(STDERR_FILENO, satir);
}

// Says how often the last message was left out, and starts counting afresh.
void tekrarlariYazLocked() {
  if (tekrar > 0) satirYazLocked(bicimle("(önceki satır %ld kez daha yazılmadı)", tekrar));
  tekrar = 0;
  sonMesaj.clear();
}

}  // namespace

void logDosyasiAc(const std::string& ad) {
  std::lock_guard kilit(logMu);
  tekrarlariYazLocked();
  donerekAcLocked(ad);
}

void logSatiri(const std::string& mesaj) {
  std::lock_guard kilit(logMu);
  if (mesaj == sonMesaj) {
    ++tekrar;
    return;
  }
  tekrarlariYazLocked();
  sonMesaj = mesaj;
  satirYazLocked(mesaj);
}

void logYaz(const char* bicim, ...) {
  va_list args;
  va_start(args, bicim);
  std::string mesaj = bicimleV(bicim, args);
  va_end(args);
  logSatiri(mesaj);
}

}  // namespace talvik
