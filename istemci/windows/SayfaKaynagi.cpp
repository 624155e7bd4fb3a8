#include "SayfaKaynagi.h"

#include <shlwapi.h>

#include "Yapilandirma.h"
#include "http/WebKaynagi.h"
#include "platform/GenisMetin.h"

namespace talvik::istemci {
namespace {

const std::wstring& kok() {
  static const std::wstring k = L"http://" + genis(sayfaHostu);
  return k;
}

}  // namespace

std::wstring sayfaAdresi(std::string_view dosya) { return kok() + L"/" + genis(dosya); }

bool bizimAdres(std::wstring_view adres) {
  // The origin alone has no slash after the host; anything longer must have one right there.
  if (adres.substr(0, kok().size()) != kok()) return false;
  return adres.size() == kok().size() || adres[kok().size()] == L'/';
}

ComPtr<ICoreWebView2WebResourceResponse> sayfaYaniti(ICoreWebView2Environment& ortam, std::wstring_view adres) {
  static const WebKaynagi kaynak = WebKaynagi::gomulu();
  std::optional<std::string> icerik;
  std::string tur;
  if (bizimAdres(adres)) {
    // The origin alone asks for the folder.
    const std::string yol = adres.size() > kok().size() ? dar(adres.substr(kok().size())) : std::string("/");
    if (const auto goreli = goreliYol(yol)) {
      icerik = kaynak.oku(yol);
      tur = icerikTuru(*goreli);
    }
  }
  const bool var = icerik.has_value();
  const std::string govde = var ? *icerik : std::string();
  ComPtr<IStream> akis;
  akis.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(govde.data()), static_cast<UINT>(govde.size())));
  if (!akis) return nullptr;
  const std::wstring basliklar =
      var ? L"Content-Type: " + genis(tur) + L"\r\nCache-Control: no-cache" : L"Content-Type: text/plain; charset=utf-8";
  ComPtr<ICoreWebView2WebResourceResponse> yanit;
  if (FAILED(ortam.CreateWebResourceResponse(akis.Get(), var ? 200 : 404, var ? L"OK" : L"Not Found", basliklar.c_str(),
                                             &yanit))) {
    return nullptr;
  }
  return yanit;
}

}  // namespace talvik::istemci
