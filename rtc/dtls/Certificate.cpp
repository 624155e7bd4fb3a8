/*
 * Makes a self-signed P-256 certificate with its key, or loads such a pair from PEM, and converts
 * certificate digests to and from fingerprint text. Both factories fill a new object step by step,
 * finish by storing its SHA-256 fingerprint, and hand it out as const; a failed step they check
 * returns an Error and frees the partial object.
 */
#include "rtc/dtls/Certificate.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>

#include <cctype>
#include <cstdio>

#include "rtc/base/Random.h"

namespace rtc {
namespace {

struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// The BIO reads the caller's memory without copying it, so the text must outlive the returned Bio.
Bio readBio(std::string_view text) { return Bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size()))); }

// The data pointer belongs to the BIO, hence the copy into a string before the BIO is freed.
std::string bioText(BIO* b) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(b, &data);
  return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

// The key type is tested first, then the curve, which OpenSSL reports for P-256 under the name
// prime256v1.
bool isP256(EVP_PKEY* key) {
  char group[32] = {};
  std::size_t n = 0;
  return EVP_PKEY_is_a(key, "EC") == 1 &&
         EVP_PKEY_get_utf8_string_param(key, "group", group, sizeof group, &n) == 1 &&
         std::string_view(group, n) == "prime256v1";
}

}  // namespace

Result<std::shared_ptr<const Certificate>> Certificate::generate(std::chrono::hours validity) {
  auto c = std::make_shared<Certificate>();
  c->key_.reset(EVP_EC_gen("P-256"));
  c->cert_.reset(X509_new());
  if (!c->key_ || !c->cert_) return makeError(ErrorCode::Internal, "anahtar üretilemedi");
  X509* x = c->cert_.get();
  // X.509 versions are stored from zero, so 2 means version 3.
  X509_set_version(x, 2);
  // The mask keeps 31 bits, so the serial is not negative even where long has 32 bits.
  ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(randomU32() & 0x7FFFFFFF));
  // Valid from a day ago, so a peer whose clock runs up to 24 hours behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(x), -24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(std::chrono::seconds(validity).count()));
  X509_NAME* name = X509_get_subject_name(x);
  const std::string cn = "talvik-" + randomToken(8);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  // Issuer equals subject because the certificate is self-signed; the name is copied here, so the
  // CN must already be in it.
  X509_set_issuer_name(x, name);
  // Signing comes after every field is set, since the signature covers them. X509_sign returns the
  // signature's size, so zero is its failure.
  if (X509_set_pubkey(x, c->key_.get()) != 1 || X509_sign(x, c->key_.get(), EVP_sha256()) == 0)
    return makeError(ErrorCode::Internal, "sertifika imzalanamadı");
  // Taken after signing, because the digest covers the whole encoded certificate, signature
  // included.
  auto digest = certificateDigest(x, "sha-256");
  if (!digest) return makeError(ErrorCode::Internal, "sertifika özeti alınamadı");
  c->fingerprint_ = formatFingerprint(*digest);
  return std::shared_ptr<const Certificate>(std::move(c));
}

Result<std::shared_ptr<const Certificate>> Certificate::fromPem(std::string_view certificatePem,
                                                                std::string_view keyPem) {
  auto c = std::make_shared<Certificate>();
  Bio certBio = readBio(certificatePem), keyBio = readBio(keyPem);
  if (!certBio || !keyBio) return makeError(ErrorCode::Internal, "bellek ayrılamadı");
  c->cert_.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  if (!c->cert_) return makeError(ErrorCode::InvalidArgument, "sertifika okunamadı");
  c->key_.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  if (!c->key_) return makeError(ErrorCode::InvalidArgument, "anahtar okunamadı");
  if (!isP256(c->key_.get())) return makeError(ErrorCode::InvalidArgument, "anahtar ECDSA P-256 değil");
  // A well-formed key can still belong to another certificate, so the public halves are compared.
  if (X509_check_private_key(c->cert_.get(), c->key_.get()) != 1)
    return makeError(ErrorCode::InvalidArgument, "anahtar sertifikaya ait değil");
  auto digest = certificateDigest(c->cert_.get(), "sha-256");
  if (!digest) return makeError(ErrorCode::Internal, "sertifika özeti alınamadı");
  c->fingerprint_ = formatFingerprint(*digest);
  return std::shared_ptr<const Certificate>(std::move(c));
}

std::string Certificate::certificatePem() const {
  Bio b(BIO_new(BIO_s_mem()));
  if (!b || PEM_write_bio_X509(b.get(), cert_.get()) != 1) return {};
  return bioText(b.get());
}

std::string Certificate::keyPem() const {
  Bio b(BIO_new(BIO_s_mem()));
  // No cipher is given, so the key is written unencrypted; a failure yields an empty string.
  if (!b || PEM_write_bio_PrivateKey(b.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
  return bioText(b.get());
}

// Hash names match exactly, in lower case; an unknown name or a null certificate gives nullopt.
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
  // Trims the largest-digest buffer to the bytes written, 32 for sha-256.
  out.resize(n);
  return out;
}

std::string formatFingerprint(const std::vector<std::uint8_t>& digest) {
  std::string s;
  for (std::uint8_t b : digest) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    // Colons go between bytes only: 0x0A, 0xFF becomes 0A:FF.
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
  // Each step takes two digits and a colon. For 0A:FF, i = 0 finds the colon at 2 and i = 3 ends
  // exactly at size 5; 0A: fails because nothing follows its colon.
  for (std::size_t i = 0; i < hex.size(); i += 3) {
    // Two hex digits, then either the end or a colon with more to come.
    if (i + 2 > hex.size() || (i + 2 < hex.size() && (hex[i + 2] != ':' || i + 3 == hex.size()))) return std::nullopt;
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Either letter case works: ff gives 15 * 16 + 15 = 255.
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  // Empty input skips the loop and is refused here.
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace rtc
