/*
 * Sends signed requests to an ACME server and turns refusals into errors. hesapAc has to succeed
 * first: it reads the URLs that the other calls need and sets kid_, which decides how jws names
 * the key. Each post takes a nonce, signs, sends, and keeps the nonce of the answer in nonce_ for
 * the next one. kid_ and nonce_ change without a lock, so calls on one object must not overlap.
 */
#include "acme/AcmeIstemci.h"

#include "acme/Base64Url.h"
#include "json/JsonYazici.h"

namespace talvik {
namespace {

// Authorities reject a share of nonces on purpose; each answer carries a fresh one.
constexpr int kNonceDenemesi = 5;
constexpr std::string_view kBadNonce = "urn:ietf:params:acme:error:badNonce";

// Missing fields, other types and a null document all give an empty string, so callers need to
// test only for that.
std::string metinAlani(const JsonDeger& j, const char* ad) {
  if (!j.is_object()) return {};
  const auto it = j.find(ad);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

JsonDeger jsonOku(const HttpsCevap& c) {
  // A certificate chain in PEM begins with '-', so it is never given to the JSON parser.
  if (c.govde.empty() || c.govde.front() != '{') return nullptr;
  auto j = jsonTekDeger(c.govde);
  return j ? *j : JsonDeger(nullptr);
}

}  // namespace

AcmeIstemci::AcmeIstemci(std::string dizinUrl, std::string ekKokDosyasi, EcAnahtari hesap)
    : dizinUrl_(std::move(dizinUrl)), ekKok_(std::move(ekKokDosyasi)), hesap_(std::move(hesap)) {}

AcmeSonuc<void> AcmeIstemci::hesapAc(const std::string& eposta) {
  auto dizin = httpsIste({.url = dizinUrl_}, ekKok_, kAcmeIstekSuresi);
  if (!dizin) return dizin.hata();
  const JsonDeger j = jsonOku(*dizin);
  yeniNonce_ = metinAlani(j, "newNonce");
  yeniHesap_ = metinAlani(j, "newAccount");
  yeniSiparis_ = metinAlani(j, "newOrder");
  if (dizin->durum != 200 || yeniNonce_.empty() || yeniHesap_.empty() || yeniSiparis_.empty()) {
    return acmeHata(AcmeHataTuru::Bozuk, "ACME dizini okunamadı: " + dizinUrl_);
  }
  JsonYazici y;
  y.nesneBasla().anahtar("termsOfServiceAgreed").mantiksal(true);
  if (!eposta.empty()) y.anahtar("contact").diziBasla().metin("mailto:" + eposta).diziBitir();
  y.nesneBitir();
  // A new-account request must carry the key itself, so an account URL left from an earlier call
  // is cleared before signing.
  kid_.clear();
  auto hesap = post(yeniHesap_, std::move(y).al());
  if (!hesap) return hesap.hata();
  if (hesap->http.konum.empty()) return acmeHata(AcmeHataTuru::Bozuk, "hesap adresi gelmedi");
  kid_ = hesap->http.konum;
  return {};
}

AcmeSonuc<std::string> AcmeIstemci::nonceAl() {
  // Taken out of nonce_ as it is returned, because the server accepts a nonce only once.
  if (!nonce_.empty()) return std::exchange(nonce_, {});
  auto c = httpsIste({.yontem = "HEAD", .url = yeniNonce_}, ekKok_, kAcmeIstekSuresi);
  if (!c) return c.hata();
  if (c->nonce.empty()) return acmeHata(AcmeHataTuru::Bozuk, "nonce alınamadı");
  return c->nonce;
}

AcmeSonuc<std::string> AcmeIstemci::jws(const std::string& url, const std::string& nonce,
                                        const std::optional<std::string>& yuk) {
  JsonYazici b;
  b.nesneBasla().anahtar("alg").metin("ES256");
  if (kid_.empty()) {
    b.anahtar("jwk").ham(hesap_.jwk());
  } else {
    b.anahtar("kid").metin(kid_);
  }
  b.anahtar("nonce").metin(nonce).anahtar("url").metin(url).nesneBitir();
  const std::string korunan = base64Url(b.yazi());
  // Without yuk the payload is the empty string, which marks a POST-as-GET. An empty JSON object
  // is something else: "{}" is encoded as "e30".
  const std::string govde = yuk ? base64Url(*yuk) : std::string();
  // The signature covers the encoded texts, so exactly these two strings must go into the body
  // below.
  auto imza = hesap_.imzala(korunan + "." + govde);
  if (!imza) return imza.hata();
  JsonYazici y;
  y.nesneBasla().anahtar("protected").metin(korunan).anahtar("payload").metin(govde);
  y.anahtar("signature").metin(base64Url(*imza)).nesneBitir();
  return std::move(y).al();
}

AcmeSonuc<AcmeCevap> AcmeIstemci::post(const std::string& url, const std::optional<std::string>& yuk,
                                       const std::string& kabul) {
  auto nonce = nonceAl();
  for (int deneme = 1;; ++deneme) {
    if (!nonce) return nonce.hata();
    // Signed anew in each round, as the nonce is part of the protected header.
    auto govde = jws(url, *nonce, yuk);
    if (!govde) return govde.hata();
    auto c = httpsIste({.yontem = "POST", .url = url, .govde = *govde, .icerikTuru = "application/jose+json",
                        .kabul = kabul},
                       ekKok_, kAcmeIstekSuresi);
    if (!c) return c.hata();
    AcmeCevap cevap{*c, jsonOku(*c)};
    if (c->durum < 400) {
      nonce_ = c->nonce;
      return cevap;
    }
    const std::string tur = metinAlani(cevap.json, "type");
    // At most five requests are sent: a fifth badNonce falls through and is returned as
    // Reddedildi.
    if (tur == kBadNonce && !c->nonce.empty() && deneme < kNonceDenemesi) {
      nonce = c->nonce;
      continue;
    }
    // A refusal brings a usable nonce too. If it is empty, nonceAl fetches one next time.
    nonce_ = c->nonce;
    std::string detay = metinAlani(cevap.json, "detail");
    if (detay.empty()) detay = "HTTP " + std::to_string(c->durum);
    return acmeHata(AcmeHataTuru::Reddedildi, detay);
  }
}

}  // namespace talvik
