#pragma once
// The window "main": the built-in web client in the system's web view (WebView2).
#include <windows.h>
#include <WebView2.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BaslangicLinki.h"
#include "ComIsleyici.h"
#include "TusKancasi.h"
#include "windows/GenisMetin.h"

namespace talvik::istemci {

struct PencereHatasi {
  enum class Tur {
    yukleyiciYok,
    yukleyiciUyumsuz,
    calismaZamaniYok,
    pencereYok,
    webGorunumuYok,
    webGorunumuGecikti,
    tarayiciKapandi
  };
  Tur tur;
  HRESULT kod;
};
// In Turkish, for standard error and the error window.
std::string hataAciklamasi(const PencereHatasi& hata);
// What the user can do about it, for the error window.
std::string hataCozumu(const PencereHatasi& hata);

class Pencere {
 public:
  explicit Pencere(BaslangicLinki& baslangic) : baslangic_(baslangic) {}
  Pencere(const Pencere&) = delete;
  Pencere& operator=(const Pencere&) = delete;

  // Builds the window with its web view and runs until it is closed; the error when either
  // cannot be built.
  std::optional<PencereHatasi> calistir();
  // From any thread: a later start's arguments. The window comes forward; a link goes to the page.
  void ikinciBaslangic(std::vector<std::string> argumanlar);

 private:
  static LRESULT CALLBACK yordam(HWND pencere, UINT mesaj, WPARAM w, LPARAM l);
  LRESULT mesaj(HWND pencere, UINT mesaj, WPARAM w, LPARAM l);
  std::optional<PencereHatasi> pencereYap();
  HRESULT ortamYap(const std::wstring& profil);
  HRESULT webGorunumuKur(ICoreWebView2Controller* denetleyici);
  void sayfayiAc();
  HRESULT olaylariBagla();
  void kabukMesaji(ICoreWebView2WebMessageReceivedEventArgs& mesaj);
  // A page's command: the push-to-talk key here, the rest shared with the other client.
  std::string komut(const std::string& k);
  void bitir(PencereHatasi hata);
  void oneGetir();
  void bekleyenBaslangiclar();
  // A link for the page: now when the page has asked for its start-up link (it has defined
  // talvikLinkAc by then), otherwise once it does.
  void linkVer(const std::string& link);

  BaslangicLinki& baslangic_;
  HMODULE yukleyici_ = nullptr;
  HWND hwnd_ = nullptr;
  ComPtr<ICoreWebView2Environment> ortam_;
  ComPtr<ICoreWebView2Controller> denetleyici_;
  ComPtr<ICoreWebView2> gorunum_;
  // Put when our own response for a page request cannot be built: the request never goes out.
  ComPtr<ICoreWebView2WebResourceResponse> kapali_;
  std::optional<PencereHatasi> hata_;
  bool sayfaHazir_ = false;
  std::vector<std::string> bekleyenLinkler_;
  // The push-to-talk key's presses go to the page as they happen.
  TusKancasi tusKancasi_{[this](const std::string& m) {
    if (gorunum_) gorunum_->PostWebMessageAsJson(genis(m).c_str());
  }};
  // Later starts wait here for the window's thread; hwnd_ is read under it by other threads.
  std::mutex mu_;
  std::vector<std::vector<std::string>> bekleyen_;
};

}  // namespace talvik::istemci
