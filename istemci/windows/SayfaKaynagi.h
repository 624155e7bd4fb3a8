#pragma once
// The program's own copy of the web folder, answered to the web view from memory under
// http://talvik.localhost/: an http origin on a *.localhost host is a secure context (the
// microphone) that may still open ws:// connections to servers anywhere.
#include <windows.h>
#include <WebView2.h>

#include <string>
#include <string_view>

#include "ComIsleyici.h"

namespace talvik::istemci {

// "http://talvik.localhost/" + dosya
std::wstring sayfaAdresi(std::string_view dosya);
// Whether an address or origin is that of the built-in pages (SayfaKokeni's check).
bool bizimAdres(std::wstring_view adres);
// The requested file with its content type, or 404; none when the response cannot be built.
ComPtr<ICoreWebView2WebResourceResponse> sayfaYaniti(ICoreWebView2Environment& ortam, std::wstring_view adres);

}  // namespace talvik::istemci
