/*
 * Supplies the options object that WebView2 reads when it creates its environment. Strings are
 * kept as members, and each getter hands out a fresh copy, so the reader never holds a pointer
 * into the object.
 */
#include "OrtamSecenekleri.h"

#include <cwchar>
#include <string>

namespace talvik::istemci {
namespace {

// The copy comes from COM's task allocator because the caller frees it with CoTaskMemFree. An
// empty string still yields an allocated, terminated copy, not null.
HRESULT kopyala(const std::wstring& kaynak, LPWSTR* hedef) {
  if (!hedef) return E_POINTER;
  const std::size_t bayt = (kaynak.size() + 1) * sizeof(wchar_t);
  *hedef = static_cast<LPWSTR>(CoTaskMemAlloc(bayt));
  if (!*hedef) return E_OUTOFMEMORY;
  std::wmemcpy(*hedef, kaynak.c_str(), kaynak.size() + 1);
  return S_OK;
}

class Secenekler final : public ComNesnesi<ICoreWebView2EnvironmentOptions> {
 public:
  explicit Secenekler(const wchar_t* argumanlar)
      : ComNesnesi(IID_ICoreWebView2EnvironmentOptions), argumanlar_(argumanlar) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* d) override { return kopyala(argumanlar_, d); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR d) override { return ata(argumanlar_, d); }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* d) override { return kopyala(dil_, d); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR d) override { return ata(dil_, d); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* d) override { return kopyala(surum_, d); }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR d) override { return ata(surum_, d); }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* d) override {
    if (!d) return E_POINTER;
    *d = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_OK; }

 private:
  static HRESULT ata(std::wstring& alan, LPCWSTR deger) {
    // Assigning a null pointer to a wstring is undefined, so null is stored as empty.
    alan = deger ? deger : L"";
    return S_OK;
  }

  std::wstring argumanlar_;
  std::wstring dil_;
  // The oldest runtime that has every interface of the SDK the program was built with.
  std::wstring surum_ = TALVIK_WEBVIEW2_CALISMA_ZAMANI;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> ortamSecenekleri(const wchar_t* tarayiciArgumanlari) {
  // The object starts with a count of 0 and the ComPtr raises it to 1, so it is deleted when the
  // last holder lets go.
  return ComPtr<ICoreWebView2EnvironmentOptions>(new Secenekler(tarayiciArgumanlari));
}

}  // namespace talvik::istemci
