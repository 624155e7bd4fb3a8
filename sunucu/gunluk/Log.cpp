#include "gunluk/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/DosyaYaz.h"
#include "metin/Bicim.h"
#include "metin/Utf8.h"
#include "platform/Sistem.h"

namespace talvik {
namespace {

constexpr std::uintmax_t kDonmeSiniri = 2 * 1024 * 1024;

std::mutex logMu;  // guards everything below
std::ofstream logDosyasi;
std::string logAdi;
std::uintmax_t logBoyutu = 0;
std::string sonMesaj;  // a message repeated right after itself is counted, not written again
long tekrar = 0;

// Moves a file above the limit to "<ad>.eski" and opens <ad> afresh. Needs logMu.
void donerekAcLocked(const std::string& ad) {
  // Closed first: Windows does not move a file that is still open.
  logDosyasi.close();
  std::error_code hk;
  const auto boyut = std::filesystem::file_size(utf8Yol(ad), hk);
  if (!hk && boyut > kDonmeSiniri) (void)dosyaTasi(ad, ad + ".eski");
  logDosyasi.open(utf8Yol(ad), std::ios::binary | std::ios::app);
  logAdi = ad;
  logBoyutu = std::filesystem::file_size(utf8Yol(ad), hk);
  if (hk) logBoyutu = 0;
}

void satirYazLocked(const std::string& mesaj) {
  const std::tm yerel = yerelZaman(std::time(nullptr));
  char zaman[32];
  std::strftime(zaman, sizeof zaman, "%Y/%m/%d %H:%M:%S ", &yerel);
  std::string satir = zaman + mesaj;
  if (satir.back() != '\n') satir += '\n';
  // The same limit as at start, so a long run cannot fill the disk.
  if (logDosyasi.is_open() && logBoyutu > kDonmeSiniri) donerekAcLocked(logAdi);
  if (logDosyasi.is_open()) {
    logDosyasi.write(satir.data(), static_cast<std::streamsize>(satir.size())).flush();
    logBoyutu += satir.size();
  }
  std::fwrite(satir.data(), 1, satir.size(), stderr);
  std::fflush(stderr);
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
