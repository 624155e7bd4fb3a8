#include <windows.h>
#include <malloc.h>

#include "platform/GenisMetin.h"
#include "platform/Sistem.h"

namespace talvik {

std::tm yerelZaman(std::time_t t) {
  std::tm yerel{};
  localtime_s(&yerel, &t);
  return yerel;
}

std::string sistemHataMetni(int kod) {
  wchar_t* tampon = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(kod), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&tampon), 0,
      nullptr);
  std::wstring metin(tampon ? std::wstring_view(tampon, n) : std::wstring_view());
  LocalFree(tampon);
  // The system ends its texts with a full stop and a line break.
  while (!metin.empty() && (metin.back() == L'\n' || metin.back() == L'\r' || metin.back() == L'.' || metin.back() == L' '))
    metin.pop_back();
  if (metin.empty()) return "Windows hatası " + std::to_string(kod);
  return dar(metin);
}

void bosBellegiIadeEt() { _heapmin(); }

}  // namespace talvik
