/*
 * Asks Windows afresh on each call and keeps nothing between calls; buffers the system allocates
 * are copied into C++ values and freed here.
 */
#include "Sistem.h"

#include <sddl.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>

#include "Yapilandirma.h"
#include "windows/GenisMetin.h"
#include "windows/HataMetni.h"

namespace talvik::istemci {

std::string calismaKlasoru() {
  // With ec given, a failure does not throw but yields an empty path, hence empty text.
  std::error_code ec;
  return dar(std::filesystem::current_path(ec).wstring());
}

std::optional<std::wstring> kullaniciSidi() {
  HANDLE jeton = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton)) return std::nullopt;
  std::unique_ptr<void, decltype(&CloseHandle)> kapat(jeton, &CloseHandle);
  DWORD boyut = 0;
  // Meant to fail: without a buffer it only reports the size needed, since a SID's length varies.
  // A size still 0 means even that failed.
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
  // Needed after a failed call too; a null pointer is accepted.
  CoTaskMemFree(yol);
  return sonuc;
}

std::string hataMetni(HRESULT kod) {
  char kod16[16];
  // The cast keeps the bits of a negative code, and zeros pad to eight digits: 2 gives 0x00000002.
  // Without system text this stands alone.
  std::snprintf(kod16, sizeof kod16, "0x%08lx", static_cast<unsigned long>(kod));
  const auto metin = sistemMetni(static_cast<int>(kod));
  return metin ? *metin + " (" + kod16 + ")" : std::string(kod16);
}

}  // namespace talvik::istemci
