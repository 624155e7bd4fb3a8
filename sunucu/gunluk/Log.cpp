#include "gunluk/Log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "gunluk/SatirSuzgeci.h"
#include "metin/Bicim.h"
#include "temel/Utf8.h"
#include "platform/DosyaYaz.h"
#include "platform/EklemeDosyasi.h"
#include "platform/Sistem.h"

namespace talvik {
namespace {

constexpr std::uintmax_t kDonmeSiniri = 2 * 1024 * 1024;
// Standard error may be a file that nothing rotates: past this much, only the log file (which is
// rotated) goes on. Weeks of ordinary use; without a log file standard error has no limit.
constexpr std::uintmax_t kStderrSiniri = 8 * 1024 * 1024;
// How long opening a file waits for the lines before it: a standard error nobody reads must not
// keep us waiting.
constexpr std::chrono::milliseconds kBosaltmaSuresi{2000};

// The writer's own: only the writer thread touches them, and logDosyasiAc while it holds dosyaMu.
std::mutex dosyaMu;
EklemeDosyasi logDosyasi;
std::string logAdi;
std::uintmax_t logBoyutu = 0;
std::uintmax_t stderrBoyutu = 0;

// Moves a file above the limit to "<ad>.eski" and opens <ad> afresh. Needs dosyaMu.
void donerekAc(const std::string& ad) {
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

void stderrYaz(const std::string& satir) {
  if (logDosyasi.acik() && stderrBoyutu > kStderrSiniri) return;
  std::fwrite(satir.data(), 1, satir.size(), stderr);
  stderrBoyutu += satir.size();
  if (logDosyasi.acik() && stderrBoyutu > kStderrSiniri) {
    const std::string son = bicimle("(standart hataya yazma durdu; bundan sonrası yalnızca %s dosyasında)\n", logAdi.c_str());
    std::fwrite(son.data(), 1, son.size(), stderr);
  }
  std::fflush(stderr);
}

// Needs dosyaMu.
void satirYaz(const std::string& satir) {
  // The same limit as at start, so a long run cannot fill the disk.
  if (logDosyasi.acik() && logBoyutu > kDonmeSiniri) donerekAc(logAdi);
  if (logDosyasi.acik() && logDosyasi.ekle(satir)) logBoyutu += satir.size();
  stderrYaz(satir);
}

std::string zamanli(const std::string& mesaj) {
  const std::tm yerel = yerelZaman(std::time(nullptr));
  char zaman[32];
  std::strftime(zaman, sizeof zaman, "%Y/%m/%d %H:%M:%S ", &yerel);
  std::string satir = zaman + mesaj;
  if (satir.back() != '\n') satir += '\n';
  return satir;
}

// Callers only queue their lines: a file or a standard error that blocks (a pipe nobody reads)
// holds up the writer thread, never a caller, whatever lock the caller holds. A full queue drops
// lines and says how many once it can write again.
class Yazici {
 public:
  Yazici() : is_([this](std::stop_token dur) { calis(dur); }) {}

  void ekle(std::vector<std::string> satirlar) {
    std::lock_guard kilit(mu_);
    for (auto& s : satirlar) {
      if (kuyruk_.size() >= kKuyrukSiniri) ++atilan_;
      else kuyruk_.push_back(zamanli(s));
    }
    cv_.notify_all();
  }

  // Up to `sure` for what is queued now to be written.
  bool bosalt(std::chrono::milliseconds sure) {
    std::unique_lock kilit(mu_);
    return bosCv_.wait_for(kilit, sure, [&] { return kuyruk_.empty() && !yaziyor_; });
  }

  std::mutex mu_;  // the queue, and the filter in front of it
  SatirSuzgeci suzgec;

 private:
  static constexpr std::size_t kKuyrukSiniri = 10'000;

  void calis(std::stop_token dur) {
    std::unique_lock kilit(mu_);
    while (true) {
      cv_.wait(kilit, dur, [&] { return !kuyruk_.empty() || atilan_ > 0; });
      if (kuyruk_.empty() && atilan_ == 0) return;  // stopped with nothing left
      std::deque<std::string> yazilacak;
      yazilacak.swap(kuyruk_);
      if (atilan_ > 0) {
        yazilacak.push_back(zamanli(bicimle("(günlük yetişemedi: %llu satır yazılmadı)", static_cast<unsigned long long>(atilan_))));
        atilan_ = 0;
      }
      yaziyor_ = true;
      kilit.unlock();
      {
        std::lock_guard dosya(dosyaMu);
        for (const auto& s : yazilacak) satirYaz(s);
      }
      kilit.lock();
      yaziyor_ = false;
      bosCv_.notify_all();
    }
  }

  std::condition_variable_any cv_;
  std::condition_variable_any bosCv_;
  std::deque<std::string> kuyruk_;
  std::uint64_t atilan_ = 0;
  bool yaziyor_ = false;
  std::jthread is_;  // last: stopped and joined before the members it uses go
};

Yazici& yazici() {
  static Yazici y;
  return y;
}

void logSatiriTurlu(const void* tur, const std::string& mesaj) {
  Yazici& y = yazici();
  std::vector<std::string> satirlar;
  {
    std::lock_guard kilit(y.mu_);
    satirlar = y.suzgec.suz(tur, mesaj, SatirSuzgeci::Saat::now());
  }
  y.ekle(std::move(satirlar));
}

}  // namespace

void logDosyasiAc(const std::string& ad) {
  Yazici& y = yazici();
  std::vector<std::string> bekleyen;
  {
    std::lock_guard kilit(y.mu_);
    bekleyen = y.suzgec.bosalt(SatirSuzgeci::Saat::now());
  }
  y.ekle(std::move(bekleyen));
  (void)y.bosalt(kBosaltmaSuresi);
  std::lock_guard dosya(dosyaMu);
  donerekAc(ad);
}

void logSatiri(const std::string& mesaj) { logSatiriTurlu(nullptr, mesaj); }

void logRaporlariniYaz() {
  Yazici& y = yazici();
  std::vector<std::string> raporlar;
  {
    std::lock_guard kilit(y.mu_);
    raporlar = y.suzgec.raporlar(SatirSuzgeci::Saat::now());
  }
  y.ekle(std::move(raporlar));
}

bool logBosalt(std::chrono::milliseconds sure) { return yazici().bosalt(sure); }

void logYaz(const char* bicim, ...) {
  va_list args;
  va_start(args, bicim);
  std::string mesaj = bicimleV(bicim, args);
  va_end(args);
  logSatiriTurlu(bicim, mesaj);
}

}  // namespace talvik
