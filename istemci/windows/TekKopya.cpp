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
// Each read and write of either side: a caller that says nothing, or never reads its answer, holds
// the pipe no longer than this.
constexpr DWORD kGcMs = 2000;
constexpr std::uint32_t kEnFazlaUzunluk = 1 << 20;

using Tutamac = std::unique_ptr<void, decltype(&CloseHandle)>;

// Finishes an overlapped read or write begun with `basladi` as its result: 0, or the error
// (ERROR_TIMEOUT after `ms`, ERROR_OPERATION_ABORTED when `dur` is set first).
DWORD gcBitir(HANDLE h, BOOL basladi, OVERLAPPED& o, DWORD ms, HANDLE dur, DWORD& n) {
  n = 0;
  if (!basladi) {
    const DWORD e = GetLastError();
    // Part of a longer message is already here.
    if (e == ERROR_MORE_DATA) GetOverlappedResult(h, &o, &n, FALSE);
    if (e != ERROR_IO_PENDING) return e;
  }
  const HANDLE olaylar[] = {o.hEvent, dur};
  const DWORD w = WaitForMultipleObjects(dur ? 2 : 1, olaylar, FALSE, ms);
  if (w != WAIT_OBJECT_0) {
    CancelIoEx(h, &o);
    GetOverlappedResult(h, &o, &n, TRUE);  // the buffer is ours again only after this
    n = 0;
    return w == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_OPERATION_ABORTED;
  }
  return GetOverlappedResult(h, &o, &n, FALSE) ? 0 : GetLastError();
}

DWORD oku(HANDLE h, HANDLE olay, char* tampon, DWORD boy, DWORD ms, HANDLE dur, DWORD& n) {
  OVERLAPPED o{};
  o.hEvent = olay;
  return gcBitir(h, ReadFile(h, tampon, boy, nullptr, &o), o, ms, dur, n);
}

DWORD yaz(HANDLE h, HANDLE olay, const char* veri, DWORD boy, DWORD ms, HANDLE dur) {
  OVERLAPPED o{};
  o.hEvent = olay;
  DWORD n = 0;
  const DWORD e = gcBitir(h, WriteFile(h, veri, boy, nullptr, &o), o, ms, dur, n);
  return e == 0 && n != boy ? ERROR_WRITE_FAULT : e;
}

// The user a process runs for, as its token holds it; empty when the token cannot be read.
std::vector<unsigned char> kullanici(HANDLE surec) {
  HANDLE jeton = nullptr;
  if (!OpenProcessToken(surec, TOKEN_QUERY, &jeton)) return {};
  Tutamac kapat(jeton, &CloseHandle);
  DWORD boyut = 0;
  GetTokenInformation(jeton, TokenUser, nullptr, 0, &boyut);
  std::vector<unsigned char> tampon(boyut);
  if (boyut == 0 || !GetTokenInformation(jeton, TokenUser, tampon.data(), boyut, &boyut)) return {};
  return tampon;
}

// Whether the process runs for this user in this session: only then does a link (with its room's
// password) go to it.
bool bizimSurec(DWORD kimlik) {
  DWORD oturum = 0, bizimOturum = 0;
  if (!ProcessIdToSessionId(kimlik, &oturum) || !ProcessIdToSessionId(GetCurrentProcessId(), &bizimOturum) ||
      oturum != bizimOturum) {
    return false;
  }
  Tutamac surec(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, kimlik), &CloseHandle);
  if (!surec) return false;
  const auto o = kullanici(surec.get());
  const auto b = kullanici(GetCurrentProcess());
  return !o.empty() && !b.empty() && EqualSid(reinterpret_cast<const TOKEN_USER*>(o.data())->User.Sid,
                                              reinterpret_cast<const TOKEN_USER*>(b.data())->User.Sid);
}

enum class Devir { tamam, yabanci, yok };

// One attempt to hand the message to the copy that holds the pipe.
Devir devret(const std::wstring& ad, const std::string& mesaj) {
  if (!WaitNamedPipeW(ad.c_str(), kBeklemeMs)) return Devir::yok;
  // Identification only: the server may learn who we are, never act as us.
  Tutamac boru(CreateFileW(ad.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr),
               &CloseHandle);
  if (boru.get() == INVALID_HANDLE_VALUE) {
    boru.release();
    return Devir::yok;
  }
  ULONG sunucu = 0;
  if (!GetNamedPipeServerProcessId(boru.get(), &sunucu) || !bizimSurec(sunucu)) return Devir::yabanci;
  DWORD kip = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(boru.get(), &kip, nullptr, nullptr)) return Devir::yok;
  // The running copy may bring its window forward: this start came from the user.
  AllowSetForegroundWindow(sunucu);
  Tutamac olay(CreateEventW(nullptr, TRUE, FALSE, nullptr), &CloseHandle);
  char yanit = 0;
  DWORD n = 0;
  if (!olay || yaz(boru.get(), olay.get(), mesaj.data(), static_cast<DWORD>(mesaj.size()), kGcMs, nullptr) != 0 ||
      oku(boru.get(), olay.get(), &yanit, 1, kGcMs, nullptr, n) != 0 || n != 1 || yanit != kAlindi) {
    return Devir::yok;
  }
  return Devir::tamam;
}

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
  const HANDLE h = CreateNamedPipeW(ad.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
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

std::wstring boruAdi(const std::wstring& anahtar) {
  DWORD oturum = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &oturum);
  return L"\\\\.\\pipe\\" + anahtar + L"-" + std::to_wstring(oturum);
}

bool baslangicMesajiOku(const std::string& mesaj, std::vector<std::string>& argumanlar, std::string& klasor) {
  std::size_t i = 0;
  std::uint32_t n = 0;
  if (!uzunlukOku(mesaj, i, n)) return false;
  // Each argument and the folder take at least their 4-byte length: a count beyond what the
  // message holds is a lie, and must not size anything.
  if (n > (mesaj.size() - i) / 4) return false;
  argumanlar.assign(n, {});
  for (auto& a : argumanlar) {
    if (!metinOku(mesaj, i, a)) return false;
  }
  return metinOku(mesaj, i, klasor) && i == mesaj.size();
}

TekKopya::TekKopya(const std::wstring& anahtar)
    : ad_(boruAdi(anahtar)), dur_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), gc_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

TekKopya::~TekKopya() {
  birak();
  if (dur_) CloseHandle(dur_);
  if (gc_) CloseHandle(gc_);
}

void TekKopya::birak() {
  if (iplik_.joinable()) {
    SetEvent(dur_);
    iplik_.join();
  }
  if (boru_ != INVALID_HANDLE_VALUE) CloseHandle(boru_);
  boru_ = INVALID_HANDLE_VALUE;
}

TekKopya::Sonuc TekKopya::baslat(const std::vector<std::string>& argumanlar, const std::string& klasor) {
  const std::string mesaj = baslangicMesaji(argumanlar, klasor);
  for (const auto son = std::chrono::steady_clock::now() + kDevirSuresi; std::chrono::steady_clock::now() < son;) {
    // Making the pipe's first instance is the test and the claim in one step.
    boru_ = boruYap(ad_);
    if (boru_ != INVALID_HANDLE_VALUE) return Sonuc::ilkKopya;
    switch (devret(ad_, mesaj)) {
      case Devir::tamam: return Sonuc::devredildi;
      case Devir::yabanci: return Sonuc::yabanci;
      case Devir::yok: break;
    }
    // Busy with another start, or ending just now: try again.
    Sleep(50);
  }
  return Sonuc::ulasilamadi;
}

void TekKopya::dinle(Isleyici isleyici) {
  isleyici_ = std::move(isleyici);
  iplik_ = std::thread([this] { dinleDongusu(); });
}

void TekKopya::dinleDongusu() {
  while (WaitForSingleObject(dur_, 0) != WAIT_OBJECT_0) {
    OVERLAPPED o{};
    o.hEvent = gc_;
    const BOOL hemen = ConnectNamedPipe(boru_, &o);
    DWORD n = 0;
    const DWORD e = !hemen && GetLastError() == ERROR_PIPE_CONNECTED ? 0 : gcBitir(boru_, hemen, o, INFINITE, dur_, n);
    if (e == ERROR_OPERATION_ABORTED) break;
    if (e == 0) arayaniKarsila();
    DisconnectNamedPipe(boru_);
  }
}

void TekKopya::arayaniKarsila() {
  std::string mesaj;
  char tampon[4096];
  for (;;) {
    DWORD n = 0;
    const DWORD e = oku(boru_, gc_, tampon, sizeof tampon, kGcMs, dur_, n);
    mesaj.append(tampon, n);
    if (e == 0) break;
    // The rest of a long message follows; anything else (silence included) ends this caller.
    if (e != ERROR_MORE_DATA || mesaj.size() > kEnFazlaUzunluk) return;
  }
  std::vector<std::string> argumanlar;
  std::string klasor;
  if (!baslangicMesajiOku(mesaj, argumanlar, klasor)) return;  // garbage never becomes a start
  if (yaz(boru_, gc_, &kAlindi, 1, kGcMs, dur_) != 0) return;
  isleyici_(std::move(argumanlar), std::move(klasor));
  // The answer is lost if the pipe is cut before the caller has read it: wait for it to hang up.
  DWORD n = 0;
  oku(boru_, gc_, tampon, sizeof tampon, kGcMs, dur_, n);
}

}  // namespace talvik::istemci
