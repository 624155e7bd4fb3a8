#include "rtc/dtls/Certificate.h"

#include <openssl/bn.h>
#include <openssl/ec.h>

#include <cctype>
#include <cstdio>

#include "rtc/Random.h"

namespace rtc {

Result<std::shared_ptr<const Certificate>> Certificate::generate() {
  auto c = std::make_shared<Certificate>();
  c->key_.reset(EVP_EC_gen("P-256"));
  c->cert_.reset(X509_new());
  if (!c->key_ || !c->cert_) return makeError(ErrorCode::Internal, "DTLS anahtarı üretilemedi");
  X509* x = c->cert_.get();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(randomU32() & 0x7FFFFFFF));
  X509_gmtime_adj(X509_getm_notBefore(x), -24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 30L * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(x);
  const std::string cn = "talvik-" + randomToken(8);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509_set_issuer_name(x, name);
  if (X509_set_pubkey(x, c->key_.get()) != 1 || X509_sign(x, c->key_.get(), EVP_sha256()) == 0)
    return makeError(ErrorCode::Internal, "DTLS sertifikası imzalanamadı");
  auto digest = certificateDigest(x, "sha-256");
  if (!digest) return makeError(ErrorCode::Internal, "sertifika özeti alınamadı");
  c->fingerprint_ = formatFingerprint(*digest);
  return std::shared_ptr<const Certificate>(std::move(c));
}

std::optional<std::vector<std::uint8_t>> certificateDigest(X509* cert, std::string_view hashName) {
  const EVP_MD* md = nullptr;
  if (hashName == "sha-256") md = EVP_sha256();
  else if (hashName == "sha-1") md = EVP_sha1();
  else if (hashName == "sha-384") md = EVP_sha384();
  else if (hashName == "sha-512") md = EVP_sha512();
  if (md == nullptr || cert == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int n = 0;
  if (X509_digest(cert, md, out.data(), &n) != 1) return std::nullopt;
  out.resize(n);
  return out;
}

std::string formatFingerprint(const std::vector<std::uint8_t>& digest) {
  std::string s;
  for (std::uint8_t b : digest) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!s.empty()) s += ':';
    s += hex;
  }
  return s;
}

std::optional<std::vector<std::uint8_t>> parseFingerprint(std::string_view hex) {
  std::vector<std::uint8_t> out;
  auto nibble = [](char c) -> int {
    if (std::isdigit(static_cast<unsigned char>(c))) return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
  };
  for (std::size_t i = 0; i < hex.size(); i += 3) {
    // Two hex digits, then either the end or a colon with more to come.
    if (i + 2 > hex.size() || (i + 2 < hex.size() && (hex[i + 2] != ':' || i + 3 == hex.size()))) return std::nullopt;
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace rtc
