// WebView2Loader.dll for the tests only: a stand-in web view runtime that records every call the
// program makes (sahte-webview2.log beside it, one JSON object a line, with its time) and raises
// the runtime's events as the test asks (sahte-webview2.txt beside it). Like the runtime, it
// completes every asynchronous call later, from the calling thread's message queue.
//
// sahte-webview2.txt, one setting a line:
//   surum|ortam|denetleyici|gorunum|yanit <HRESULT>   a synchronous call's result
//   ortam-sonuc|denetleyici-sonuc|betik-sonuc <HRESULT>|asla   an asynchronous completion's result
//   yanit-once <n>   the first n responses are made whatever "yanit" says
//   kapi <dosya>     the environment's completion waits until this file exists beside the DLL
//   olay <…>         after Navigate, in order (see olay() below)
// Interfaces are filled in through their C form, so that every method the program may call has a
// slot: those not written here record "yok" with their slot number and answer E_NOTIMPL.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <WebView2.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Mikrosaniye.h"

namespace {

// Finds the folder of this DLL, not of the program that loaded it: the function's own address
// tells the system which module to look up. Settings, log, gate files and response bodies are all
// placed from here, so they do not depend on the working directory.
std::filesystem::path klasor() {
  HMODULE bu = nullptr;
  // FROM_ADDRESS makes the second argument an address inside the module rather than a name, hence
  // the cast. UNCHANGED_REFCOUNT leaves the load count alone, so no FreeLibrary is owed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&klasor), &bu);
  wchar_t yol[MAX_PATH * 4];
  GetModuleFileNameW(bu, yol, static_cast<DWORD>(std::size(yol)));
  return std::filesystem::path(yol).parent_path();
}

// UTF-16 to UTF-8 in two passes: the call without a buffer returns the byte count, the second
// fills the string. The length is passed explicitly, so no terminator is counted into n. Empty
// text returns early because the API treats a zero length as an error.
std::string dar(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// The same two passes the other way. Here n counts UTF-16 units, so a character outside the basic
// plane takes two.
std::wstring genis(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string json(std::string_view s) {
  std::string j = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      j += '\\';
      j += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char k[8];
      std::snprintf(k, sizeof k, "\\u%04x", static_cast<unsigned>(c));
      j += k;
    } else {
      j += c;
    }
  }
  return j + '"';
}

// One line: {"cagri": ad, "deger": deger, …ek, "mikrosaniye": when}
void kaydet(std::string_view ad, std::string_view deger = {}, const std::string& ek = {}) {
  // `ek` is pasted in unescaped, so it must be finished JSON that starts with its own comma, such
  // as ,"iptal":true. `ad` and `deger` are escaped here and always come out as strings, numbers
  // included.
  const std::string satir = "{\"cagri\":" + json(ad) + ",\"deger\":" + json(deger) + ek +
                            ",\"mikrosaniye\":" + std::to_string(mikrosaniye()) + "}\n";
  // Opened and closed for each record, so a line is already handed to the system if the program
  // ends right after. If the file can't be opened the record is dropped and the call being
  // recorded goes on.
  if (FILE* f = _wfopen((klasor() / L"sahte-webview2.log").c_str(), L"ab")) {
    std::fwrite(satir.data(), 1, satir.size(), f);
    std::fclose(f);
  }
}

// Eight hex digits with leading zeros: S_OK gives 0x00000000 and E_NOTIMPL 0x80004001.
std::string hr16(HRESULT hr) {
  char k[16];
  std::snprintf(k, sizeof k, "0x%08lx", static_cast<unsigned long>(hr));
  return k;
}

// The parsed settings file: `degerler` keeps one value a name, the last line winning, while
// `olaylar` keeps every "olay" line in file order, since the events are replayed in that order.
struct Ayar {
  std::map<std::string, std::string> degerler;
  std::vector<std::string> olaylar;
};

// Read once, at the first call, and kept for the life of the process: a later edit of the file has
// no effect on a running program. Without the file both parts are empty, so the calls succeed and
// no events are raised.
const Ayar& ayar() {
  static const Ayar a = [] {
    Ayar a;
    if (FILE* f = _wfopen((klasor() / L"sahte-webview2.txt").c_str(), L"rb")) {
      char satir[8192];
      // fgets takes at most 8191 bytes at a time, so a longer line would arrive in pieces, each
      // parsed as a line of its own.
      while (std::fgets(satir, sizeof satir, f)) {
        std::string s(satir);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const auto bosluk = s.find(' ');
        const std::string ad = s.substr(0, bosluk);
        const std::string deger = bosluk == std::string::npos ? std::string() : s.substr(bosluk + 1);
        if (ad == "olay") a.olaylar.push_back(deger);
        else if (!ad.empty()) a.degerler[ad] = deger;
      }
      std::fclose(f);
    }
    return a;
  }();
  return a;
}

// A missing setting and one with an empty value both give "", which the callers take as "use the
// default".
std::string ayarDegeri(const std::string& ad) {
  const auto it = ayar().degerler.find(ad);
  return it == ayar().degerler.end() ? std::string() : it->second;
}

// Base 0 lets stoul read 0x80004005 as hex and plain digits as decimal; the cast then turns the
// high bit into the sign that FAILED() tests. A word such as "asla" would make stoul throw, so
// callers of the settings that allow it test asla() first.
HRESULT sonuc(const std::string& ad) {
  const std::string d = ayarDegeri(ad);
  return d.empty() ? S_OK : static_cast<HRESULT>(std::stoul(d, nullptr, 0));
}

// Marks a completion that is to stay out for good: the call itself succeeds, but its handler is
// never invoked.
bool asla(const std::string& ad) { return ayarDegeri(ad) == "asla"; }

// Hands out a string the COM way: the copy is the caller's, to be freed with CoTaskMemFree. The
// extra character is the terminator, which wmemcpy copies along with the text.
HRESULT kopya(const std::wstring& s, LPWSTR* hedef) {
  if (!hedef) return E_POINTER;
  *hedef = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(*hedef, s.c_str(), s.size() + 1);
  return S_OK;
}

// --- The thread's message queue -------------------------------------------------------------

HWND kuyruk = nullptr;
// Tells kuyrukYordami() that lParam carries a heap-allocated function to run once. Only sonra()
// posts it.
constexpr UINT kIs = WM_APP + 7;

// Runs the delayed work on the thread that created the window, whenever that thread dispatches
// messages. There are two kinds: a posted function that runs once, and a timer's check that
// repeats until it returns true.
LRESULT CALLBACK kuyrukYordami(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kIs) {
    // Takes over the function that sonra() allocated, so it is freed once it has run.
    std::unique_ptr<std::function<void()>> is(reinterpret_cast<std::function<void()>*>(l));
    (*is)();
    return 0;
  }
  if (m == WM_TIMER) {
    // The timer's identifier is the address of its check, so no table of pending timers is needed.
    // False leaves the timer running for another look; true stops it and frees the check.
    auto* is = reinterpret_cast<std::function<bool()>*>(w);
    if ((*is)()) {
      KillTimer(h, w);
      delete is;
    }
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// Queues `is` and returns at once; it runs only when the thread gets back to its message loop.
// That makes a completion arrive after the call that asked for it has returned. The first caller's
// thread owns the window, so that thread must pump messages or nothing queued will run.
void sonra(std::function<void()> is) {
  if (!kuyruk) {
    WNDCLASSW s{};
    s.lpfnWndProc = kuyrukYordami;
    s.hInstance = GetModuleHandleW(nullptr);
    s.lpszClassName = L"SahteWebView2Kuyrugu";
    RegisterClassW(&s);
    // A message-only window: it is never shown and gets no broadcasts, but it has a queue to post
    // to.
    kuyruk = CreateWindowExW(0, s.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, s.hInstance, nullptr);
  }
  // Ownership of the new function travels in lParam to kuyrukYordami().
  PostMessageW(kuyruk, kIs, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(is))));
}

// Runs `is` once the file exists beside the DLL (looked for every 50 ms).
void dosyaylaSonra(const std::string& ad, std::function<void()> is) {
  const auto yol = klasor() / genis(ad);
  // Going through sonra() first makes sure the window exists before SetTimer needs it. Even if the
  // file is already there, `is` runs from a later timer message and never inside this call.
  sonra([yol, is = std::move(is)] {
    auto* bak = new std::function<bool()>([yol, is] {
      if (!std::filesystem::exists(yol)) return false;
      is();
      return true;
    });
    // Each check has its own address, so several waits can run side by side under different timer
    // identifiers. With no timer procedure given, WM_TIMER goes to kuyrukYordami().
    SetTimer(kuyruk, reinterpret_cast<UINT_PTR>(bak), 50, nullptr);
  });
}

// --- Objects ---------------------------------------------------------------------------------

struct Temel {
  // Must stay the first member, and the struct must have no virtual functions: a COM caller reads
  // the method table from the object's first pointer. This is also what lets the methods cast an
  // interface pointer straight back to their own struct.
  const void* lpVtbl;
  // The interfaces that sorgula() admits to, besides IUnknown.
  std::vector<IID> kimlikler;
  // Starts at 1, the reference of whoever created the object.
  ULONG sayac = 1;
};

// QueryInterface for every object here. It returns the same pointer for each listed interface,
// which works because a newer WebView2 interface only appends methods to the one before: the
// newest table also serves callers of the older ones.
HRESULT STDMETHODCALLTYPE sorgula(void* bu, REFIID iid, void** nesne) {
  auto* t = static_cast<Temel*>(bu);
  bool var = IsEqualIID(iid, IID_IUnknown);
  for (const auto& k : t->kimlikler) var = var || IsEqualIID(iid, k);
  if (!var) {
    *nesne = nullptr;
    return E_NOINTERFACE;
  }
  // A successful query hands out a new reference, which the caller must release.
  ++t->sayac;
  *nesne = bu;
  return S_OK;
}
ULONG STDMETHODCALLTYPE ekle(void* bu) { return ++static_cast<Temel*>(bu)->sayac; }
// The objects live as long as the test's process: it is short, and a released object that the
// program still used would be the program's fault to find, not to hide.
ULONG STDMETHODCALLTYPE birak(void* bu) { return --static_cast<Temel*>(bu)->sayac; }

template <int T, int I>
HRESULT STDMETHODCALLTYPE yok(void*) {
  kaydet("yok", std::to_string(T) + ":" + std::to_string(I));
  return E_NOTIMPL;
}

// A method table of type V: IUnknown, then "yok" in every slot for the caller to overwrite.
template <class V, int T>
V* tablo() {
  // The C form of an interface's table is a struct of function pointers and nothing else, so its
  // size gives the number of slots.
  constexpr std::size_t n = sizeof(V) / sizeof(void*);
  // One array for each pair of V and T. A second call with the same pair would reset the slots
  // already overwritten, so callers run this inside a static's initialiser, once.
  static void* t[n];
  // Expands to one assignment a slot, each with its own yok<T, I>.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((t[I] = reinterpret_cast<void*>(&yok<T, static_cast<int>(I)>)), ...);
  }(std::make_index_sequence<n>{});
  // COM fixes these three places: QueryInterface, AddRef, Release.
  t[0] = reinterpret_cast<void*>(&sorgula);
  t[1] = reinterpret_cast<void*>(&ekle);
  t[2] = reinterpret_cast<void*>(&birak);
  return reinterpret_cast<V*>(t);
}

// Objects of one kind share the table and differ only in their fields. The new object's single
// reference belongs to the caller.
template <class N>
N* nesne(const void* tablo, std::vector<IID> kimlikler) {
  auto* n = new N();
  n->lpVtbl = tablo;
  n->kimlikler = std::move(kimlikler);
  return n;
}

// Takes a reference on an object of the program's that is kept beyond the current call, such as a
// handler or a stream. Null is allowed and does nothing.
template <class H>
void tut(H* h) {
  if (h) h->lpVtbl->AddRef(h);
}

// Settings: each put is recorded with its value.
struct Ayarlar : Temel {};
// Fills one setter's slot: AYAR(IsScriptEnabled) sets v->put_IsScriptEnabled, which records
// "Settings.IsScriptEnabled" with "1" or "0". The lambdas capture nothing, so they convert to
// plain function pointers.
#define AYAR(ad)                                                                   \
  v->put_##ad = [](ICoreWebView2Settings3*, BOOL d) -> HRESULT {                   \
    kaydet("Settings." #ad, d ? "1" : "0");                                        \
    return S_OK;                                                                   \
  };
// Makes a new object at each call; only the table is shared. Values are recorded but not kept, and
// the getters remain "yok", so the program can't read a setting back.
Ayarlar* ayarlarYap() {
  static ICoreWebView2Settings3Vtbl* v = [] {
    auto* v = tablo<ICoreWebView2Settings3Vtbl, 1>();
    AYAR(IsScriptEnabled) AYAR(IsWebMessageEnabled) AYAR(AreDefaultScriptDialogsEnabled) AYAR(IsStatusBarEnabled)
    AYAR(AreDevToolsEnabled) AYAR(AreDefaultContextMenusEnabled) AYAR(AreHostObjectsAllowed)
    AYAR(IsZoomControlEnabled) AYAR(IsBuiltInErrorPageEnabled) AYAR(AreBrowserAcceleratorKeysEnabled)
    return v;
  }();
  return nesne<Ayarlar>(v, {IID_ICoreWebView2Settings, IID_ICoreWebView2Settings2, IID_ICoreWebView2Settings3});
}
#undef AYAR

// What the program passed to CreateWebResourceResponse, kept until kaynakIstegi() writes it out.
// `icerik` holds a reference of its own and is null for a response without a body.
struct Yanit : Temel {
  int durum = 0;
  std::wstring basliklar;
  IStream* icerik = nullptr;
};

// Nothing beyond IUnknown is filled in: kaynakIstegi() reads the fields of Yanit directly, so the
// program can only pass the response along.
ICoreWebView2WebResourceResponseVtbl* yanitTablosu() {
  static auto* v = tablo<ICoreWebView2WebResourceResponseVtbl, 2>();
  return v;
}

struct Istek : Temel {
  std::wstring adres;
};

// `yanit` stays null unless a handler puts a response, and that is how kaynakIstegi() tells an
// unanswered request.
struct KaynakArgumanlari : Temel {
  Istek* istek = nullptr;
  Yanit* yanit = nullptr;
};

// The starting values are those a handler finds if it changes nothing, so the record shows them
// for a request that the program left alone.
struct IzinArgumanlari : Temel {
  std::wstring adres;
  COREWEBVIEW2_PERMISSION_KIND tur{};
  COREWEBVIEW2_PERMISSION_STATE durum = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
  BOOL profildeSakla = TRUE;
};

struct GezintiArgumanlari : Temel {
  std::wstring adres;
  BOOL iptal = FALSE;
};

struct YeniPencereArgumanlari : Temel {
  std::wstring adres;
  BOOL islendi = FALSE;
};

// `metin` is set only for a message posted as a string; without it the message can be read only as
// JSON.
struct MesajArgumanlari : Temel {
  std::wstring kaynak;
  std::wstring json;
  std::optional<std::wstring> metin;
};

struct SurecArgumanlari : Temel {
  COREWEBVIEW2_PROCESS_FAILED_KIND tur{};
};

// The program's handlers, by event.
struct Olaylar {
  // Each entry of these lists holds a reference taken in olayEkle(). The handlers are called in
  // the order they were added.
  std::vector<ICoreWebView2WebResourceRequestedEventHandler*> kaynak;
  std::vector<ICoreWebView2PermissionRequestedEventHandler*> izin;
  std::vector<ICoreWebView2NavigationStartingEventHandler*> gezinti;
  std::vector<ICoreWebView2NewWindowRequestedEventHandler*> yeniPencere;
  std::vector<ICoreWebView2WebMessageReceivedEventHandler*> mesaj;
  std::vector<ICoreWebView2ProcessFailedEventHandler*> surec;
};

struct Gorunum : Temel {
  Olaylar olaylar;
  std::wstring adres;
  // Set by either of the two filter calls. The pattern itself is recorded but not matched, so one
  // filter of any kind lets every request through to the handlers.
  bool filtre = false;
  // Index of the next "olay" line. It lives in the view, so a wait for a file picks up where the
  // list stopped.
  std::size_t sonrakiOlay = 0;
};

// The one view of the process, made by the first successful get_CoreWebView2. The functions that
// raise events use it without a test, so they must not run before that.
Gorunum* gorunum = nullptr;
struct Ortam : Temel {};
Ortam* ortam = nullptr;
struct Denetleyici : Temel {
  HWND ust = nullptr;
};
Denetleyici* denetleyici = nullptr;

// The handlers run one after another inside this call and share one arguments object: each sees
// what the earlier ones put, and the last value put stays.
template <class H, class... A>
void herBirine(const std::vector<H*>& hs, A... a) {
  for (H* h : hs) h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(gorunum), a...);
}

void gezintiBaslat(const std::wstring& adres);
// Declared ahead because olay() and olaylariSurdur() call each other through the queue.
void olaylariSurdur();

// Raised as the runtime would for a request of the page; the response put is recorded with its
// body in yanit-<n>.bin beside the DLL.
void kaynakIstegi(const std::wstring& adres) {
  static ICoreWebView2WebResourceRequestedEventArgsVtbl* v = [] {
    auto* v = tablo<ICoreWebView2WebResourceRequestedEventArgsVtbl, 3>();
    v->get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* b, ICoreWebView2WebResourceRequest** d) -> HRESULT {
      auto* i = reinterpret_cast<KaynakArgumanlari*>(b)->istek;
      // A getter that returns an object hands out a reference, which the program releases.
      ++i->sayac;
      *d = reinterpret_cast<ICoreWebView2WebResourceRequest*>(i);
      return S_OK;
    };
    v->put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* b, ICoreWebView2WebResourceResponse* y) -> HRESULT {
      // The program may release its own reference as soon as its handler returns, while the
      // response is still to be read below.
      tut(y);
      reinterpret_cast<KaynakArgumanlari*>(b)->yanit = reinterpret_cast<Yanit*>(y);
      return S_OK;
    };
    v->get_ResourceContext = [](ICoreWebView2WebResourceRequestedEventArgs*, COREWEBVIEW2_WEB_RESOURCE_CONTEXT* d) -> HRESULT {
      *d = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
      return S_OK;
    };
    return v;
  }();
  static ICoreWebView2WebResourceRequestVtbl* iv = [] {
    auto* v = tablo<ICoreWebView2WebResourceRequestVtbl, 4>();
    v->get_Uri = [](ICoreWebView2WebResourceRequest* b, LPWSTR* d) {
      return kopya(reinterpret_cast<Istek*>(b)->adres, d);
    };
    v->get_Method = [](ICoreWebView2WebResourceRequest*, LPWSTR* d) { return kopya(L"GET", d); };
    return v;
  }();
  auto* a = nesne<KaynakArgumanlari>(v, {IID_ICoreWebView2WebResourceRequestedEventArgs});
  a->istek = nesne<Istek>(iv, {IID_ICoreWebView2WebResourceRequest});
  a->istek->adres = adres;
  // The runtime raises this event only for requests that some filter covers. Without one the
  // handlers are not called, and the record says so instead of showing a response.
  if (!gorunum->filtre) {
    kaydet("istek", dar(adres), ",\"filtresiz\":true");
    return;
  }
  herBirine(gorunum->olaylar.kaynak, reinterpret_cast<ICoreWebView2WebResourceRequestedEventArgs*>(a));
  if (!a->yanit) {
    // The runtime would now ask the network.
    kaydet("istek", dar(adres), ",\"yanit\":null");
    return;
  }
  // Counts answered requests only, so the numbers in the file names have no gaps: the first is
  // yanit-1.bin. A file left by an earlier run is overwritten.
  static int sayi = 0;
  const std::string dosya = "yanit-" + std::to_string(++sayi) + ".bin";
  std::string govde;
  if (IStream* s = a->yanit->icerik) {
    // The program may have left the stream's position at the end after writing to it, so reading
    // starts from a rewind.
    LARGE_INTEGER bas{};
    s->lpVtbl->Seek(s, bas, STREAM_SEEK_SET, nullptr);
    char tampon[4096];
    // A stream may report its end with S_FALSE, which SUCCEEDED accepts, so the loop also needs n
    // > 0 to stop.
    ULONG n = 0;
    while (SUCCEEDED(s->lpVtbl->Read(s, tampon, sizeof tampon, &n)) && n > 0) govde.append(tampon, n);
  }
  if (FILE* f = _wfopen((klasor() / genis(dosya)).c_str(), L"wb")) {
    std::fwrite(govde.data(), 1, govde.size(), f);
    std::fclose(f);
  }
  // Recorded after the file is closed, so a test that sees this line can already read the body.
  // With no body the file is still made, empty, but "dosya" is recorded as "".
  kaydet("istek", dar(adres),
         ",\"durum\":" + std::to_string(a->yanit->durum) + ",\"basliklar\":" + json(dar(a->yanit->basliklar)) +
             ",\"dosya\":" + json(a->yanit->icerik ? dosya : std::string()));
}

// Asks the handlers for a decision and records it as soon as they return. GetDeferral is not
// written here, so a decision has to be made inside the handler. In the record "durum" is 0 for
// default, 1 for allow and 2 for deny.
void izinIstegi(COREWEBVIEW2_PERMISSION_KIND tur, const std::wstring& adres) {
  static ICoreWebView2PermissionRequestedEventArgs3Vtbl* v = [] {
    auto* v = tablo<ICoreWebView2PermissionRequestedEventArgs3Vtbl, 5>();
    using A = ICoreWebView2PermissionRequestedEventArgs3;
    v->get_Uri = [](A* b, LPWSTR* d) { return kopya(reinterpret_cast<IzinArgumanlari*>(b)->adres, d); };
    v->get_PermissionKind = [](A* b, COREWEBVIEW2_PERMISSION_KIND* d) -> HRESULT {
      *d = reinterpret_cast<IzinArgumanlari*>(b)->tur;
      return S_OK;
    };
    v->get_IsUserInitiated = [](A*, BOOL* d) -> HRESULT {
      *d = FALSE;
      return S_OK;
    };
    v->put_State = [](A* b, COREWEBVIEW2_PERMISSION_STATE d) -> HRESULT {
      reinterpret_cast<IzinArgumanlari*>(b)->durum = d;
      return S_OK;
    };
    v->get_State = [](A* b, COREWEBVIEW2_PERMISSION_STATE* d) -> HRESULT {
      *d = reinterpret_cast<IzinArgumanlari*>(b)->durum;
      return S_OK;
    };
    v->put_SavesInProfile = [](A* b, BOOL d) -> HRESULT {
      reinterpret_cast<IzinArgumanlari*>(b)->profildeSakla = d;
      return S_OK;
    };
    v->get_SavesInProfile = [](A* b, BOOL* d) -> HRESULT {
      *d = reinterpret_cast<IzinArgumanlari*>(b)->profildeSakla;
      return S_OK;
    };
    return v;
  }();
  // All three versions are listed because SavesInProfile exists only in the third: the handler is
  // passed the first one and has to query for it.
  auto* a = nesne<IzinArgumanlari>(v, {IID_ICoreWebView2PermissionRequestedEventArgs,
                                       IID_ICoreWebView2PermissionRequestedEventArgs2,
                                       IID_ICoreWebView2PermissionRequestedEventArgs3});
  a->tur = tur;
  a->adres = adres;
  herBirine(gorunum->olaylar.izin, reinterpret_cast<ICoreWebView2PermissionRequestedEventArgs*>(a));
  kaydet("izin", dar(adres),
         ",\"tur\":" + std::to_string(tur) + ",\"durum\":" + std::to_string(a->durum) +
             ",\"profildeSakla\":" + (a->profildeSakla ? "true" : "false"));
}

// True when the program let it go on.
bool gezinti(const std::wstring& adres) {
  static ICoreWebView2NavigationStartingEventArgsVtbl* v = [] {
    auto* v = tablo<ICoreWebView2NavigationStartingEventArgsVtbl, 6>();
    using A = ICoreWebView2NavigationStartingEventArgs;
    v->get_Uri = [](A* b, LPWSTR* d) { return kopya(reinterpret_cast<GezintiArgumanlari*>(b)->adres, d); };
    v->put_Cancel = [](A* b, BOOL d) -> HRESULT {
      reinterpret_cast<GezintiArgumanlari*>(b)->iptal = d;
      return S_OK;
    };
    v->get_IsUserInitiated = [](A*, BOOL* d) -> HRESULT {
      *d = TRUE;
      return S_OK;
    };
    return v;
  }();
  auto* a = nesne<GezintiArgumanlari>(v, {IID_ICoreWebView2NavigationStartingEventArgs});
  a->adres = adres;
  // The handlers have all returned by the next line, so `iptal` is final when it is recorded and
  // returned.
  herBirine(gorunum->olaylar.gezinti, reinterpret_cast<ICoreWebView2NavigationStartingEventArgs*>(a));
  kaydet("gezinti", dar(adres), std::string(",\"iptal\":") + (a->iptal ? "true" : "false"));
  return !a->iptal;
}

// Only asks and records: no window opens, whether or not the program marks the request as handled.
void yeniPencere(const std::wstring& adres) {
  static ICoreWebView2NewWindowRequestedEventArgsVtbl* v = [] {
    auto* v = tablo<ICoreWebView2NewWindowRequestedEventArgsVtbl, 7>();
    using A = ICoreWebView2NewWindowRequestedEventArgs;
    v->get_Uri = [](A* b, LPWSTR* d) { return kopya(reinterpret_cast<YeniPencereArgumanlari*>(b)->adres, d); };
    v->put_Handled = [](A* b, BOOL d) -> HRESULT {
      reinterpret_cast<YeniPencereArgumanlari*>(b)->islendi = d;
      return S_OK;
    };
    v->get_IsUserInitiated = [](A*, BOOL* d) -> HRESULT {
      *d = TRUE;
      return S_OK;
    };
    return v;
  }();
  auto* a = nesne<YeniPencereArgumanlari>(v, {IID_ICoreWebView2NewWindowRequestedEventArgs});
  a->adres = adres;
  herBirine(gorunum->olaylar.yeniPencere, reinterpret_cast<ICoreWebView2NewWindowRequestedEventArgs*>(a));
  kaydet("yeniPencere", dar(adres), std::string(",\"islendi\":") + (a->islendi ? "true" : "false"));
}

void mesaj(const std::wstring& kaynak, const std::wstring& json, std::optional<std::wstring> metin) {
  static ICoreWebView2WebMessageReceivedEventArgsVtbl* v = [] {
    auto* v = tablo<ICoreWebView2WebMessageReceivedEventArgsVtbl, 8>();
    using A = ICoreWebView2WebMessageReceivedEventArgs;
    v->get_Source = [](A* b, LPWSTR* d) { return kopya(reinterpret_cast<MesajArgumanlari*>(b)->kaynak, d); };
    v->get_WebMessageAsJson = [](A* b, LPWSTR* d) { return kopya(reinterpret_cast<MesajArgumanlari*>(b)->json, d); };
    v->TryGetWebMessageAsString = [](A* b, LPWSTR* d) -> HRESULT {
      const auto& m = reinterpret_cast<MesajArgumanlari*>(b)->metin;
      // A message that was not posted as a string has no text form, so the call fails and the
      // program has to fall back on the JSON.
      if (!m) {
        *d = nullptr;
        return E_INVALIDARG;
      }
      return kopya(*m, d);
    };
    return v;
  }();
  auto* a = nesne<MesajArgumanlari>(v, {IID_ICoreWebView2WebMessageReceivedEventArgs});
  a->kaynak = kaynak;
  a->json = json;
  a->metin = std::move(metin);
  // Recorded before the handlers run, so the calls they make in answer come after this line in the
  // log. The parameter named json hides the function, hence the ::.
  kaydet("mesaj", dar(json), ",\"kaynak\":" + ::json(dar(kaynak)));
  herBirine(gorunum->olaylar.mesaj, reinterpret_cast<ICoreWebView2WebMessageReceivedEventArgs*>(a));
}

void surecBitti(COREWEBVIEW2_PROCESS_FAILED_KIND tur) {
  static ICoreWebView2ProcessFailedEventArgsVtbl* v = [] {
    auto* v = tablo<ICoreWebView2ProcessFailedEventArgsVtbl, 9>();
    v->get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs* b, COREWEBVIEW2_PROCESS_FAILED_KIND* d) -> HRESULT {
      *d = reinterpret_cast<SurecArgumanlari*>(b)->tur;
      return S_OK;
    };
    return v;
  }();
  auto* a = nesne<SurecArgumanlari>(v, {IID_ICoreWebView2ProcessFailedEventArgs});
  a->tur = tur;
  // As with messages, the record comes first, and what the program does about the failure follows
  // it.
  kaydet("surec", std::to_string(tur));
  herBirine(gorunum->olaylar.surec, reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(a));
}

std::pair<std::string, std::string> ilkKelime(const std::string& s) {
  const auto b = s.find(' ');
  return {s.substr(0, b), b == std::string::npos ? std::string() : s.substr(b + 1)};
}

// One "olay" line of the settings:
//   istek <adres> | izin <tür no> <adres> | gezinti <adres> | yeni-pencere <adres>
//   mesaj <kaynak> <metin> | mesaj-json <kaynak> <json> | surec <tür no> | bekle <dosya>
//   dpi <nokta/inç>
void olay(const std::string& satir) {
  // Each line must lead to exactly one continuation: "bekle" hands it to the file wait and
  // returns, and the others reach the sonra() at the end. Two would run the list at double pace
  // and none would stop it. An unknown name does nothing and the list goes on.
  const auto [ad, kalan] = ilkKelime(satir);
  if (ad == "bekle") {
    dosyaylaSonra(kalan, [] { olaylariSurdur(); });
    return;
  }
  if (ad == "istek") kaynakIstegi(genis(kalan));
  else if (ad == "gezinti") gezinti(genis(kalan));
  else if (ad == "yeni-pencere") yeniPencere(genis(kalan));
  else if (ad == "surec") surecBitti(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(std::stoi(kalan)));
  else if (ad == "izin") {
    const auto [tur, adres] = ilkKelime(kalan);
    izinIstegi(static_cast<COREWEBVIEW2_PERMISSION_KIND>(std::stoi(tur)), genis(adres));
  } else if (ad == "mesaj" || ad == "mesaj-json") {
    const auto [kaynak, govde] = ilkKelime(kalan);
    if (ad == "mesaj") mesaj(genis(kaynak), genis(json(govde)), genis(govde));
    else mesaj(genis(kaynak), genis(govde), std::nullopt);
  } else if (ad == "dpi") {
    const UINT dpi = static_cast<UINT>(std::stoul(kalan));
    RECT r;
    GetWindowRect(denetleyici->ust, &r);
    // Takes the present size as the size at 96 DPI and keeps the top left corner: a window of 800
    // by 600 at 144 becomes 1200 by 900.
    RECT yeni{r.left, r.top, r.left + MulDiv(r.right - r.left, dpi, 96), r.top + MulDiv(r.bottom - r.top, dpi, 96)};
    // Sent, not posted: the rectangle is on this stack frame, and whatever the window does in
    // response is finished before the next event.
    SendMessageW(denetleyici->ust, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&yeni));
  }
  // Going through the queue lets messages already waiting, such as earlier completions, be handled
  // before the next event.
  sonra([] { olaylariSurdur(); });
}

void olaylariSurdur() {
  if (!gorunum) return;
  // The index moves on before the event runs. With three events, indexes 0 to 2 raise them; at 3
  // the end is recorded and the index goes to 4, so "olaylar-bitti" can't appear twice.
  if (gorunum->sonrakiOlay < ayar().olaylar.size()) olay(ayar().olaylar[gorunum->sonrakiOlay++]);
  else if (gorunum->sonrakiOlay++ == ayar().olaylar.size()) kaydet("olaylar-bitti");
}

void gezintiBaslat(const std::wstring& adres) {
  // The address is captured as a copy, since the program's string need not outlive its call to
  // Navigate.
  sonra([adres] {
    // A cancelled navigation leaves the current address as it was and does not start the event
    // list.
    if (!gezinti(adres)) return;
    // Reload navigates to this address again.
    gorunum->adres = adres;
    // The page's events follow the first navigation only; a reload runs none again.
    static bool basladi = false;
    if (!std::exchange(basladi, true)) olaylariSurdur();
  });
}

template <class H, class A>
HRESULT olayEkle(std::vector<H*>& liste, H* h, EventRegistrationToken* t, const char* ad) {
  kaydet(ad);
  tut(h);
  liste.push_back(h);
  // The list's length after the insertion serves as the token, so the first handler of an event
  // gets 1 and the second 2. The token may be null if the program does not want it.
  if (t) t->value = static_cast<__int64>(liste.size());
  return S_OK;
}

Gorunum* gorunumYap() {
  static ICoreWebView2_22Vtbl* v = [] {
    auto* v = tablo<ICoreWebView2_22Vtbl, 10>();
    using G = ICoreWebView2_22;
    auto g = [](G* b) { return reinterpret_cast<Gorunum*>(b); };
    v->get_Settings = [](G*, ICoreWebView2Settings** d) -> HRESULT {
      *d = reinterpret_cast<ICoreWebView2Settings*>(ayarlarYap());
      return S_OK;
    };
    v->Navigate = [](G*, LPCWSTR adres) -> HRESULT {
      kaydet("Navigate", dar(adres));
      gezintiBaslat(adres);
      return S_OK;
    };
    v->Reload = [](G*) -> HRESULT {
      kaydet("Reload");
      gezintiBaslat(gorunum->adres);
      return S_OK;
    };
    v->AddScriptToExecuteOnDocumentCreated = [](G*, LPCWSTR betik,
                                                ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) -> HRESULT {
      kaydet("AddScriptToExecuteOnDocumentCreated", dar(betik));
      // With "asla" the script is recorded and the call succeeds, but the handler never hears of
      // it. A null handler is allowed too.
      if (!h || asla("betik-sonuc")) return S_OK;
      // Keeps the handler alive until the queued call; the Release after Invoke gives this
      // reference back.
      tut(h);
      sonra([h] {
        const HRESULT hr = sonuc("betik-sonuc");
        kaydet("AddScriptToExecuteOnDocumentCreated.tamam", hr16(hr));
        // Success passes a script identifier, always "1"; failure passes none.
        h->lpVtbl->Invoke(h, hr, SUCCEEDED(hr) ? L"1" : nullptr);
        h->lpVtbl->Release(h);
      });
      return S_OK;
    };
    v->ExecuteScript = [](G*, LPCWSTR betik, ICoreWebView2ExecuteScriptCompletedHandler* h) -> HRESULT {
      kaydet("ExecuteScript", dar(betik));
      if (!h) return S_OK;
      tut(h);
      sonra([h] {
        // No script is run. The result is the JSON text null, as for a script that yields no
        // value.
        h->lpVtbl->Invoke(h, S_OK, L"null");
        h->lpVtbl->Release(h);
      });
      return S_OK;
    };
    v->PostWebMessageAsJson = [](G*, LPCWSTR j) -> HRESULT {
      kaydet("PostWebMessageAsJson", dar(j));
      return S_OK;
    };
    v->PostWebMessageAsString = [](G*, LPCWSTR j) -> HRESULT {
      kaydet("PostWebMessageAsString", dar(j));
      return S_OK;
    };
    v->AddWebResourceRequestedFilter = [](G*, LPCWSTR filtre, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c) -> HRESULT {
      kaydet("AddWebResourceRequestedFilter", dar(filtre), ",\"baglam\":" + std::to_string(c));
      gorunum->filtre = true;
      return S_OK;
    };
    v->AddWebResourceRequestedFilterWithRequestSourceKinds =
        [](G*, LPCWSTR filtre, COREWEBVIEW2_WEB_RESOURCE_CONTEXT c, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS k) -> HRESULT {
      kaydet("AddWebResourceRequestedFilterWithRequestSourceKinds", dar(filtre),
             ",\"baglam\":" + std::to_string(c) + ",\"kaynaklar\":" + std::to_string(k));
      gorunum->filtre = true;
      return S_OK;
    };
    v->add_WebResourceRequested = [](G* b, ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) {
      return olayEkle<ICoreWebView2WebResourceRequestedEventHandler, void>(reinterpret_cast<Gorunum*>(b)->olaylar.kaynak, h, t, "add_WebResourceRequested");
    };
    v->add_PermissionRequested = [](G* b, ICoreWebView2PermissionRequestedEventHandler* h, EventRegistrationToken* t) {
      return olayEkle<ICoreWebView2PermissionRequestedEventHandler, void>(reinterpret_cast<Gorunum*>(b)->olaylar.izin, h, t, "add_PermissionRequested");
    };
    v->add_NavigationStarting = [](G* b, ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) {
      return olayEkle<ICoreWebView2NavigationStartingEventHandler, void>(reinterpret_cast<Gorunum*>(b)->olaylar.gezinti, h, t, "add_NavigationStarting");
    };
    v->add_NewWindowRequested = [](G* b, ICoreWebView2NewWindowRequestedEventHandler* h, EventRegistrationToken* t) {
      return olayEkle<ICoreWebView2NewWindowRequestedEventHandler, void>(reinterpret_cast<Gorunum*>(b)->olaylar.yeniPencere, h, t, "add_NewWindowRequested");
    };
    v->add_WebMessageReceived = [](G* b, ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* t) {
      return olayEkle<ICoreWebView2WebMessageReceivedEventHandler, void>(reinterpret_cast<Gorunum*>(b)->olaylar.mesaj, h, t, "add_WebMessageReceived");
    };
    v->add_ProcessFailed = [](G* b, ICoreWebView2ProcessFailedEventHandler* h, EventRegistrationToken* t) {
      return olayEkle<ICoreWebView2ProcessFailedEventHandler, void>(reinterpret_cast<Gorunum*>(b)->olaylar.surec, h, t, "add_ProcessFailed");
    };
    (void)g;
    return v;
  }();
  // One table stands in for all these versions, so the program can query for any of them and reach
  // the methods that version added.
  std::vector<IID> kimlikler = {IID_ICoreWebView2,    IID_ICoreWebView2_2,  IID_ICoreWebView2_3,  IID_ICoreWebView2_4,
                                IID_ICoreWebView2_5,  IID_ICoreWebView2_6,  IID_ICoreWebView2_7,  IID_ICoreWebView2_8,
                                IID_ICoreWebView2_9,  IID_ICoreWebView2_10, IID_ICoreWebView2_11, IID_ICoreWebView2_12,
                                IID_ICoreWebView2_13, IID_ICoreWebView2_14, IID_ICoreWebView2_15, IID_ICoreWebView2_16,
                                IID_ICoreWebView2_17, IID_ICoreWebView2_18, IID_ICoreWebView2_19, IID_ICoreWebView2_20,
                                IID_ICoreWebView2_21, IID_ICoreWebView2_22};
  return nesne<Gorunum>(v, std::move(kimlikler));
}

Denetleyici* denetleyiciYap(HWND ust) {
  static ICoreWebView2ControllerVtbl* v = [] {
    auto* v = tablo<ICoreWebView2ControllerVtbl, 11>();
    using D = ICoreWebView2Controller;
    v->get_CoreWebView2 = [](D*, ICoreWebView2** d) -> HRESULT {
      const HRESULT hr = sonuc("gorunum");
      kaydet("get_CoreWebView2", hr16(hr));
      if (FAILED(hr)) {
        *d = nullptr;
        return hr;
      }
      // Later calls get the same view, so handlers, the filter and the place in the event list are
      // kept between them.
      if (!gorunum) gorunum = gorunumYap();
      ++gorunum->sayac;
      *d = reinterpret_cast<ICoreWebView2*>(gorunum);
      return S_OK;
    };
    v->put_Bounds = [](D*, RECT r) -> HRESULT {
      // Only the size is recorded, as in "1200x900"; the position is left out.
      kaydet("put_Bounds", std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
      return S_OK;
    };
    v->put_IsVisible = [](D*, BOOL d) -> HRESULT {
      kaydet("put_IsVisible", d ? "1" : "0");
      return S_OK;
    };
    v->MoveFocus = [](D*, COREWEBVIEW2_MOVE_FOCUS_REASON) -> HRESULT {
      kaydet("MoveFocus");
      return S_OK;
    };
    // Succeeds without a record, unlike the methods around it.
    v->NotifyParentWindowPositionChanged = [](D*) -> HRESULT { return S_OK; };
    v->Close = [](D*) -> HRESULT {
      // Closing is only recorded: the view and its handlers stay, and the event list goes on.
      kaydet("Close");
      return S_OK;
    };
    return v;
  }();
  auto* d = nesne<Denetleyici>(v, {IID_ICoreWebView2Controller});
  d->ust = ust;
  return d;
}

Ortam* ortamYap() {
  static ICoreWebView2EnvironmentVtbl* v = [] {
    auto* v = tablo<ICoreWebView2EnvironmentVtbl, 12>();
    using O = ICoreWebView2Environment;
    v->CreateCoreWebView2Controller = [](O*, HWND ust, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) -> HRESULT {
      // Two settings act here: "denetleyici" is what this call returns, "denetleyici-sonuc" what
      // the handler is told later. If the first fails, the handler is not called at all.
      const HRESULT hr = sonuc("denetleyici");
      kaydet("CreateCoreWebView2Controller", hr16(hr));
      if (FAILED(hr) || asla("denetleyici-sonuc")) return hr;
      tut(h);
      sonra([h, ust] {
        const HRESULT s = sonuc("denetleyici-sonuc");
        kaydet("CreateCoreWebView2Controller.tamam", hr16(s));
        // The controller comes into being only at the completion, and keeps the parent window for
        // the "dpi" event.
        if (SUCCEEDED(s)) denetleyici = denetleyiciYap(ust);
        h->lpVtbl->Invoke(h, s, SUCCEEDED(s) ? reinterpret_cast<ICoreWebView2Controller*>(denetleyici) : nullptr);
        h->lpVtbl->Release(h);
      });
      return S_OK;
    };
    v->CreateWebResourceResponse = [](O*, IStream* icerik, int durum, LPCWSTR neden, LPCWSTR basliklar,
                                      ICoreWebView2WebResourceResponse** d) -> HRESULT {
      // "yanit-once <n>": the first n succeed whatever "yanit" says.
      static int yapilan = 0;
      const std::string once = ayarDegeri("yanit-once");
      // Every call counts, failed ones too. With "yanit-once 2" and "yanit 0x80004005" the first
      // two calls succeed and those from the third on fail. Without "yanit-once" the limit is 0,
      // so "yanit" decides from the first call.
      const HRESULT hr = ++yapilan <= (once.empty() ? 0 : std::stoi(once)) ? S_OK : sonuc("yanit");
      // Only a failure is recorded here; a response that was made shows up in the "istek" line of
      // the request it answers.
      if (FAILED(hr)) {
        kaydet("CreateWebResourceResponse", hr16(hr));
        *d = nullptr;
        return hr;
      }
      auto* y = nesne<Yanit>(yanitTablosu(), {IID_ICoreWebView2WebResourceResponse});
      y->durum = durum;
      y->basliklar = basliklar ? basliklar : L"";
      y->icerik = icerik;
      // The body is read later, in kaynakIstegi(), so the stream must outlive the program's own
      // reference.
      tut(icerik);
      (void)neden;
      *d = reinterpret_cast<ICoreWebView2WebResourceResponse*>(y);
      return S_OK;
    };
    return v;
  }();
  return nesne<Ortam>(v, {IID_ICoreWebView2Environment});
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* surum) {
  // A failing "surum" plays a computer on which the runtime can't be found.
  const HRESULT hr = sonuc("surum");
  kaydet("GetAvailableCoreWebView2BrowserVersionString", hr16(hr));
  if (FAILED(hr)) {
    *surum = nullptr;
    return hr;
  }
  return kopya(L"130.0.0.0", surum);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR tarayiciKlasoru, PCWSTR veriKlasoru, ICoreWebView2EnvironmentOptions* secenekler,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
  APTTYPE tur{};
  APTTYPEQUALIFIER nitelik{};
  // Fails when COM was not initialised on this thread, which then counts as not single-threaded.
  // MAINSTA is the first such apartment of the process, and just as good.
  const bool sta = SUCCEEDED(CoGetApartmentType(&tur, &nitelik)) && (tur == APTTYPE_STA || tur == APTTYPE_MAINSTA);
  LPWSTR argumanlar = nullptr;
  // The options object allocates this string for its caller, so it is freed once recorded. It
  // stays null without options, which CoTaskMemFree accepts.
  if (secenekler) secenekler->lpVtbl->get_AdditionalBrowserArguments(secenekler, &argumanlar);
  const HRESULT hr = sonuc("ortam");
  kaydet("CreateCoreWebView2EnvironmentWithOptions", hr16(hr),
         ",\"veri\":" + json(veriKlasoru ? dar(veriKlasoru) : "") + ",\"tarayici\":" +
             json(tarayiciKlasoru ? dar(tarayiciKlasoru) : "") + ",\"argumanlar\":" +
             json(argumanlar ? dar(argumanlar) : "") + ",\"sta\":" + (sta ? "true" : "false"));
  CoTaskMemFree(argumanlar);
  if (FAILED(hr)) return hr;
  // The completion comes through the thread's message queue, so a thread outside a single-threaded
  // apartment is refused. The record above still shows the "ortam" result; its "sta" field tells
  // this case apart.
  if (!sta) return RPC_E_CHANGED_MODE;
  if (asla("ortam-sonuc")) {
    tut(h);
    return S_OK;
  }
  tut(h);
  // Shared by both ways of waiting below and run once in either. It gives back the reference taken
  // just above after the handler has been called.
  const auto tamamla = [h] {
    const HRESULT s = sonuc("ortam-sonuc");
    kaydet("CreateCoreWebView2EnvironmentWithOptions.tamam", hr16(s));
    if (SUCCEEDED(s)) ortam = ortamYap();
    h->lpVtbl->Invoke(h, s, SUCCEEDED(s) ? reinterpret_cast<ICoreWebView2Environment*>(ortam) : nullptr);
    h->lpVtbl->Release(h);
  };
  // With a gate the test decides when the environment is ready, by creating the file; until then
  // the program stays in its starting state.
  const std::string kapi = ayarDegeri("kapi");
  if (kapi.empty()) sonra(tamamla);
  else dosyaylaSonra(kapi, tamamla);
  return S_OK;
}
