#pragma once
// Talking to one ACME directory (RFC 8555) with one account key: the directory, fresh nonces,
// and requests signed as JWS, a rejected nonce retried with the one the answer carries.
#include <chrono>
#include <optional>
#include <string>

#include "acme/AcmeHata.h"
#include "acme/EcAnahtari.h"
#include "acme/HttpsIstemci.h"
#include "json/JsonOkuyucu.h"

namespace talvik {

struct AcmeCevap {
  HttpsCevap http;
  JsonDeger json;  // null when the body is not JSON (a certificate chain)
};

class AcmeIstemci {
 public:
  AcmeIstemci(std::string dizinUrl, std::string ekKokDosyasi, EcAnahtari hesap);

  // Reads the directory, then finds or makes the account, its terms agreed.
  AcmeSonuc<void> hesapAc(const std::string& eposta);
  // A signed POST; `yuk` nullopt is a POST-as-GET. Until the account exists it is signed with the
  // key itself (jwk), afterwards with the account's URL (kid). Problem documents become errors.
  AcmeSonuc<AcmeCevap> post(const std::string& url, const std::optional<std::string>& yuk,
                            const std::string& kabul = {});

  const std::string& yeniSiparisUrl() const { return yeniSiparis_; }
  const EcAnahtari& anahtar() const { return hesap_; }

 private:
  AcmeSonuc<std::string> nonceAl();
  AcmeSonuc<std::string> jws(const std::string& url, const std::string& nonce, const std::optional<std::string>& yuk);

  const std::string dizinUrl_;
  const std::string ekKok_;
  const EcAnahtari hesap_;
  std::string yeniNonce_, yeniHesap_, yeniSiparis_;
  std::string kid_;
  std::string nonce_;  // the last one an answer gave, unused yet
};

// Every request to the authority is bounded by this.
inline constexpr auto kAcmeIstekSuresi = std::chrono::seconds(20);

}  // namespace talvik
