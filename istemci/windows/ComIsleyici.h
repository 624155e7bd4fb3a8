#pragma once
// COM objects of our own: WebView2 takes its options and reports its results through them.
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

namespace talvik::istemci {

using Microsoft::WRL::ComPtr;

// IUnknown for one interface, with the reference count that ends the object.
template <class Arayuz>
class ComNesnesi : public Arayuz {
 public:
  explicit ComNesnesi(const IID& kimlik) : kimlik_(kimlik) {}
  virtual ~ComNesnesi() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** nesne) override {
    if (!nesne) return E_POINTER;
    if (iid != IID_IUnknown && iid != kimlik_) {
      *nesne = nullptr;
      return E_NOINTERFACE;
    }
    *nesne = static_cast<Arayuz*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++sayac_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG kalan = --sayac_;
    if (kalan == 0) delete this;  // COM's own lifetime rule: the last reference ends the object
    return kalan;
  }

 private:
  const IID kimlik_;
  std::atomic<ULONG> sayac_{0};
};

// A callback object (one Invoke) around a function.
template <class Arayuz, class Imza = decltype(&Arayuz::Invoke)>
class ComIsleyici;

template <class Arayuz, class Sahip, class... Argumanlar>
class ComIsleyici<Arayuz, HRESULT (STDMETHODCALLTYPE Sahip::*)(Argumanlar...)> final : public ComNesnesi<Arayuz> {
 public:
  ComIsleyici(const IID& kimlik, std::function<HRESULT(Argumanlar...)> fonk)
      : ComNesnesi<Arayuz>(kimlik), fonk_(std::move(fonk)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Argumanlar... a) override { return fonk_(a...); }

 private:
  std::function<HRESULT(Argumanlar...)> fonk_;
};

// isleyici<ICoreWebView2…Handler>(IID_ICoreWebView2…Handler, [](…) { … })
template <class Arayuz, class Fonk>
ComPtr<Arayuz> isleyici(const IID& kimlik, Fonk&& fonk) {
  return ComPtr<Arayuz>(new ComIsleyici<Arayuz>(kimlik, std::forward<Fonk>(fonk)));
}

}  // namespace talvik::istemci
