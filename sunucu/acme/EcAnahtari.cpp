/*
 * Wraps a P-256 private key for ACME use: creating it, PEM in and out, its public half as a JWK,
 * and ES256 signatures. uret and pemden both yield only P-256 keys, and the fixed 32-byte numbers
 * elsewhere depend on that. parmakIzi hashes the exact text that jwk returns, so the two must
 * change together.
 */
#include "acme/EcAnahtari.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include "acme/Base64Url.h"

namespace talvik {
namespace {

constexpr int kKoordinat = 32;

AcmeHata anahtarHatasi(const char* ne) { return acmeHata(AcmeHataTuru::Bozuk, std::string("anahtar: ") + ne); }

// JOSE wants coordinates at full length, so a number that fits in 31 bytes gets a leading zero
// byte instead of being shortened.
std::string koordinat(EVP_PKEY* k, const char* ad) {
  BIGNUM* bn = nullptr;
  std::string cikti(kKoordinat, '\0');
  if (EVP_PKEY_get_bn_param(k, ad, &bn) == 1) {
    BN_bn2binpad(bn, reinterpret_cast<unsigned char*>(cikti.data()), kKoordinat);
  }
  BN_free(bn);
  return cikti;
}

std::string sayiBayt(const BIGNUM* bn) {
  std::string cikti(kKoordinat, '\0');
  BN_bn2binpad(bn, reinterpret_cast<unsigned char*>(cikti.data()), kKoordinat);
  return cikti;
}

}  // namespace

AcmeSonuc<EcAnahtari> EcAnahtari::uret() {
  EVP_PKEY* p = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  if (p == nullptr) return anahtarHatasi("üretilemedi");
  return EcAnahtari(p);
}

AcmeSonuc<EcAnahtari> EcAnahtari::pemden(std::string_view pem) {
  // The BIO reads from pem directly without copying it, so pem must stay valid until the key is
  // parsed.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  EVP_PKEY* p = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
  if (p == nullptr) return anahtarHatasi("okunamadı");
  // Wrapped before the checks so that the key is also freed when it is refused.
  EcAnahtari a(p);
  char egri[64] = {};
  // "prime256v1" is OpenSSL's name for P-256. Other EC curves are refused here: P-384, for one,
  // has 48-byte coordinates that would not fit kKoordinat.
  if (EVP_PKEY_get_base_id(p) != EVP_PKEY_EC ||
      EVP_PKEY_get_utf8_string_param(p, OSSL_PKEY_PARAM_GROUP_NAME, egri, sizeof egri, nullptr) != 1 ||
      std::string_view(egri) != "prime256v1") {
    return anahtarHatasi("P-256 değil");
  }
  return a;
}

std::string EcAnahtari::pem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  // No cipher is given, so the key is written unencrypted and the permissions of the file it goes
  // to are what protect it.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), anahtar_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) return {};
  char* veri = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &veri);
  return std::string(veri, static_cast<std::size_t>(n));
}

std::string EcAnahtari::jwk() const {
  // Names in alphabetical order and no spaces: the thumbprint standard hashes just this form, so
  // any other layout would give a different parmakIzi.
  return R"({"crv":"P-256","kty":"EC","x":")" + base64Url(koordinat(anahtar_.get(), OSSL_PKEY_PARAM_EC_PUB_X)) +
         R"(","y":")" + base64Url(koordinat(anahtar_.get(), OSSL_PKEY_PARAM_EC_PUB_Y)) + "\"}";
}

std::string EcAnahtari::parmakIzi() const {
  const std::string j = jwk();
  unsigned char ozet[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(j.data()), j.size(), ozet);
  // The 32 digest bytes come out as 43 characters.
  return base64Url(std::string_view(reinterpret_cast<const char*>(ozet), sizeof ozet));
}

AcmeSonuc<std::string> EcAnahtari::imzala(std::string_view veri) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::size_t n = 0;
  // The call without a buffer only asks for the largest size the signature may have.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, anahtar_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(veri.data()), veri.size()) != 1) {
    return anahtarHatasi("imzalanamadı");
  }
  std::string der(n, '\0');
  auto* d = reinterpret_cast<unsigned char*>(der.data());
  // n now becomes the real length, which varies with DER and may be shorter than the buffer; the
  // parsing below uses n for that reason.
  if (EVP_DigestSign(ctx.get(), d, &n, reinterpret_cast<const unsigned char*>(veri.data()), veri.size()) != 1) {
    return anahtarHatasi("imzalanamadı");
  }
  // JWS wants the two numbers side by side, not the DER sequence OpenSSL writes.
  const unsigned char* p = d;
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> imza(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(n)),
                                                              ECDSA_SIG_free);
  if (!imza) return anahtarHatasi("imza çözülemedi");
  // Each number is padded to 32 bytes, so the result is 64 bytes long, r first.
  return sayiBayt(ECDSA_SIG_get0_r(imza.get())) + sayiBayt(ECDSA_SIG_get0_s(imza.get()));
}

}  // namespace talvik
