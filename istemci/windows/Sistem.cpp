#include "Sistem.h"

#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>

#include "Yapilandirma.h"
#include "platform/GenisMetin.h"

namespace talvik::istemci {

std::vector<std::string> komutSatiri() {
  int n = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &n), &LocalFree);
  std::vector<std::string> sonuc;
  for (int i = 0; argv && i < n; ++i) sonuc.push_back(dar(argv.get()[i]));
  return sonuc;
}

std::filesystem::path programYolu() {
  std::wstring yol(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, yol.data(), static_cast<DWORD>(yol.size()));
    if (n < yol.size()) {
      yol.resize(n);
      return yol;
    }
    yol.resize(yol.size() * 2);
  }
}

std::string calismaKlasoru() {
  std::error_code ec;
  return dar(std::filesystem::current_path(ec).wstring());
}

std::optional<std::wstring> kullaniciSidi() {
  HANDLE jeton = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton)) return std::nullopt;
  std::unique_ptr<void, decltype(&CloseHandle)> kapat(jeton, &CloseHandle);
  DWORD boyut = 0;
  GetTokenInformation(jeton, TokenUser, nullptr, 0, &boyut);
  std::vector<unsigned char> tampon(boyut);
  if (boyut == 0 || !GetTokenInformation(jeton, TokenUser, tampon.data(), boyut, &boyut)) return std::nullopt;
  LPWSTR metin = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(tampon.data())->User.Sid, &metin)) return std::nullopt;
  std::wstring sid(metin);
  LocalFree(metin);
  return sid;
}

std::optional<std::filesystem::path> yerelVeriKlasoru() {
  PWSTR yol = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &yol);
  std::optional<std::filesystem::path> sonuc;
  if (SUCCEEDED(hr)) sonuc = std::filesystem::path(yol) / genis(urunAdi);
  CoTaskMemFree(yol);
  return sonuc;
}

std::string hataMetni(HRESULT kod) {
  LPWSTR metin = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(kod), 0, reinterpret_cast<LPWSTR>(&metin), 0, nullptr);
  std::wstring w = n ? std::wstring(metin, n) : std::wstring();
  LocalFree(metin);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L' ' || w.back() == L'.')) w.pop_back();
  char kod16[16];
  std::snprintf(kod16, sizeof kod16, "0x%08lx", static_cast<unsigned long>(kod));
  return w.empty() ? std::string(kod16) : dar(w) + " (" + kod16 + ")";
}

}  // namespace talvik::istemci
