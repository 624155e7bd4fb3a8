/*
 * Makes what is needed to answer a tls-alpn-01 check of an IP address: the reverse name asked for
 * and a short-lived, self-signed certificate. alpnSertifikasi generates a new key for each
 * certificate, adds the two extensions through ekle, signs, and returns both as PEM. The functions
 * share no state. An error from OpenSSL becomes the one general message of bozuk.
 */
#include "acme/AlpnSinamasi.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <memory>

#include "acme/EcAnahtari.h"

namespace talvik {
namespace {

constexpr const char* kAcmeKimligi = "1.3.6.1.5.5.7.1.31";
// The validator looks within seconds; a day covers a clock that is somewhat off.
constexpr long kGecerlilikSn = 24 * 3600;

AcmeHata bozuk() { return acmeHata(AcmeHataTuru::Bozuk, "sınama sertifikası oluşturulamadı"); }

// Takes over ek and frees it in either case, since X509_add_ext stores a copy. A null ek, from a
// builder that failed, gives false.
bool ekle(X509* x, X509_EXTENSION* ek) {
  const bool tamam = ek != nullptr && X509_add_ext(x, ek, -1) == 1;
  X509_EXTENSION_free(ek);
  return tamam;
}

// The extension's value is the DER of an OCTET STRING holding the digest.
X509_EXTENSION* acmeKimligi(const std::string& anahtarYetkisi) {
  // Tag 0x04, length 32, then the 32 digest bytes: 34 in all.
  unsigned char icerik[2 + SHA256_DIGEST_LENGTH] = {0x04, SHA256_DIGEST_LENGTH};
  SHA256(reinterpret_cast<const unsigned char*>(anahtarYetkisi.data()), anahtarYetkisi.size(), icerik + 2);
  std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> nesne(OBJ_txt2obj(kAcmeKimligi, 1), ASN1_OBJECT_free);
  std::unique_ptr<ASN1_OCTET_STRING, decltype(&ASN1_OCTET_STRING_free)> deger(ASN1_OCTET_STRING_new(),
                                                                              ASN1_OCTET_STRING_free);
  if (!nesne || !deger || ASN1_OCTET_STRING_set(deger.get(), icerik, sizeof icerik) != 1) return nullptr;
  // The 1 marks the extension as critical, which the ACME validation requires.
  return X509_EXTENSION_create_by_OBJ(nullptr, nesne.get(), 1, deger.get());
}

std::string pemYaz(X509* x) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_X509(bio.get(), x) != 1) return {};
  char* veri = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &veri);
  // Copied because the memory belongs to bio, which is freed on return.
  return std::string(veri, static_cast<std::size_t>(n));
}

}  // namespace

std::string tersAd(const std::string& ip) {
  boost::system::error_code ec;
  const auto adres = boost::asio::ip::make_address(ip, ec);
  if (ec) return {};
  std::string ad;
  if (adres.is_v4()) {
    const auto b = adres.to_v4().to_bytes();
    for (auto it = b.rbegin(); it != b.rend(); ++it) ad += std::to_string(*it) + ".";
    return ad + "in-addr.arpa";
  }
  constexpr char kOnaltilik[] = "0123456789abcdef";
  const auto b = adres.to_v6().to_bytes();
  for (auto it = b.rbegin(); it != b.rend(); ++it) {
    // The low half of each byte comes first, as the whole address is written backwards:
    // 2001:db8::1 ends in the byte 0x01 and so begins "1.0.".
    ad += {kOnaltilik[*it & 0x0F], '.', kOnaltilik[*it >> 4], '.'};
  }
  return ad + "ip6.arpa";
}

AcmeSonuc<SinamaSertifikasi> alpnSertifikasi(const std::string& ip, const std::string& anahtarYetkisi) {
  auto anahtar = EcAnahtari::uret();
  if (!anahtar) return anahtar.hata();
  std::unique_ptr<X509, decltype(&X509_free)> x(X509_new(), X509_free);
  if (!x) return bozuk();
  X509_NAME* ad = X509_get_subject_name(x.get());
  // The prefix has 18 characters and a full IPv6 address 39, together 57, below the 64 that
  // OpenSSL allows in a CN.
  const std::string adi = "Talvik acme-tls/1 " + ip;
  // The steps run in order and stop at the first failure. Version 2 means X.509 v3, without which
  // extensions are not allowed. The issuer is copied from the subject, so the CN has to be in
  // place before. Signing comes last because it covers all the rest.
  const bool tamam =
      X509_set_version(x.get(), 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 1) == 1 &&
      X509_gmtime_adj(X509_getm_notBefore(x.get()), -kGecerlilikSn) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(x.get()), kGecerlilikSn) != nullptr &&
      X509_set_pubkey(x.get(), anahtar->evp()) == 1 &&
      X509_NAME_add_entry_by_txt(ad, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(adi.c_str()), -1, -1, 0) == 1 &&
      X509_set_issuer_name(x.get(), ad) == 1 &&
      ekle(x.get(), X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, ("IP:" + ip).c_str())) &&
      ekle(x.get(), acmeKimligi(anahtarYetkisi)) && X509_sign(x.get(), anahtar->evp(), EVP_sha256()) > 0;
  if (!tamam) return bozuk();
  SinamaSertifikasi s{pemYaz(x.get()), anahtar->pem()};
  if (s.sertifikaPem.empty()) return bozuk();
  return s;
}

}  // namespace talvik
