#pragma once
// A self-signed ECDSA P-256 certificate (for DTLS, and for TLS where a server keeps one), and
// certificate fingerprints as SDP writes them.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/base/Result.h"

namespace rtc {

class Certificate {
 public:
  // A new key and certificate, valid from a day ago until `validity` from now.
  static Result<std::shared_ptr<const Certificate>> generate(
      std::chrono::hours validity = std::chrono::hours(30 * 24));
  // A certificate and its private key as PEM text; the key must be P-256 and belong to the certificate.
  static Result<std::shared_ptr<const Certificate>> fromPem(std::string_view certificatePem, std::string_view keyPem);

  std::string certificatePem() const;
  std::string keyPem() const;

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
