/*
 * Takes one order through its stages with blocking posts on the client, and hands the first error
 * back to the caller. Each authorisation must be valid before the order is finalised. For a
 * pending one the answer is published in the shared store, the authority is told to look, and the
 * authorisation is polled until it settles; a guard object withdraws the answer on every way out.
 * The certificate's key is made here for this order, apart from the account's, and is returned
 * with the chain.
 */
#include "acme/IpSiparisi.h"

#include <charconv>
#include <thread>
#include <utility>

#include "acme/AlpnSinamasi.h"
#include "acme/Base64Url.h"
#include "acme/Csr.h"
#include "json/JsonYazici.h"

namespace talvik {
namespace {

using namespace std::chrono_literals;

// Validation and issuance take seconds; an order still pending after this is given up.
constexpr int kBeklemeTuru = 90;
// Over 90 rounds the sleeps add up to 90 s at this default and 900 s at the longest wait, with the
// requests' own time on top.
constexpr auto kVarsayilanBekleme = 1s;
constexpr auto kEnUzunBekleme = 10s;

// A missing field, a value that is not a string and JSON that is not an object all give an empty
// string, so callers have one case to test.
std::string metin(const JsonDeger& j, const char* ad) {
  const auto it = j.is_object() ? j.find(ad) : j.end();
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The problem a failed challenge or order carries, for the log and the card.
std::string problemMetni(const JsonDeger& j) {
  const auto it = j.is_object() ? j.find("error") : j.end();
  if (it != j.end()) {
    if (auto d = metin(*it, "detail"); !d.empty()) return d;
  }
  return "doğrulama başarısız";
}

// Retry-After "5" gives 5 s and "120" is cut to 10 s. Zero, a negative or overflowing number, or
// the header's date form gives the default of 1 s.
std::chrono::seconds bekleme(const HttpsCevap& c) {
  int sn = 0;
  const auto& t = c.tekrarSonra;
  if (std::from_chars(t.data(), t.data() + t.size(), sn).ec == std::errc() && sn > 0) {
    return std::min(std::chrono::seconds(sn), std::chrono::duration_cast<std::chrono::seconds>(kEnUzunBekleme));
  }
  return kVarsayilanBekleme;
}

// POST-as-GET on `url` until its status leaves `bekleyenler`.
AcmeSonuc<AcmeCevap> durumBekle(AcmeIstemci& istemci, const std::string& url,
                                std::initializer_list<std::string_view> bekleyenler) {
  for (int tur = 0; tur < kBeklemeTuru; ++tur) {
    auto c = istemci.post(url, std::nullopt);
    if (!c) return c.hata();
    const std::string durum = metin(c->json, "status");
    // Any status not listed ends the wait, a missing one included, so the caller must still check
    // what it got.
    if (std::find(bekleyenler.begin(), bekleyenler.end(), durum) == bekleyenler.end()) return c;
    std::this_thread::sleep_for(bekleme(c->http));
  }
  return acmeHata(AcmeHataTuru::Ag, "sertifika makamı zamanında sonuçlanmadı");
}

// These are the protocol's own names, compared with the "type" of the challenges offered.
const char* turAdi(SinamaTuru tur) { return tur == SinamaTuru::Http01 ? "http-01" : "tls-alpn-01"; }

// The answer is there only while the challenge is validated.
class SinamaYayini {
 public:
  // An http-01 answer is stored as text under its token. For tls-alpn-01 a certificate is built
  // from it and stored under the address's reverse name, which the authority sends as the server
  // name in its TLS handshake.
  static AcmeSonuc<SinamaYayini> ac(Sinamalar& s, SinamaTuru tur, const std::string& ip, std::string token,
                                    std::string anahtarYetkisi) {
    if (tur == SinamaTuru::Http01) {
      s.koy(token, std::move(anahtarYetkisi));
      return SinamaYayini(s, tur, std::move(token));
    }
    auto sertifika = alpnSertifikasi(ip, anahtarYetkisi);
    if (!sertifika) return sertifika.hata();
    std::string ad = tersAd(ip);
    s.alpnKoy(ad, std::move(*sertifika));
    return SinamaYayini(s, tur, std::move(ad));
  }
  // The source is left with an empty name so that its destructor withdraws nothing. Otherwise
  // moving the object into the result of ac() would remove the answer just published.
  SinamaYayini(SinamaYayini&& o) noexcept : s_(o.s_), tur_(o.tur_), ad_(std::exchange(o.ad_, {})) {}
  SinamaYayini& operator=(SinamaYayini&&) = delete;
  ~SinamaYayini() {
    if (ad_.empty()) return;
    if (tur_ == SinamaTuru::Http01) {
      s_.kaldir(ad_);
    } else {
      s_.alpnKaldir(ad_);
    }
  }

 private:
  SinamaYayini(Sinamalar& s, SinamaTuru tur, std::string ad) : s_(s), tur_(tur), ad_(std::move(ad)) {}
  Sinamalar& s_;
  SinamaTuru tur_;
  std::string ad_;
};

AcmeSonuc<void> yetkilendir(AcmeIstemci& istemci, const std::string& url, const std::string& ip, SinamaTuru tur,
                            Sinamalar& sinamalar) {
  auto yetki = istemci.post(url, std::nullopt);
  if (!yetki) return yetki.hata();
  const std::string durum = metin(yetki->json, "status");
  if (durum == "valid") return {};  // validated before, for this account
  if (durum != "pending") return acmeHata(AcmeHataTuru::Sinama, "yetki durumu: " + durum);
  // The authority offers several kinds of challenge; the one for the chosen port is picked here,
  // and the order fails if it is absent or incomplete.
  const auto& sinamaListesi = yetki->json.find("challenges");
  std::string token, sinamaUrl;
  if (sinamaListesi != yetki->json.end() && sinamaListesi->is_array()) {
    for (const auto& s : *sinamaListesi) {
      if (metin(s, "type") == turAdi(tur)) {
        token = metin(s, "token");
        sinamaUrl = metin(s, "url");
      }
    }
  }
  if (token.empty() || sinamaUrl.empty()) {
    return acmeHata(AcmeHataTuru::Sinama, std::string(turAdi(tur)) + " sınaması sunulmadı");
  }
  // The answer must be published before the next post, since the authority may connect at once. It
  // is the token, a dot and the account key's thumbprint, and it stays up until this function
  // returns.
  auto yayin = SinamaYayini::ac(sinamalar, tur, ip, token, token + "." + istemci.anahtar().parmakIzi());
  if (!yayin) return yayin.hata();
  // An empty JSON object asks the authority to start validating; posting no payload would merely
  // read the challenge.
  if (auto b = istemci.post(sinamaUrl, std::string("{}")); !b) return b.hata();
  auto son = durumBekle(istemci, url, {"pending"});
  if (!son) return son.hata();
  if (metin(son->json, "status") == "valid") return {};
  // The failed challenge carries the reason.
  const auto liste = son->json.find("challenges");
  if (liste != son->json.end() && liste->is_array()) {
    for (const auto& s : *liste) {
      if (metin(s, "type") == turAdi(tur) && metin(s, "status") == "invalid") {
        return acmeHata(AcmeHataTuru::Sinama, problemMetni(s));
      }
    }
  }
  return acmeHata(AcmeHataTuru::Sinama, "doğrulama başarısız");
}

}  // namespace

AcmeSonuc<SertifikaZinciri> ipSertifikasiAl(AcmeIstemci& istemci, const std::string& ip, SinamaTuru tur,
                                            Sinamalar& sinamalar) {
  // Builds {"identifiers":[{"type":"ip","value":ip}],"profile":"shortlived"}.
  JsonYazici y;
  y.nesneBasla().anahtar("identifiers").diziBasla();
  y.nesneBasla().anahtar("type").metin("ip").anahtar("value").metin(ip).nesneBitir();
  y.diziBitir().anahtar("profile").metin("shortlived").nesneBitir();
  auto siparis = istemci.post(istemci.yeniSiparisUrl(), std::move(y).al());
  if (!siparis) return siparis.hata();
  // The order's own URL comes in the Location header, not in the body, and is needed later to poll
  // it.
  const std::string siparisUrl = siparis->http.konum;
  const std::string sonlandirUrl = metin(siparis->json, "finalize");
  const auto yetkiler = siparis->json.find("authorizations");
  if (siparisUrl.empty() || sonlandirUrl.empty() || yetkiler == siparis->json.end() || !yetkiler->is_array()) {
    return acmeHata(AcmeHataTuru::Bozuk, "sipariş okunamadı");
  }
  for (const auto& yetki : *yetkiler) {
    if (!yetki.is_string()) return acmeHata(AcmeHataTuru::Bozuk, "sipariş okunamadı");
    if (auto s = yetkilendir(istemci, yetki.get<std::string>(), ip, tur, sinamalar); !s) return s.hata();
  }

  // The key is made after validation, so a failed challenge costs none.
  auto anahtar = EcAnahtari::uret();
  if (!anahtar) return anahtar.hata();
  auto csr = ipCsr(*anahtar, ip);
  if (!csr) return csr.hata();
  JsonYazici f;
  f.nesneBasla().anahtar("csr").metin(base64Url(*csr)).nesneBitir();
  if (auto s = istemci.post(sonlandirUrl, std::move(f).al()); !s) return s.hata();
  // The answer to the finalise post is not examined beyond success; the order itself is polled.
  // "ready" also counts as waiting, being the state just before finalising takes hold.
  auto son = durumBekle(istemci, siparisUrl, {"pending", "ready", "processing"});
  if (!son) return son.hata();
  const std::string sertifikaUrl = metin(son->json, "certificate");
  if (metin(son->json, "status") != "valid" || sertifikaUrl.empty()) {
    return acmeHata(AcmeHataTuru::Reddedildi, "sipariş geçersiz: " + problemMetni(son->json));
  }
  auto zincir = istemci.post(sertifikaUrl, std::nullopt, "application/pem-certificate-chain");
  if (!zincir) return zincir.hata();
  // The new key travels with the chain from here on; zinciriOku() refuses the pair if they do not
  // match.
  return zinciriOku(zincir->http.govde, anahtar->pem());
}

}  // namespace talvik
