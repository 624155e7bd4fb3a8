#include "gunluk/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "gunluk/SatirSuzgeci.h"
#include "metin/Bicim.h"
#include "metin/Utf8.h"
#include "platform/DosyaYaz.h"
#include "platform/EklemeDosyasi.h"
#include "platform/Sistem.h"

namespace talvik {
namespace {

constexpr std::uintmax_t kDonmeSiniri = 2 * 1024 * 1024;
// Standard error may be a file that nothing rotates: past this much, only the log file (which is
// rotated) goes on. Weeks of ordinary use; without a log file standard error has no limit.
constexpr std::uintmax_t kStderrSiniri = 8 * 1024 * 1024;

std::mutex logMu;  // guards everything below
EklemeDosyasi logDosyasi;
std::string logAdi;
std::uintmax_t logBoyutu = 0;
std::uintmax_t stderrBoyutu = 0;
SatirSuzgeci suzgec;

// Moves a file above the limit to "<ad>.eski" and opens <ad> afresh. Needs logMu.
void donerekAcLocked(const std::string& ad) {
  // Closed first: Windows does not move a file that is still open.
  logDosyasi.kapat();
  std::error_code hk;
  const auto boyut = std::filesystem::file_size(utf8Yol(ad), hk);
  if (!hk && boyut > kDonmeSiniri) (void)dosyaTasi(ad, ad + ".eski");
  (void)logDosyasi.ac(ad);
  logAdi = ad;
  logBoyutu = std::filesystem::file_size(utf8Yol(ad), hk);
  if (hk) logBoyutu = 0;
}

void stderrYazLocked(const std::string& satir) {
  if (logDosyasi.acik() && stderrBoyutu > kStderrSiniri) return;
  std::fwrite(satir.data(), 1, satir.size(), stderr);
  stderrBoyutu += satir.size();
  if (logDosyasi.acik() && stderrBoyutu > kStderrSiniri) {
    const std::string son = bicimle("(standart hataya yazma durdu; bundan sonrası yalnızca %s dosyasında)\n", logAdi.c_str());
    std::fwrite(son.data(), 1, son.size(), stderr);
  }
  std::fflush(stderr);
}

void satirYazLocked(const std::string& mesaj) {
  const std::tm yerel = yerelZaman(std::time(nullptr));
  char zaman[32];
  std::strftime(zaman, sizeof zaman, "%Y/%m/%d %H:%M:%S ", &yerel);
  std::string satir = zaman + mesaj;
  if (satir.back() != '\n') satir += '\n';
  // The same limit as at start, so a long run cannot fill the disk.
  if (logDosyasi.acik() && logBoyutu > kDonmeSiniri) donerekAcLocked(logAdi);
  if (logDosyasi.acik() && logDosyasi.ekle(satir)) logBoyutu += satir.size();
  stderrYazLocked(satir);
}

void yazLocked(const std::vector<std::string>& satirlar) {
  for (const std::string& s : satirlar) satirYazLocked(s);
}

void logSatiriTurlu(const void* tur, const std::string& mesaj) {
  std::lock_guard kilit(logMu);
  yazLocked(suzgec.suz(tur, mesaj, SatirSuzgeci::Saat::now()));
}

}  // namespace

void logDosyasiAc(const std::string& ad) {
  std::lock_guard kilit(logMu);
  yazLocked(suzgec.bosalt(SatirSuzgeci::Saat::now()));
  donerekAcLocked(ad);
}

void logSatiri(const std::string& mesaj) { logSatiriTurlu(nullptr, mesaj); }

void logRaporlariniYaz() {
  std::lock_guard kilit(logMu);
  yazLocked(suzgec.raporlar(SatirSuzgeci::Saat::now()));
}

void logYaz(const char* bicim, ...) {
  va_list args;
  va_start(args, bicim);
  std::string mesaj = bicimleV(bicim, args);
  va_end(args);
  logSatiriTurlu(bicim, mesaj);
}

}  // namespace talvik
