// Linux: no tray and no error window; the browser through xdg-open; starting at logon through the
// package's systemd user unit, or an XDG autostart entry for a program outside the package.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/DosyaYaz.h"
#include "masaustugirdisi/MasaustuGirdisi.h"
#include "platform/Platform.h"

// POSIX leaves this declaration to the program. The started programs get it as their environment,
// so they keep the user's session variables.
extern char** environ;

namespace talvik {
namespace {

constexpr const char* kGirdiAdi = "talvik-sunucu.desktop";
constexpr const char* kProgramAdi = "Talvik Sunucusu";
constexpr const char* kArkaplan = "-arkaplan";
constexpr const char* kBirimAdi = "talvik-sunucu.service";

// Blocking and waiting both use this set: sigwait needs its signals blocked, so the two must not
// drift apart.
sigset_t kapanisSinyalleri() {
  sigset_t kume;
  sigemptyset(&kume);
  sigaddset(&kume, SIGINT);
  sigaddset(&kume, SIGTERM);
  return kume;
}

// An XDG base folder: the variable when it holds an absolute path (a relative one is invalid and
// must be ignored), otherwise the default under the home folder.
Sonuc<std::filesystem::path> xdgKlasoru(const char* degisken, const char* varsayilan) {
  const char* xdg = std::getenv(degisken);
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* ev = std::getenv("HOME");
  if (!ev || ev[0] == '\0') return hata("ev klasörü bilinmiyor (HOME boş)");
  return std::filesystem::path(ev) / varsayilan;
}

Sonuc<std::filesystem::path> girdiYolu() {
  auto ayar = xdgKlasoru("XDG_CONFIG_HOME", ".config");
  if (!ayar) return ayar;
  return *ayar / "autostart" / kGirdiAdi;
}

// For /usr/bin/x the unit is looked for under /usr/lib/systemd/user. An unknown program path or a
// failed lookup reads as no unit, which selects the autostart entry instead.
bool paketBirimiVar() {
  const auto program = programYolu();
  std::error_code hk;
  return program && std::filesystem::exists(program->parent_path().parent_path() / "lib/systemd/user" / kBirimAdi, hk);
}

// What `systemctl --user enable` makes: a link in the user's default target's wants folder.
bool birimAcik() {
  const auto ayar = xdgKlasoru("XDG_CONFIG_HOME", ".config");
  std::error_code hk;
  // Looks at the link itself and does not follow it, so a link whose target is gone still counts
  // as enabled.
  return ayar && std::filesystem::is_symlink(*ayar / "systemd/user/default.target.wants" / kBirimAdi, hk);
}

// Runs `systemctl --user <islem> talvik-sunucu.service`; on failure the error carries the first
// line systemctl wrote.
Sonuc<void> birimAyarla(const char* islem) {
  int boru[2];
  // Both ends close on exec; the child keeps the write end only as its standard error, because the
  // copy made by dup2 does not carry that flag.
  if (::pipe2(boru, O_CLOEXEC) != 0) return hata(std::string("systemctl çalıştırılamadı: ") + std::strerror(errno));
  posix_spawn_file_actions_t eylemler;
  posix_spawn_file_actions_init(&eylemler);
  posix_spawn_file_actions_addopen(&eylemler, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&eylemler, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&eylemler, boru[1], STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&eylemler, 3);
  char* argv[] = {const_cast<char*>("systemctl"), const_cast<char*>("--user"), const_cast<char*>(islem),
                  const_cast<char*>(kBirimAdi), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, so the message further down is
  // made from this value.
  const int baslatma = posix_spawnp(&pid, "systemctl", &eylemler, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&eylemler);
  ::close(boru[1]);
  std::string cikti;
  char parca[512];
  // Reading ends when the last write end closes, which is why the parent has closed its own by
  // now. Draining the pipe before waiting also keeps systemctl from blocking on a full one. If the
  // start failed, nothing is read.
  for (ssize_t n; baslatma == 0 && (n = ::read(boru[0], parca, sizeof parca)) != 0;) {
    if (n > 0) cikti.append(parca, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(boru[0]);
  if (baslatma != 0) return hata(std::string("systemctl çalıştırılamadı: ") + std::strerror(baslatma));
  int durum = 0;
  // Collects the child so that it does not stay a zombie; an interrupted wait is repeated.
  while (::waitpid(pid, &durum, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(durum) && WEXITSTATUS(durum) == 0) return {};
  // Without a newline find gives npos, and substr then takes the whole text.
  const std::string ilkSatir = cikti.substr(0, cikti.find('\n'));
  return hata(std::string("systemd kullanıcı hizmeti ") + (std::strcmp(islem, "enable") == 0 ? "açılamadı" : "kapatılamadı") +
              (ilkSatir.empty() ? std::string(" (systemctl başarısız oldu)") : ": " + ilkSatir));
}

}  // namespace

std::vector<std::string> komutSatiri(int argc, char** argv) { return {argv, argv + argc}; }

Sonuc<std::filesystem::path> veriKlasoru(const std::filesystem::path& programKlasoru) {
  // Only the last folder name decides: /usr/bin leads to the user's data folder, while /opt/talvik
  // is returned unchanged.
  if (programKlasoru.filename() != "bin") return programKlasoru;
  auto veri = xdgKlasoru("XDG_DATA_HOME", ".local/share");
  if (!veri) return veri;
  return *veri / "talvik";
}

std::string_view sistemAdi() { return "linux"; }

Sonuc<std::filesystem::path> programYolu() {
  std::error_code hk;
  auto yol = std::filesystem::read_symlink("/proc/self/exe", hk);
  if (hk) return hata("program dosyasının yolu bulunamadı: " + hk.message());
  return yol;
}

// New threads inherit the signal mask of their creator, so blocking has to come before the first
// of them starts. Ignoring SIGPIPE makes a write to a closed connection fail with EPIPE instead of
// ending the process.
void surecHazirla(bool) {
  // Interrupt and termination are blocked in every thread and taken by one watcher, one at a time.
  const sigset_t kume = kapanisSinyalleri();
  pthread_sigmask(SIG_BLOCK, &kume, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

// Relies on surecHazirla having blocked the signals. A request that arrived in between stays
// pending and is taken at once. The thread takes a single signal, so kapat runs only once.
void kapanisIstekleriniBekle(std::function<void()> kapat) {
  std::thread([kapat = std::move(kapat)] {
    const sigset_t kume = kapanisSinyalleri();
    int sinyal = 0;
    ::sigwait(&kume, &sinyal);
    kapat();
  }).detach();
}

void sonsuzaKadarBekle() {
  // pause returns after a signal handler has run, hence the loop.
  for (;;) ::pause();
}

void hataPenceresi(const std::string& mesaj) {
  const std::string satir = mesaj + "\n";
  (void)!::write(STDERR_FILENO, satir.data(), satir.size());
}

long tanimlayiciSiniriniYukselt() {
  rlimit sinir{};
  if (::getrlimit(RLIMIT_NOFILE, &sinir) != 0) return 0;
  if (sinir.rlim_cur < sinir.rlim_max) {
    rlimit yeni = sinir;
    // A process may raise its soft limit up to the hard one without privileges: 1024 with a hard
    // limit of 4096 becomes 4096. If that fails, the old limit is the one reported.
    yeni.rlim_cur = sinir.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &yeni) == 0) sinir = yeni;
  }
  return sinir.rlim_cur == RLIM_INFINITY ? 0 : static_cast<long>(sinir.rlim_cur);
}

void tarayiciAc(const std::string& adres) {
  posix_spawn_file_actions_t eylemler;
  posix_spawnattr_t nitelik;
  posix_spawn_file_actions_init(&eylemler);
  posix_spawnattr_init(&nitelik);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&eylemler, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  // Our sockets and files are not the browser's business.
  posix_spawn_file_actions_addclosefrom_np(&eylemler, 3);
  // Its own session, so that Ctrl+C on the server does not reach the browser.
  posix_spawnattr_setflags(&nitelik, POSIX_SPAWN_SETSID);
  // The address is a single argument and passes through no shell, so characters such as & need no
  // quoting.
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(adres.c_str()), nullptr};
  pid_t pid = 0;
  const int sonuc = posix_spawnp(&pid, "xdg-open", &eylemler, &nitelik, argv, environ);
  posix_spawn_file_actions_destroy(&eylemler);
  posix_spawnattr_destroy(&nitelik);
  if (sonuc != 0) return;  // no xdg-open: nothing to open with
  // The child must be collected or it would stay a zombie; a detached thread does the waiting so
  // that the caller returns immediately.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

void tepsiCalistir(const std::string&, const std::string&, std::function<void()>) { sonsuzaKadarBekle(); }

Sonuc<std::string> otomatikKomut() {
  auto yol = programYolu();
  if (!yol) return yol.hata();
  return "\"" + yol->string() + "\" " + kArkaplan;
}

bool otomatikBaslatmaAcik() {
  // With the package's unit present the autostart entry is not looked at, matching the choice made
  // when the switch is set.
  if (paketBirimiVar()) return birimAcik();
  const auto girdi = girdiYolu();
  const auto program = programYolu();
  if (!girdi || !program) return false;
  std::ifstream dosya(*girdi, std::ios::binary);
  if (!dosya) return false;
  std::stringstream icerik;
  icerik << dosya.rdbuf();
  // Compares with the command for the program's present path, so the mere existence of an entry is
  // not enough.
  return masaustuExecOku(icerik.str()) == masaustuExec(program->string(), kArkaplan);
}

Sonuc<void> otomatikBaslatmaAyarla(bool ac) {
  if (paketBirimiVar()) return birimAyarla(ac ? "enable" : "disable");
  const auto girdi = girdiYolu();
  if (!girdi) return girdi.hata();
  if (!ac) {
    // An entry or folder that is already absent is success: switching off twice gives no error.
    if (::unlink(girdi->c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
      return hata(std::string("otomatik başlatma dosyası silinemedi: ") + std::strerror(errno));
    return {};
  }
  const auto program = programYolu();
  if (!program) return program.hata();
  std::error_code hk;
  std::filesystem::create_directories(girdi->parent_path(), hk);
  // A folder that could not be created stops the write, and both failures get the same opening
  // text below.
  auto yazildi = hk ? Sonuc<void>(hata(hk.message()))
                    : dosyaYerineYaz(girdi->string(), masaustuGirdisi(kProgramAdi, masaustuExec(program->string(), kArkaplan)));
  if (!yazildi) return hata("otomatik başlatma dosyası yazılamadı: " + yazildi.hata().mesaj);
  return {};
}

}  // namespace talvik
