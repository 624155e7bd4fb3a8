/*
 * Builds a PKCS #10 request with OpenSSL and returns it as DER. The subject stays empty, and the
 * address goes in as an extension before signing, because the signature covers it.
 */
#include "acme/Csr.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace talvik {

AcmeSonuc<std::string> ipCsr(const EcAnahtari& anahtar, const std::string& ip) {
  const auto bozuk = [] { return acmeHata(AcmeHataTuru::Bozuk, "sertifika isteği oluşturulamadı"); };
  std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> istek(X509_REQ_new(), X509_REQ_free);
  if (!istek || X509_REQ_set_version(istek.get(), 0) != 1 || X509_REQ_set_pubkey(istek.get(), anahtar.evp()) != 1) {
    return bozuk();
  }
  const std::string ad = "IP:" + ip;
  X509_EXTENSION* ek = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, ad.c_str());
  if (ek == nullptr) return bozuk();
  STACK_OF(X509_EXTENSION)* ekler = sk_X509_EXTENSION_new_null();
  sk_X509_EXTENSION_push(ekler, ek);
  const int eklendi = X509_REQ_add_extensions(istek.get(), ekler);
  // Frees the list together with ek; the request holds its own encoded copy.
  sk_X509_EXTENSION_pop_free(ekler, X509_EXTENSION_free);
  if (eklendi != 1 || X509_REQ_sign(istek.get(), anahtar.evp(), EVP_sha256()) <= 0) return bozuk();
  // The first call only measures. The second writes and moves p past the end, so der is what gets
  // returned.
  const int n = i2d_X509_REQ(istek.get(), nullptr);
  if (n <= 0) return bozuk();
  std::string der(static_cast<std::size_t>(n), '\0');
  auto* p = reinterpret_cast<unsigned char*>(der.data());
  i2d_X509_REQ(istek.get(), &p);
  return der;
}

}  // namespace talvik
