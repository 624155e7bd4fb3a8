// Windows: the notification-area icon, MessageBoxW, the browser through rundll32, console control
// events and the tray window's close and end-of-session messages, and the "Run" registry value.
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <thread>

#include "temel/Utf8.h"
#include "windows/GenisMetin.h"
#include "platform/Platform.h"
#include "platform/Sistem.h"
#include "windows/Program.h"

namespace talvik {
namespace {

constexpr wchar_t kBaslik[] = L"Talvik Sunucusu";
constexpr wchar_t kPencereSinifi[] = L"TalvikSunucuTepsi";
constexpr wchar_t kRunAnahtari[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kDegerAdi[] = L"TalvikSunucu";
constexpr const char* kArkaplan = "-arkaplan";
constexpr UINT kTepsiMesaji = WM_APP + 1;
constexpr UINT kBaslikKomutu = 1, kPanelKomutu = 2, kKapatKomutu = 3;
constexpr int kSimgeKaynagi = 1;  // the icon's number in the resource file

std::function<void()> kapanis;  // set before any window or console event can arrive

BOOL WINAPI konsolOlayi(DWORD olay) {
  switch (olay) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (kapanis) kapanis();  // ends the process
      return TRUE;
    default:
      return FALSE;
  }
}

class Anahtar {
 public:
  Anahtar() = default;
  ~Anahtar() {
    if (k_) RegCloseKey(k_);
  }
  Anahtar(const Anahtar&) = delete;
  Anahtar& operator=(const Anahtar&) = delete;
  HKEY* adres() { return &k_; }
  HKEY get() const { return k_; }

 private:
  HKEY k_ = nullptr;
};

struct Tepsi {
  std::wstring ipucu;
  std::string panel;
  std::function<void()> kapat;
  UINT gorevCubuguOlustu = 0;  // sent to every top-level window when Explorer (re)starts
  HICON simge = nullptr;
};
Tepsi* tepsi = nullptr;  // the one tray of the process, owned by tepsiCalistir

void simgeEkle(HWND pencere) {
  NOTIFYICONDATAW v{};
  v.cbSize = sizeof v;
  v.hWnd = pencere;
  v.uID = 1;
  v.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  v.uCallbackMessage = kTepsiMesaji;
  v.hIcon = tepsi->simge;
  std::wcsncpy(v.szTip, tepsi->ipucu.c_str(), std::size(v.szTip) - 1);
  Shell_NotifyIconW(NIM_ADD, &v);
}

void simgeSil(HWND pencere) {
  NOTIFYICONDATAW v{};
  v.cbSize = sizeof v;
  v.hWnd = pencere;
  v.uID = 1;
  Shell_NotifyIconW(NIM_DELETE, &v);
}

void komutCalistir(UINT komut) {
  if (komut == kPanelKomutu) tarayiciAc(tepsi->panel);
  if (komut == kKapatKomutu) tepsi->kapat();
}

void menuGoster(HWND pencere) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | MF_GRAYED, kBaslikKomutu, L"Talvik Sunucusu çalışıyor");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kPanelKomutu, L"Yönetim panelini aç");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kKapatKomutu, L"Sunucuyu kapat");
  POINT nokta{};
  GetCursorPos(&nokta);
  // Without this the menu stays open when the user clicks elsewhere.
  SetForegroundWindow(pencere);
  const UINT secim =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, nokta.x, nokta.y, 0, pencere, nullptr);
  PostMessageW(pencere, WM_NULL, 0, 0);
  DestroyMenu(menu);
  komutCalistir(secim);
}

LRESULT CALLBACK pencereIslevi(HWND pencere, UINT mesaj, WPARAM w, LPARAM l) {
  if (tepsi && tepsi->gorevCubuguOlustu != 0 && mesaj == tepsi->gorevCubuguOlustu) {
    simgeEkle(pencere);  // a restarted Explorer has forgotten the icon
    return 0;
  }
  switch (mesaj) {
    case kTepsiMesaji:
      if (LOWORD(l) == WM_LBUTTONUP) tarayiciAc(tepsi->panel);
      if (LOWORD(l) == WM_RBUTTONUP || LOWORD(l) == WM_CONTEXTMENU) menuGoster(pencere);
      return 0;
    case WM_CLOSE:
      tepsi->kapat();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (w) tepsi->kapat();
      return 0;
    case WM_DESTROY:
      simgeSil(pencere);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(pencere, mesaj, w, l);
  }
}

}  // namespace

std::vector<std::string> komutSatiri(int argc, char** argv) {
  auto argumanlar = komutSatiri();
  if (argumanlar.empty()) return {argv, argv + argc};
  return argumanlar;
}

// The installer puts the program in the user's own programs folder, where the user may write.
Sonuc<std::filesystem::path> veriKlasoru(const std::filesystem::path& programKlasoru) { return programKlasoru; }

std::string_view sistemAdi() { return "windows"; }

void surecHazirla(bool konsol) {
  // A program without a console has standard error only when its starter handed one over; under
  // -konsol the console of the command prompt that started it serves instead.
  const HANDLE hataCikisi = GetStdHandle(STD_ERROR_HANDLE);
  const bool devralindi = hataCikisi != nullptr && hataCikisi != INVALID_HANDLE_VALUE;
  if (konsol && !devralindi && AttachConsole(ATTACH_PARENT_PROCESS)) {
    (void)!std::freopen("CONOUT$", "w", stderr);
  }
  // Log lines end in "\n" alone, as in the log file.
  _setmode(_fileno(stderr), _O_BINARY);
}

void kapanisIstekleriniBekle(std::function<void()> kapat) {
  kapanis = std::move(kapat);
  SetConsoleCtrlHandler(konsolOlayi, TRUE);
}

void sonsuzaKadarBekle() {
  for (;;) Sleep(INFINITE);
}

void hataPenceresi(const std::string& mesaj) {
  MessageBoxW(nullptr, genis(mesaj).c_str(), kBaslik, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// Windows has no per-process limit on open sockets to raise.
long tanimlayiciSiniriniYukselt() { return 0; }

void tarayiciAc(const std::string& adres) {
  // The system's own rundll32, never one found along the search path.
  wchar_t sistem[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(sistem, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  const std::wstring program = std::wstring(sistem) + L"\\rundll32.exe";
  std::wstring komut = L"rundll32.exe url.dll,FileProtocolHandler " + genis(adres);
  STARTUPINFOW baslangic{};
  baslangic.cb = sizeof baslangic;
  PROCESS_INFORMATION surec{};
  if (!CreateProcessW(program.c_str(), komut.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &baslangic, &surec))
    return;  // nothing to open with: the server goes on
  CloseHandle(surec.hThread);
  CloseHandle(surec.hProcess);
}

void tepsiCalistir(const std::string& ad, const std::string& panel, std::function<void()> kapat) {
  Tepsi t;
  t.ipucu = genis("Talvik Sunucusu çalışıyor — " + ad);
  t.panel = panel;
  t.kapat = std::move(kapat);
  t.gorevCubuguOlustu = RegisterWindowMessageW(L"TaskbarCreated");
  const HINSTANCE program = GetModuleHandleW(nullptr);
  t.simge = static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(kSimgeKaynagi), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  tepsi = &t;

  WNDCLASSEXW sinif{};
  sinif.cbSize = sizeof sinif;
  sinif.lpfnWndProc = pencereIslevi;
  sinif.hInstance = program;
  sinif.lpszClassName = kPencereSinifi;
  sinif.hIcon = t.simge;
  RegisterClassExW(&sinif);
  // A hidden top-level window: it receives the icon's clicks, "TaskbarCreated" and end-of-session.
  HWND pencere = CreateWindowExW(0, kPencereSinifi, kBaslik, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, program, nullptr);
  if (!pencere) sonsuzaKadarBekle();  // no tray: the server goes on without it
  simgeEkle(pencere);
  MSG mesaj;
  while (GetMessageW(&mesaj, nullptr, 0, 0) > 0) {
    TranslateMessage(&mesaj);
    DispatchMessageW(&mesaj);
  }
  tepsi = nullptr;
}

Sonuc<std::string> otomatikKomut() {
  auto yol = programYolu();
  if (!yol) return yol.hata();
  return "\"" + yolMetni(*yol) + "\" " + kArkaplan;
}

bool otomatikBaslatmaAcik() {
  Anahtar anahtar;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunAnahtari, 0, KEY_QUERY_VALUE, anahtar.adres()) != ERROR_SUCCESS)
    return false;
  DWORD tur = 0, boyut = 0;
  if (RegQueryValueExW(anahtar.get(), kDegerAdi, nullptr, &tur, nullptr, &boyut) != ERROR_SUCCESS || tur != REG_SZ)
    return false;
  std::wstring deger(boyut / sizeof(wchar_t) + 1, L'\0');
  boyut = static_cast<DWORD>(deger.size() * sizeof(wchar_t));
  if (RegQueryValueExW(anahtar.get(), kDegerAdi, nullptr, &tur, reinterpret_cast<BYTE*>(deger.data()), &boyut) !=
          ERROR_SUCCESS ||
      tur != REG_SZ)
    return false;
  deger.resize(std::wcslen(deger.c_str()));  // the stored text may or may not end in a zero
  const auto beklenen = otomatikKomut();
  return beklenen && dar(deger) == *beklenen;
}

Sonuc<void> otomatikBaslatmaAyarla(bool ac) {
  Anahtar anahtar;
  LONG sonuc = RegCreateKeyExW(HKEY_CURRENT_USER, kRunAnahtari, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                               nullptr, anahtar.adres(), nullptr);
  if (sonuc != ERROR_SUCCESS) return hata(sistemHataMetni(static_cast<int>(sonuc)));
  if (!ac) {
    sonuc = RegDeleteValueW(anahtar.get(), kDegerAdi);
    if (sonuc != ERROR_SUCCESS && sonuc != ERROR_FILE_NOT_FOUND) return hata(sistemHataMetni(static_cast<int>(sonuc)));
    return {};
  }
  const auto komut = otomatikKomut();
  if (!komut) return komut.hata();
  const std::wstring deger = genis(*komut);
  sonuc = RegSetValueExW(anahtar.get(), kDegerAdi, 0, REG_SZ, reinterpret_cast<const BYTE*>(deger.c_str()),
                         static_cast<DWORD>((deger.size() + 1) * sizeof(wchar_t)));
  if (sonuc != ERROR_SUCCESS) return hata(sistemHataMetni(static_cast<int>(sonuc)));
  return {};
}

}  // namespace talvik
