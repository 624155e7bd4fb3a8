#pragma once
// A self-signed ECDSA P-256 certificate for DTLS, and certificate fingerprints as SDP writes them.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/Result.h"

namespace rtc {

class Certificate {
 public:
  static Result<std::shared_ptr<const Certificate>> generate();

  X509* x509() const { return cert_.get(); }
  EVP_PKEY* key() const { return key_.get(); }
  // "sha-256 AB:CD:..." without the attribute name.
  const std::string& sha256Fingerprint() const { return fingerprint_; }

 private:
  struct X509Free { void operator()(X509* p) const { X509_free(p); } };
  struct KeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };

  std::unique_ptr<X509, X509Free> cert_;
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
  std::string fingerprint_;
};

// The digest of a certificate under an SDP hash name ("sha-256", "sha-1", ...); nullopt when unknown.
std::optional<std::vector<std::uint8_t>> certificateDigest(X509* cert, std::string_view hashName);
std::string formatFingerprint(const std::vector<std::uint8_t>& digest);
std::optional<std::vector<std::uint8_t>> parseFingerprint(std::string_view hex);

}  // namespace rtc
