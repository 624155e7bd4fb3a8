#include "TekKopya.h"

#include <sddl.h>

#include <chrono>
#include <memory>

#include "Sistem.h"

namespace talvik::istemci {
namespace {

constexpr char kAlindi = 1;
constexpr DWORD kTamponBoyu = 64 * 1024;
// A start waits this long for the running copy to take it; a copy that hangs longer is not
// running in any sense a user cares about.
constexpr auto kDevirSuresi = std::chrono::seconds(10);
constexpr DWORD kBeklemeMs = 2000;
constexpr std::uint32_t kEnFazlaUzunluk = 1 << 20;

void uzunlukEkle(std::string& s, std::size_t n) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xff);
}

bool uzunlukOku(const std::string& s, std::size_t& i, std::uint32_t& n) {
  if (s.size() - i < 4) return false;
  n = 0;
  for (int k = 0; k < 4; ++k) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + k])) << (8 * k);
  i += 4;
  return n <= kEnFazlaUzunluk;
}

bool metinOku(const std::string& s, std::size_t& i, std::string& metin) {
  std::uint32_t n = 0;
  if (!uzunlukOku(s, i, n) || s.size() - i < n) return false;
  metin = s.substr(i, n);
  i += n;
  return true;
}

// Only this user may open the pipe, and only from this machine.
HANDLE boruYap(const std::wstring& ad) {
  SECURITY_ATTRIBUTES guvenlik{sizeof guvenlik, nullptr, FALSE};
  PSECURITY_DESCRIPTOR tanim = nullptr;
  if (const auto sid = kullaniciSidi()) {
    const std::wstring sddl = L"D:P(A;;GA;;;" + *sid + L")";
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &tanim, nullptr)) {
      guvenlik.lpSecurityDescriptor = tanim;
    }
  }
  const HANDLE h = CreateNamedPipeW(ad.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                    1, kTamponBoyu, kTamponBoyu, 0, &guvenlik);
  LocalFree(tanim);
  return h;
}

}  // namespace

std::string baslangicMesaji(const std::vector<std::string>& argumanlar, const std::string& klasor) {
  std::string m;
  uzunlukEkle(m, argumanlar.size());
  for (const auto& a : argumanlar) {
    uzunlukEkle(m, a.size());
    m += a;
  }
  uzunlukEkle(m, klasor.size());
  return m + klasor;
}

bool baslangicMesajiOku(const std::string& mesaj, std::vector<std::string>& argumanlar, std::string& klasor) {
  std::size_t i = 0;
  std::uint32_t n = 0;
  if (!uzunlukOku(mesaj, i, n)) return false;
  argumanlar.assign(n, {});
  for (auto& a : argumanlar) {
    if (!metinOku(mesaj, i, a)) return false;
  }
  return metinOku(mesaj, i, klasor) && i == mesaj.size();
}

TekKopya::TekKopya(std::wstring anahtar) : ad_(L"\\\\.\\pipe\\" + std::move(anahtar)) {}

TekKopya::~TekKopya() { birak(); }

void TekKopya::birak() {
  if (iplik_.joinable()) {
    iplik_.request_stop();
    // The thread waits for a caller: be that caller, so that it sees the stop.
    const HANDLE h = CreateFileW(ad_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    iplik_.join();
  }
  if (boru_ != INVALID_HANDLE_VALUE) CloseHandle(boru_);
  boru_ = INVALID_HANDLE_VALUE;
}

TekKopya::Sonuc TekKopya::baslat(const std::vector<std::string>& argumanlar, const std::string& klasor) {
  const std::string mesaj = baslangicMesaji(argumanlar, klasor);
  // The running copy may bring its window forward: this start came from the user.
  AllowSetForegroundWindow(ASFW_ANY);
  for (const auto son = std::chrono::steady_clock::now() + kDevirSuresi; std::chrono::steady_clock::now() < son;) {
    // Making the pipe's first instance is the test and the claim in one step.
    boru_ = boruYap(ad_);
    if (boru_ != INVALID_HANDLE_VALUE) return Sonuc::ilkKopya;
    char yanit = 0;
    DWORD okunan = 0;
    if (CallNamedPipeW(ad_.c_str(), const_cast<char*>(mesaj.data()), static_cast<DWORD>(mesaj.size()), &yanit, 1,
                       &okunan, kBeklemeMs) &&
        okunan == 1 && yanit == kAlindi) {
      return Sonuc::devredildi;
    }
    // Busy with another start, or ending just now: try again.
    Sleep(50);
  }
  return Sonuc::ulasilamadi;
}

void TekKopya::dinle(Isleyici isleyici) {
  isleyici_ = std::move(isleyici);
  iplik_ = std::jthread([this](std::stop_token dur) {
    while (!dur.stop_requested()) {
      const bool bagli = ConnectNamedPipe(boru_, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
      if (dur.stop_requested()) break;
      if (bagli) arayaniKarsila();
      DisconnectNamedPipe(boru_);
    }
  });
}

void TekKopya::arayaniKarsila() {
  std::string mesaj;
  char tampon[4096];
  for (;;) {
    DWORD n = 0;
    const bool tamam = ReadFile(boru_, tampon, sizeof tampon, &n, nullptr);
    mesaj.append(tampon, n);
    if (tamam) break;
    // The rest of a long message follows; anything else ends this caller.
    if (GetLastError() != ERROR_MORE_DATA || mesaj.size() > kEnFazlaUzunluk) return;
  }
  std::vector<std::string> argumanlar;
  std::string klasor;
  if (!baslangicMesajiOku(mesaj, argumanlar, klasor)) return;  // garbage never becomes a start
  DWORD yazilan = 0;
  WriteFile(boru_, &kAlindi, 1, &yazilan, nullptr);
  FlushFileBuffers(boru_);
  isleyici_(std::move(argumanlar), std::move(klasor));
}

}  // namespace talvik::istemci
