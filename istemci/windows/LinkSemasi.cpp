/*
 * Registers the program as the handler of the link scheme by writing four string values under the
 * user's own classes, which needs no administrator rights. The first failure ends the run and is
 * returned; values written before it stay.
 */
#include "LinkSemasi.h"

#include <windows.h>

#include "Sistem.h"
#include "Yapilandirma.h"
#include "windows/GenisMetin.h"

namespace talvik::istemci {
namespace {

std::optional<SemaHatasi> degerYaz(const std::wstring& anahtar, const wchar_t* ad, const std::wstring& deger) {
  HKEY h = nullptr;
  LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, anahtar.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr);
  if (s == ERROR_SUCCESS) {
    // REG_SZ data is counted in bytes and includes the terminating null, hence size + 1.
    s = RegSetValueExW(h, ad, 0, REG_SZ, reinterpret_cast<const BYTE*>(deger.c_str()),
                       static_cast<DWORD>((deger.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
  }
  if (s == ERROR_SUCCESS) return std::nullopt;
  return SemaHatasi{s, dar(anahtar) + ": " + hataMetni(HRESULT_FROM_WIN32(s))};
}

}  // namespace

std::optional<SemaHatasi> linkSemasiniKaydet(const std::filesystem::path& program) {
  const std::wstring kok = L"Software\\Classes\\" + genis(linkSemasi);
  const std::wstring yol = program.wstring();
  // A null name sets the key's default value. The quotes keep a path with spaces, and the link
  // passed as %1, one argument each.
  const std::pair<std::wstring, std::pair<const wchar_t*, std::wstring>> degerler[] = {
      {kok, {nullptr, L"URL:" + genis(urunAdi)}},
      {kok, {L"URL Protocol", L""}},
      {kok + L"\\DefaultIcon", {nullptr, L"\"" + yol + L"\",0"}},
      {kok + L"\\shell\\open\\command", {nullptr, L"\"" + yol + L"\" \"%1\""}},
  };
  for (const auto& [anahtar, deger] : degerler) {
    if (auto h = degerYaz(anahtar, deger.first, deger.second)) return h;
  }
  return std::nullopt;
}

}  // namespace talvik::istemci
