#include "Pencere.h"

#include <filesystem>

#include "KabukBetigi.h"
#include "KabukKomutu.h"
#include "Link.h"
#include "OrtamSecenekleri.h"
#include "SayfaKaynagi.h"
#include "Sistem.h"
#include "Yapilandirma.h"
#include "platform/GenisMetin.h"

namespace talvik::istemci {
namespace {

constexpr wchar_t kSinif[] = L"TalvikIstemci";
constexpr wchar_t kYukleyici[] = L"WebView2Loader.dll";
constexpr UINT kIkinciBaslangic = WM_APP + 1;
// Voices that arrive must play without a click on each.
constexpr wchar_t kTarayiciArgumanlari[] = L"--autoplay-policy=no-user-gesture-required";

using OrtamYapIslevi = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using SurumIslevi = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

int olcekle(int mantiksal) { return MulDiv(mantiksal, static_cast<int>(GetDpiForSystem()), 96); }

// The outer size of a window whose client area has the logical size given.
SIZE disBoyut(int en, int boy) {
  RECT r{0, 0, olcekle(en), olcekle(boy)};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
  return {r.right - r.left, r.bottom - r.top};
}

std::string metin(LPWSTR w) {
  std::string s = w ? dar(w) : std::string();
  CoTaskMemFree(w);
  return s;
}

bool calismaZamaniYok(HRESULT kod) {
  return kod == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || kod == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

}  // namespace

std::string hataAciklamasi(const PencereHatasi& hata) {
  switch (hata.tur) {
    case PencereHatasi::Tur::yukleyiciYok:
      return "WebView2Loader.dll programın yanında bulunamadı: " + hataMetni(hata.kod);
    case PencereHatasi::Tur::calismaZamaniYok:
      return "Microsoft Edge WebView2 Çalışma Zamanı bu bilgisayarda kurulu değil";
    case PencereHatasi::Tur::pencereYok:
      return "pencere oluşturulamadı: " + hataMetni(hata.kod);
    case PencereHatasi::Tur::webGorunumuYok:
      return "web görünümü oluşturulamadı: " + hataMetni(hata.kod);
  }
  return {};
}

std::string hataCozumu(const PencereHatasi& hata) {
  switch (hata.tur) {
    case PencereHatasi::Tur::yukleyiciYok:
      return "talvik-istemci.exe ile WebView2Loader.dll aynı klasörde durmalı.";
    case PencereHatasi::Tur::calismaZamaniYok:
      return "Çalışma zamanını Microsoft'un WebView2 sayfasındaki \"Evergreen\" kurucusuyla kurup Talvik'i yeniden açın.";
    case PencereHatasi::Tur::pencereYok:
    case PencereHatasi::Tur::webGorunumuYok:
      return "Talvik'i yeniden açmayı deneyin.";
  }
  return {};
}

std::optional<PencereHatasi> Pencere::calistir() {
  const auto yukleyiciYolu = programYolu().parent_path() / kYukleyici;
  // Its full path: a DLL of that name elsewhere on the search path is not ours.
  yukleyici_ = LoadLibraryExW(yukleyiciYolu.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!yukleyici_) return PencereHatasi{PencereHatasi::Tur::yukleyiciYok, HRESULT_FROM_WIN32(GetLastError())};
  const auto surumAl = reinterpret_cast<SurumIslevi>(
      reinterpret_cast<void*>(GetProcAddress(yukleyici_, "GetAvailableCoreWebView2BrowserVersionString")));
  const auto ortamYapIslevi = reinterpret_cast<OrtamYapIslevi>(
      reinterpret_cast<void*>(GetProcAddress(yukleyici_, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!surumAl || !ortamYapIslevi) {
    return PencereHatasi{PencereHatasi::Tur::yukleyiciYok, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)};
  }
  LPWSTR surum = nullptr;
  const HRESULT surumKodu = surumAl(nullptr, &surum);
  if (FAILED(surumKodu) || metin(surum).empty()) return PencereHatasi{PencereHatasi::Tur::calismaZamaniYok, surumKodu};

  if (auto h = pencereYap()) return h;
  // The page's storage lives in the user's own local data, so it survives restarts.
  const auto veri = yerelVeriKlasoru();
  const std::wstring profil = veri ? (*veri / L"WebView2").wstring() : std::wstring();
  const HRESULT kod = ortamYapIslevi(
      nullptr, profil.empty() ? nullptr : profil.c_str(), ortamSecenekleri(kTarayiciArgumanlari).Get(),
      isleyici<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [this](HRESULT sonuc, ICoreWebView2Environment* ortam) -> HRESULT {
            if (FAILED(sonuc) || !ortam) {
              bitir({calismaZamaniYok(sonuc) ? PencereHatasi::Tur::calismaZamaniYok : PencereHatasi::Tur::webGorunumuYok,
                     sonuc});
              return S_OK;
            }
            ortam_ = ortam;
            const HRESULT k = ortam_->CreateCoreWebView2Controller(
                hwnd_, isleyici<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                           IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                           [this](HRESULT sonuc, ICoreWebView2Controller* denetleyici) -> HRESULT {
                             const HRESULT k = FAILED(sonuc) || !denetleyici ? sonuc : webGorunumuKur(denetleyici);
                             if (FAILED(k) || !denetleyici) bitir({PencereHatasi::Tur::webGorunumuYok, FAILED(k) ? k : E_FAIL});
                             return S_OK;
                           })
                           .Get());
            if (FAILED(k)) bitir({PencereHatasi::Tur::webGorunumuYok, k});
            return S_OK;
          })
          .Get());
  if (FAILED(kod)) {
    bitir({calismaZamaniYok(kod) ? PencereHatasi::Tur::calismaZamaniYok : PencereHatasi::Tur::webGorunumuYok, kod});
  }
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return hata_;
}

std::optional<PencereHatasi> Pencere::pencereYap() {
  const HINSTANCE program = GetModuleHandleW(nullptr);
  WNDCLASSEXW sinif{};
  sinif.cbSize = sizeof sinif;
  sinif.lpfnWndProc = &Pencere::yordam;
  sinif.hInstance = program;
  sinif.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  sinif.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  sinif.lpszClassName = kSinif;
  // Icon number 1 of the program's resources, in the sizes the system asks for.
  sinif.hIcon = static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  sinif.hIconSm = static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
  if (!RegisterClassExW(&sinif)) return PencereHatasi{PencereHatasi::Tur::pencereYok, HRESULT_FROM_WIN32(GetLastError())};
  const SIZE boyut = disBoyut(baslangicGenisligi, baslangicYuksekligi);
  // Hidden until the web view is in it: a failure shows only the error window.
  const HWND h = CreateWindowExW(0, kSinif, genis(urunAdi).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 boyut.cx, boyut.cy, nullptr, nullptr, program, this);
  if (!h) return PencereHatasi{PencereHatasi::Tur::pencereYok, HRESULT_FROM_WIN32(GetLastError())};
  std::lock_guard kilit(mu_);
  hwnd_ = h;
  return std::nullopt;
}

HRESULT Pencere::webGorunumuKur(ICoreWebView2Controller* denetleyici) {
  denetleyici_ = denetleyici;
  HRESULT k = denetleyici_->get_CoreWebView2(&gorunum_);
  if (FAILED(k)) return k;
  ComPtr<ICoreWebView2Settings> ayar;
  if (SUCCEEDED(gorunum_->get_Settings(&ayar))) {
    ayar->put_IsStatusBarEnabled(FALSE);
    ayar->put_AreHostObjectsAllowed(FALSE);
    ayar->put_IsWebMessageEnabled(TRUE);
  }
  olaylariBagla();
  if (FAILED(k = gorunum_->AddScriptToExecuteOnDocumentCreated(kabukBetigi, nullptr))) return k;
  if (FAILED(k = gorunum_->Navigate(sayfaAdresi("index.html").c_str()))) return k;
  RECT r;
  GetClientRect(hwnd_, &r);
  denetleyici_->put_Bounds(r);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  denetleyici_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  return S_OK;
}

void Pencere::olaylariBagla() {
  EventRegistrationToken t;
  const std::wstring filtre = sayfaAdresi("*");
  // Workers and worklets (the microphone gate) fetch their scripts too.
  ComPtr<ICoreWebView2_22> g22;
  if (SUCCEEDED(gorunum_->QueryInterface(IID_ICoreWebView2_22, reinterpret_cast<void**>(g22.GetAddressOf())))) {
    g22->AddWebResourceRequestedFilterWithRequestSourceKinds(filtre.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                                                             COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  } else {
    gorunum_->AddWebResourceRequestedFilter(filtre.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  gorunum_->add_WebResourceRequested(
      isleyici<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) -> HRESULT {
            ComPtr<ICoreWebView2WebResourceRequest> istek;
            LPWSTR adres = nullptr;
            if (FAILED(a->get_Request(&istek)) || FAILED(istek->get_Uri(&adres))) return S_OK;
            const std::wstring a16 = adres;
            CoTaskMemFree(adres);
            if (const auto yanit = sayfaYaniti(*ortam_.Get(), a16)) a->put_Response(yanit.Get());
            return S_OK;
          })
          .Get(),
      &t);
  // Of all the page may ask for, only the microphone, and only our own pages.
  gorunum_->add_PermissionRequested(
      isleyici<ICoreWebView2PermissionRequestedEventHandler>(
          IID_ICoreWebView2PermissionRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* a) -> HRESULT {
            COREWEBVIEW2_PERMISSION_KIND tur{};
            LPWSTR adres = nullptr;
            a->get_PermissionKind(&tur);
            const bool bizim = SUCCEEDED(a->get_Uri(&adres)) && adres && bizimAdres(adres);
            CoTaskMemFree(adres);
            const bool izin = tur == COREWEBVIEW2_PERMISSION_KIND_MICROPHONE && bizim;
            a->put_State(izin ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
            return S_OK;
          })
          .Get(),
      &t);
  // The window shows only the built-in pages; nothing opens windows of its own.
  gorunum_->add_NavigationStarting(
      isleyici<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) -> HRESULT {
            LPWSTR adres = nullptr;
            const bool bizim = SUCCEEDED(a->get_Uri(&adres)) && adres && bizimAdres(adres);
            CoTaskMemFree(adres);
            if (!bizim) a->put_Cancel(TRUE);
            return S_OK;
          })
          .Get(),
      &t);
  gorunum_->add_NewWindowRequested(
      isleyici<ICoreWebView2NewWindowRequestedEventHandler>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) -> HRESULT { return a->put_Handled(TRUE); })
          .Get(),
      &t);
  gorunum_->add_WebMessageReceived(
      isleyici<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [this](ICoreWebView2* g, ICoreWebView2WebMessageReceivedEventArgs* a) -> HRESULT {
            LPWSTR kaynak = nullptr;
            const bool bizim = SUCCEEDED(a->get_Source(&kaynak)) && kaynak && bizimAdres(kaynak);
            CoTaskMemFree(kaynak);
            LPWSTR ham = nullptr;
            if (!bizim || FAILED(a->TryGetWebMessageAsString(&ham))) return S_OK;
            const auto istek = kabukIstegi(metin(ham));
            if (istek) g->PostWebMessageAsJson(genis(kabukYaniti(*istek, komut(istek->komut))).c_str());
            return S_OK;
          })
          .Get(),
      &t);
}

std::string Pencere::komut(const std::string& k) {
  if (const auto kod = genelTusIstegi(k)) return tusKancasi_.izle(*kod) ? jsonMetni("windows") : "null";
  return kabukKomutu(k, baslangic_);
}

void Pencere::bitir(PencereHatasi hata) {
  if (!hata_) hata_ = hata;
  if (hwnd_) DestroyWindow(hwnd_);
}

void Pencere::ikinciBaslangic(std::vector<std::string> argumanlar) {
  std::lock_guard kilit(mu_);
  if (!hwnd_) return;  // no window: the start has nothing to reach
  bekleyen_.push_back(std::move(argumanlar));
  PostMessageW(hwnd_, kIkinciBaslangic, 0, 0);
}

void Pencere::bekleyenBaslangiclar() {
  std::vector<std::vector<std::string>> alinan;
  {
    std::lock_guard kilit(mu_);
    alinan.swap(bekleyen_);
  }
  for (const auto& argumanlar : alinan) {
    oneGetir();
    const auto link = linkBul(argumanlar);
    if (link && gorunum_) gorunum_->ExecuteScript(genis(linkAcBetigi(*link)).c_str(), nullptr);
  }
}

void Pencere::oneGetir() {
  // A window still waiting for its web view stays hidden; failures of these requests are ignored.
  if (!denetleyici_) return;
  if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
}

LRESULT CALLBACK Pencere::yordam(HWND pencere, UINT mesaj, WPARAM w, LPARAM l) {
  if (mesaj == WM_NCCREATE) {
    SetWindowLongPtrW(pencere, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
  }
  auto* p = reinterpret_cast<Pencere*>(GetWindowLongPtrW(pencere, GWLP_USERDATA));
  return p ? p->mesaj(pencere, mesaj, w, l) : DefWindowProcW(pencere, mesaj, w, l);
}

LRESULT Pencere::mesaj(HWND h, UINT mesaj, WPARAM w, LPARAM l) {
  switch (mesaj) {
    case kIkinciBaslangic:
      bekleyenBaslangiclar();
      return 0;
    case WM_SIZE:
      if (denetleyici_) {
        RECT r;
        GetClientRect(h, &r);
        denetleyici_->put_Bounds(r);
      }
      return 0;
    case WM_SETFOCUS:
      // The page takes the keyboard whenever the window does.
      if (denetleyici_) denetleyici_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_MOVE:
      if (denetleyici_) denetleyici_->NotifyParentWindowPositionChanged();
      return 0;
    case WM_GETMINMAXINFO: {
      const SIZE en = disBoyut(enAzGenislik, enAzYukseklik);
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {en.cx, en.cy};
      return 0;
    }
    case WM_DESTROY: {
      if (denetleyici_) denetleyici_->Close();
      gorunum_.Reset();
      denetleyici_.Reset();
      std::lock_guard kilit(mu_);
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    }
    default:
      return DefWindowProcW(h, mesaj, w, l);
  }
}

}  // namespace talvik::istemci
