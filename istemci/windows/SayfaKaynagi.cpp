/*
 * Builds the web view's answer to a page request: the origin is checked and cut off, the rest is
 * looked up in the embedded files. A foreign address and an unknown file both give an empty 404.
 */
#include "SayfaKaynagi.h"

#include <shlwapi.h>

#include "SayfaKokeni.h"
#include "temel/MasaustuSayfasi.h"
#include "webkaynagi/WebKaynagi.h"
#include "windows/GenisMetin.h"

namespace talvik::istemci {

std::wstring sayfaAdresi(std::string_view dosya) { return genis(sayfaKokeni(windowsSayfaSemasi)) + L"/" + genis(dosya); }

bool bizimAdres(std::wstring_view adres) { return bizimAdres(dar(adres), windowsSayfaSemasi); }

ComPtr<ICoreWebView2WebResourceResponse> sayfaYaniti(ICoreWebView2Environment& ortam, std::wstring_view adres) {
  static const WebKaynagi kaynak = WebKaynagi::gomulu();
  // Counted in narrow characters but used to cut a wide string, so the two agree only while the
  // origin is plain ASCII.
  static const std::size_t kokUzunlugu = sayfaKokeni(windowsSayfaSemasi).size();
  // The origin alone asks for the folder.
  const auto dosya = bizimAdres(adres) ? kaynak.oku(dar(adres.substr(kokUzunlugu))) : std::nullopt;
  const std::string_view govde = dosya ? std::string_view(dosya->icerik) : std::string_view();
  ComPtr<IStream> akis;
  // The memory stream copies the bytes, so the response does not depend on dosya, which ends with
  // this call.
  akis.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(govde.data()), static_cast<UINT>(govde.size())));
  if (!akis) return nullptr;
  // With no-cache, a stored copy must be revalidated before it is used again.
  const std::wstring basliklar = dosya ? L"Content-Type: " + genis(dosya->tur) + L"\r\nCache-Control: no-cache"
                                       : L"Content-Type: text/plain; charset=utf-8";
  ComPtr<ICoreWebView2WebResourceResponse> yanit;
  if (FAILED(ortam.CreateWebResourceResponse(akis.Get(), dosya ? 200 : 404, dosya ? L"OK" : L"Not Found",
                                             basliklar.c_str(), &yanit))) {
    return nullptr;
  }
  return yanit;
}

}  // namespace talvik::istemci
