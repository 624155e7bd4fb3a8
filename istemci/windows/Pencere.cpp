#include "Pencere.h"

#include <filesystem>
#include <utility>

#include "KabukBetigi.h"
#include "KabukKomutu.h"
#include "Link.h"
#include "OrtamSecenekleri.h"
#include "SayfaKaynagi.h"
#include "SayfaKokeni.h"
#include "Sistem.h"
#include "Yapilandirma.h"
#include "temel/JsonMetni.h"
#include "temel/MasaustuSayfasi.h"
#include "windows/GenisMetin.h"
#include "windows/Program.h"

namespace talvik::istemci {
namespace {

constexpr wchar_t kSinif[] = L"TalvikIstemci";
constexpr wchar_t kYukleyici[] = L"WebView2Loader.dll";
constexpr UINT kIkinciBaslangic = WM_APP + 1;
constexpr UINT_PTR kKurulumZamanlayicisi = 1;
// A web view is usually ready within seconds; one that is not after this will never be, and the
// hidden window would hold the single-copy pipe for nothing.
constexpr UINT kKurulumSuresiMs = 60000;
// Voices that arrive must play without a click on each. The pages' host never resolves: every
// request for it is answered from memory, and none may reach whatever listens on this computer.
std::wstring tarayiciArgumanlari() {
  return L"--autoplay-policy=no-user-gesture-required --host-resolver-rules=\"MAP " + genis(masaustuSayfaHostu) +
         L" ~NOTFOUND\"";
}
// The browser's own keys (F5 and Ctrl+R reload the page and drop the call) and its developer
// tools are for the developer's build only.
#ifdef NDEBUG
constexpr BOOL kGelistirici = FALSE;
#else
constexpr BOOL kGelistirici = TRUE;
#endif

using OrtamYapIslevi = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using SurumIslevi = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

// The outer size of a window whose client area has the logical size given, at the window's DPI.
SIZE disBoyut(int en, int boy, UINT dpi) {
  RECT r{0, 0, MulDiv(en, static_cast<int>(dpi), 96), MulDiv(boy, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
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

Yetki yetki(COREWEBVIEW2_PERMISSION_KIND tur) {
  switch (tur) {
    case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return Yetki::mikrofon;
    case COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY: return Yetki::sesCalma;
    default: return Yetki::baska;
  }
}

PencereHatasi olusturmaHatasi(HRESULT kod) {
  return {calismaZamaniYok(kod) ? PencereHatasi::Tur::calismaZamaniYok : PencereHatasi::Tur::webGorunumuYok, kod};
}

}  // namespace

std::string hataAciklamasi(const PencereHatasi& hata) {
  switch (hata.tur) {
    case PencereHatasi::Tur::yukleyiciYok:
      return "WebView2Loader.dll programın yanında bulunamadı: " + hataMetni(hata.kod);
    case PencereHatasi::Tur::yukleyiciUyumsuz:
      return "programın yanındaki WebView2Loader.dll bu programa uygun değil (64 bit x64 sürümü gerekir)";
    case PencereHatasi::Tur::calismaZamaniYok:
      return "Microsoft Edge WebView2 Çalışma Zamanı bu bilgisayarda kurulu değil";
    case PencereHatasi::Tur::pencereYok:
      return "pencere oluşturulamadı: " + hataMetni(hata.kod);
    case PencereHatasi::Tur::webGorunumuYok:
      return "web görünümü oluşturulamadı: " + hataMetni(hata.kod);
    case PencereHatasi::Tur::webGorunumuGecikti:
      return "web görünümü " + std::to_string(kKurulumSuresiMs / 1000) + " saniyede hazır olmadı";
    case PencereHatasi::Tur::tarayiciKapandi:
      return "web görünümünün tarayıcı süreci beklenmedik biçimde kapandı";
  }
  return {};
}

std::string hataCozumu(const PencereHatasi& hata) {
  switch (hata.tur) {
    case PencereHatasi::Tur::yukleyiciYok:
    case PencereHatasi::Tur::yukleyiciUyumsuz:
      return "talvik-istemci.exe ile birlikte gelen WebView2Loader.dll aynı klasörde durmalı.";
    case PencereHatasi::Tur::calismaZamaniYok:
      return "Çalışma zamanını Microsoft'un WebView2 sayfasındaki \"Evergreen\" kurucusuyla kurup Talvik'i yeniden açın.";
    case PencereHatasi::Tur::pencereYok:
    case PencereHatasi::Tur::webGorunumuYok:
    case PencereHatasi::Tur::webGorunumuGecikti:
    case PencereHatasi::Tur::tarayiciKapandi:
      return "Talvik'i yeniden açmayı deneyin.";
  }
  return {};
}

std::optional<PencereHatasi> Pencere::calistir() {
  const auto program = programYolu();
  if (!program) return PencereHatasi{PencereHatasi::Tur::yukleyiciYok, E_FAIL};
  const auto yukleyiciYolu = program->parent_path() / kYukleyici;
  // Its full path, and its own dependencies from the system only.
  yukleyici_ = LoadLibraryExW(yukleyiciYolu.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!yukleyici_) {
    const DWORD kod = GetLastError();
    // A 32-bit (or otherwise foreign) file under that name is there, just not usable.
    const auto tur = kod == ERROR_BAD_EXE_FORMAT ? PencereHatasi::Tur::yukleyiciUyumsuz : PencereHatasi::Tur::yukleyiciYok;
    return PencereHatasi{tur, HRESULT_FROM_WIN32(kod)};
  }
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
  SetTimer(hwnd_, kKurulumZamanlayicisi, kKurulumSuresiMs, nullptr);
  // The page's storage lives in the user's own local data, so it survives restarts.
  const auto veri = yerelVeriKlasoru();
  const std::wstring profil = veri ? (*veri / L"WebView2").wstring() : std::wstring();
  const HRESULT kod = ortamYapIslevi(
      nullptr, profil.empty() ? nullptr : profil.c_str(), ortamSecenekleri(tarayiciArgumanlari().c_str()).Get(),
      isleyici<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          [this](HRESULT sonuc, ICoreWebView2Environment* ortam) -> HRESULT {
            if (!hwnd_) return S_OK;  // too late: the window has given up
            if (FAILED(sonuc) || !ortam) {
              bitir(olusturmaHatasi(FAILED(sonuc) ? sonuc : E_FAIL));
              return S_OK;
            }
            ortam_ = ortam;
            const HRESULT k = ortam_->CreateCoreWebView2Controller(
                hwnd_, isleyici<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                           IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                           [this](HRESULT sonuc, ICoreWebView2Controller* denetleyici) -> HRESULT {
                             if (!hwnd_) return S_OK;
                             const HRESULT k = FAILED(sonuc) || !denetleyici ? sonuc : webGorunumuKur(denetleyici);
                             if (FAILED(k) || !denetleyici) bitir({PencereHatasi::Tur::webGorunumuYok, FAILED(k) ? k : E_FAIL});
                             return S_OK;
                           })
                           .Get());
            if (FAILED(k)) bitir({PencereHatasi::Tur::webGorunumuYok, k});
            return S_OK;
          })
          .Get());
  if (FAILED(kod)) bitir(olusturmaHatasi(kod));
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
  const SIZE boyut = disBoyut(baslangicGenisligi, baslangicYuksekligi, GetDpiForSystem());
  // Hidden until the web view is in it: a failure shows only the error window.
  const HWND h = CreateWindowExW(0, kSinif, genis(urunAdi).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 boyut.cx, boyut.cy, nullptr, nullptr, program, this);
  if (!h) return PencereHatasi{PencereHatasi::Tur::pencereYok, HRESULT_FROM_WIN32(GetLastError())};
  // The system placed it on a monitor whose scale may not be the system's.
  const SIZE yerinde = disBoyut(baslangicGenisligi, baslangicYuksekligi, GetDpiForWindow(h));
  SetWindowPos(h, nullptr, 0, 0, yerinde.cx, yerinde.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  std::lock_guard kilit(mu_);
  hwnd_ = h;
  // Starts that came before the window wait for it.
  if (!bekleyen_.empty()) PostMessageW(hwnd_, kIkinciBaslangic, 0, 0);
  return std::nullopt;
}

HRESULT Pencere::webGorunumuKur(ICoreWebView2Controller* denetleyici) {
  denetleyici_ = denetleyici;
  HRESULT k = denetleyici_->get_CoreWebView2(&gorunum_);
  if (FAILED(k)) return k;
  if (!gorunum_) return E_NOINTERFACE;
  ComPtr<ICoreWebView2Settings> ayar;
  if (SUCCEEDED(gorunum_->get_Settings(&ayar))) {
    ayar->put_IsStatusBarEnabled(FALSE);
    ayar->put_AreHostObjectsAllowed(FALSE);
    ayar->put_IsWebMessageEnabled(TRUE);
    ayar->put_AreDevToolsEnabled(kGelistirici);
    ComPtr<ICoreWebView2Settings3> ayar3;
    if (SUCCEEDED(ayar->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(ayar3.GetAddressOf())))) ayar3->put_AreBrowserAcceleratorKeysEnabled(kGelistirici);
  }
  if (FAILED(k = olaylariBagla())) return k;
  // The bridge must be in every document before the first one starts: Navigate waits for it.
  return gorunum_->AddScriptToExecuteOnDocumentCreated(
      kabukBetigi, isleyici<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                       IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                       [this](HRESULT sonuc, LPCWSTR) -> HRESULT {
                         if (!hwnd_) return S_OK;
                         if (FAILED(sonuc)) bitir({PencereHatasi::Tur::webGorunumuYok, sonuc});
                         else sayfayiAc();
                         return S_OK;
                       })
                       .Get());
}

void Pencere::sayfayiAc() {
  const HRESULT k = gorunum_->Navigate(sayfaAdresi("index.html").c_str());
  if (FAILED(k)) {
    bitir({PencereHatasi::Tur::webGorunumuYok, k});
    return;
  }
  KillTimer(hwnd_, kKurulumZamanlayicisi);
  RECT r;
  GetClientRect(hwnd_, &r);
  denetleyici_->put_Bounds(r);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  denetleyici_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

HRESULT Pencere::olaylariBagla() {
  EventRegistrationToken t;
  // Made once now: a request whose own response cannot be built gets this one instead, so it
  // never falls through to the network.
  HRESULT k = ortam_->CreateWebResourceResponse(nullptr, 503, L"Service Unavailable",
                                                L"Content-Type: text/plain; charset=utf-8", &kapali_);
  if (FAILED(k)) return k;
  const std::wstring filtre = sayfaAdresi("*");
  // Workers and worklets (the microphone gate) fetch their scripts too.
  ComPtr<ICoreWebView2_22> g22;
  if (SUCCEEDED(gorunum_->QueryInterface(IID_ICoreWebView2_22, reinterpret_cast<void**>(g22.GetAddressOf())))) {
    k = g22->AddWebResourceRequestedFilterWithRequestSourceKinds(filtre.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                                                                 COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  } else {
    k = gorunum_->AddWebResourceRequestedFilter(filtre.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  if (FAILED(k)) return k;
  k = gorunum_->add_WebResourceRequested(
      isleyici<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* a) -> HRESULT {
            ComPtr<ICoreWebView2WebResourceRequest> istek;
            LPWSTR adres = nullptr;
            ComPtr<ICoreWebView2WebResourceResponse> yanit;
            if (SUCCEEDED(a->get_Request(&istek)) && SUCCEEDED(istek->get_Uri(&adres)) && adres) {
              yanit = sayfaYaniti(*ortam_.Get(), adres);
            }
            CoTaskMemFree(adres);
            a->put_Response(yanit ? yanit.Get() : kapali_.Get());
            return S_OK;
          })
          .Get(),
      &t);
  if (FAILED(k)) return k;
  // Our own pages get the microphone and may play sound; nothing else is granted. No decision is
  // kept in the profile, so none outlives the program that made it.
  gorunum_->add_PermissionRequested(
      isleyici<ICoreWebView2PermissionRequestedEventHandler>(
          IID_ICoreWebView2PermissionRequestedEventHandler,
          [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* a) -> HRESULT {
            COREWEBVIEW2_PERMISSION_KIND tur{};
            LPWSTR adres = nullptr;
            const bool okundu = SUCCEEDED(a->get_PermissionKind(&tur)) && SUCCEEDED(a->get_Uri(&adres)) && adres;
            const bool izin = okundu && yetkiVerilir(yetki(tur), dar(adres), windowsSayfaSemasi);
            CoTaskMemFree(adres);
            ComPtr<ICoreWebView2PermissionRequestedEventArgs3> a3;
            if (SUCCEEDED(a->QueryInterface(IID_ICoreWebView2PermissionRequestedEventArgs3,
                                            reinterpret_cast<void**>(a3.GetAddressOf())))) {
              a3->put_SavesInProfile(FALSE);
            }
            a->put_State(izin ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
            return S_OK;
          })
          .Get(),
      &t);
  // The window shows only the built-in pages; a talvik:// link clicked in them is handed to the
  // page as a later start's would be.
  gorunum_->add_NavigationStarting(
      isleyici<ICoreWebView2NavigationStartingEventHandler>(
          IID_ICoreWebView2NavigationStartingEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* a) -> HRESULT {
            LPWSTR w = nullptr;
            const std::string adres = SUCCEEDED(a->get_Uri(&w)) ? metin(w) : std::string();
            if (bizimAdres(genis(adres))) {
              sayfaHazir_ = false;  // a new document: its talvikLinkAc does not exist yet
              return S_OK;
            }
            a->put_Cancel(TRUE);
            if (linkMi(adres)) linkVer(adres);
            return S_OK;
          })
          .Get(),
      &t);
  gorunum_->add_NewWindowRequested(
      isleyici<ICoreWebView2NewWindowRequestedEventHandler>(
          IID_ICoreWebView2NewWindowRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* a) -> HRESULT {
            LPWSTR w = nullptr;
            const std::string adres = SUCCEEDED(a->get_Uri(&w)) ? metin(w) : std::string();
            a->put_Handled(TRUE);
            if (linkMi(adres)) linkVer(adres);
            return S_OK;
          })
          .Get(),
      &t);
  gorunum_->add_WebMessageReceived(
      isleyici<ICoreWebView2WebMessageReceivedEventHandler>(
          IID_ICoreWebView2WebMessageReceivedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* a) -> HRESULT {
            kabukMesaji(*a);
            return S_OK;
          })
          .Get(),
      &t);
  // A renderer that ended takes the page with it: load it again. Without the browser process
  // nothing is left to show.
  gorunum_->add_ProcessFailed(
      isleyici<ICoreWebView2ProcessFailedEventHandler>(
          IID_ICoreWebView2ProcessFailedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* a) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND tur{};
            if (FAILED(a->get_ProcessFailedKind(&tur))) return S_OK;
            if (tur == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
              bitir({PencereHatasi::Tur::tarayiciKapandi, E_FAIL});
            } else if (tur == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED && gorunum_) {
              gorunum_->Reload();
            }
            return S_OK;
          })
          .Get(),
      &t);
  return S_OK;
}

void Pencere::kabukMesaji(ICoreWebView2WebMessageReceivedEventArgs& a) {
  LPWSTR kaynak = nullptr;
  const bool bizim = SUCCEEDED(a.get_Source(&kaynak)) && kaynak && bizimAdres(kaynak);
  CoTaskMemFree(kaynak);
  LPWSTR ham = nullptr;
  if (!bizim || FAILED(a.TryGetWebMessageAsString(&ham))) return;
  const auto istek = kabukIstegi(metin(ham));
  if (!istek || !gorunum_) return;
  gorunum_->PostWebMessageAsJson(genis(kabukYaniti(*istek, komut(istek->komut))).c_str());
  if (istek->komut != "baslangic_linki") return;
  // The page has its talvikLinkAc now: links that came meanwhile follow its start-up link.
  sayfaHazir_ = true;
  for (const auto& link : std::exchange(bekleyenLinkler_, {})) linkVer(link);
}

void Pencere::linkVer(const std::string& link) {
  if (sayfaHazir_ && gorunum_) gorunum_->ExecuteScript(genis(linkAcBetigi(link)).c_str(), nullptr);
  else bekleyenLinkler_.push_back(link);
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
  bekleyen_.push_back(std::move(argumanlar));
  // Before the window exists, pencereYap posts it.
  if (hwnd_) PostMessageW(hwnd_, kIkinciBaslangic, 0, 0);
}

void Pencere::bekleyenBaslangiclar() {
  std::vector<std::vector<std::string>> alinan;
  {
    std::lock_guard kilit(mu_);
    alinan.swap(bekleyen_);
  }
  for (const auto& argumanlar : alinan) {
    oneGetir();
    if (const auto link = linkBul(argumanlar)) linkVer(*link);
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
    case WM_TIMER:
      if (w == kKurulumZamanlayicisi) {
        KillTimer(h, w);
        bitir({PencereHatasi::Tur::webGorunumuGecikti, HRESULT_FROM_WIN32(ERROR_TIMEOUT)});
      }
      return 0;
    case WM_SIZE:
      if (denetleyici_) {
        RECT r;
        GetClientRect(h, &r);
        denetleyici_->put_Bounds(r);
      }
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: the size the system suggests keeps the logical size.
      const RECT* r = reinterpret_cast<const RECT*>(l);
      SetWindowPos(h, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SETFOCUS:
      // The page takes the keyboard whenever the window does.
      if (denetleyici_) denetleyici_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    case WM_MOVE:
      if (denetleyici_) denetleyici_->NotifyParentWindowPositionChanged();
      return 0;
    case WM_GETMINMAXINFO: {
      const SIZE en = disBoyut(enAzGenislik, enAzYukseklik, GetDpiForWindow(h));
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
