#pragma once
// A P-256 key: the ACME account's (ES256 signatures, its JWK and thumbprint) and the issued
// certificate's.
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

#include "acme/AcmeHata.h"

namespace talvik {

class EcAnahtari {
 public:
  static AcmeSonuc<EcAnahtari> uret();
  // Only a P-256 private key is accepted.
  static AcmeSonuc<EcAnahtari> pemden(std::string_view pem);

  std::string pem() const;
  // {"crv":"P-256","kty":"EC","x":..,"y":..}: the members in the order the thumbprint needs.
  std::string jwk() const;
  // SHA-256 of the JWK, base64url (RFC 7638).
  std::string parmakIzi() const;
  // ES256 over `veri`: r and s, 32 bytes each.
  AcmeSonuc<std::string> imzala(std::string_view veri) const;

  EVP_PKEY* evp() const { return anahtar_.get(); }

 private:
  explicit EcAnahtari(EVP_PKEY* p) : anahtar_(p, EVP_PKEY_free) {}
  std::shared_ptr<EVP_PKEY> anahtar_;
};

}  // namespace talvik
