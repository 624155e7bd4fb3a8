/*
 * Fetches Windows' message for an error code, trims its ending and converts it to UTF-8, with a
 * numbered fallback text.
 */
#include "windows/HataMetni.h"

#include <windows.h>

#include <string_view>

#include "windows/GenisMetin.h"

namespace talvik {

std::optional<std::string> sistemMetni(int kod) {
  wchar_t* tampon = nullptr;
  // No arguments are passed, so inserts such as %1 must stay unexpanded.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(kod), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&tampon), 0,
      nullptr);
  // Copied before the buffer is freed; on failure tampon stays null and the text empty.
  std::wstring metin(tampon ? std::wstring_view(tampon, n) : std::wstring_view());
  LocalFree(tampon);
  while (!metin.empty() && (metin.back() == L'\n' || metin.back() == L'\r' || metin.back() == L'.' || metin.back() == L' '))
    metin.pop_back();
  if (metin.empty()) return std::nullopt;
  return dar(metin);
}

std::string sistemHataMetni(int kod) { return sistemMetni(kod).value_or("Windows hatası " + std::to_string(kod)); }

}  // namespace talvik
