#pragma once
// The options the web view's environment is made with: browser arguments and the runtime version
// that the SDK was built against.
#include <windows.h>
#include <WebView2.h>

#include "ComIsleyici.h"

namespace talvik::istemci {

ComPtr<ICoreWebView2EnvironmentOptions> ortamSecenekleri(const wchar_t* tarayiciArgumanlari);

}  // namespace talvik::istemci
