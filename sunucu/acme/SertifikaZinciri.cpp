/*
 * Turns a downloaded chain and its private key, both PEM text, into one record with the address,
 * validity and serial number. The first certificate is the one parsed; the others stay as text. A
 * key that does not match it, or a certificate without an IP address, is refused.
 */
#include "acme/SertifikaZinciri.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>

#include "acme/EcAnahtari.h"

namespace talvik {
namespace {

// Measured from now, which needs no time-zone arithmetic of the system's.
std::chrono::system_clock::time_point zaman(const ASN1_TIME* t) {
  const auto simdi = std::chrono::system_clock::now();
  int gun = 0, saniye = 0;
  // A null start means now, so an end 6 days and 3600 s ahead gives now + 145 h, and a past time
  // gives negative parts. A failure gives the epoch, which counts as expired.
  if (ASN1_TIME_diff(&gun, &saniye, nullptr, t) != 1) return {};
  return simdi + std::chrono::hours(24) * gun + std::chrono::seconds(saniye);
}

std::string ipAdi(X509* x) {
  std::string ip;
  auto* adlar = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; adlar != nullptr && i < sk_GENERAL_NAME_num(adlar); ++i) {
    const GENERAL_NAME* ad = sk_GENERAL_NAME_value(adlar, i);
    // The first IP entry decides. If its length is neither 4 nor 16 the result stays empty, and
    // zinciriOku() refuses the certificate.
    if (ad->type != GEN_IPADD) continue;
    const auto* v = ad->d.iPAddress;
    if (v->length == 4) {
      boost::asio::ip::address_v4::bytes_type b;
      std::copy(v->data, v->data + 4, b.begin());
      ip = boost::asio::ip::address_v4(b).to_string();
    } else if (v->length == 16) {
      boost::asio::ip::address_v6::bytes_type b;
      std::copy(v->data, v->data + 16, b.begin());
      ip = boost::asio::ip::address_v6(b).to_string();
    }
    break;
  }
  GENERAL_NAMES_free(adlar);
  return ip;
}

std::string seriNo(X509* x) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x), nullptr);
  char* hex = bn ? BN_bn2hex(bn) : nullptr;
  std::string s = hex ? hex : "";
  // Both frees accept null, so a failed conversion needs no branch of its own.
  OPENSSL_free(hex);
  BN_free(bn);
  return s;
}

}  // namespace

AcmeSonuc<SertifikaZinciri> zinciriOku(std::string zincirPem, std::string anahtarPem) {
  // The BIO reads the string in place without a copy, so `zincirPem` may be moved only after
  // parsing, as happens at the end.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(zincirPem.data(), static_cast<int>(zincirPem.size())), BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> yaprak(
      bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, X509_free);
  if (!yaprak) return acmeHata(AcmeHataTuru::Bozuk, "sertifika okunamadı");
  auto anahtar = EcAnahtari::pemden(anahtarPem);
  if (!anahtar) return anahtar.hata();
  if (X509_check_private_key(yaprak.get(), anahtar->evp()) != 1) {
    return acmeHata(AcmeHataTuru::Bozuk, "sertifika ile anahtarı uyuşmuyor");
  }
  SertifikaZinciri z;
  z.ip = ipAdi(yaprak.get());
  if (z.ip.empty()) return acmeHata(AcmeHataTuru::Bozuk, "sertifikada IP adresi yok");
  z.baslangic = zaman(X509_get0_notBefore(yaprak.get()));
  z.bitis = zaman(X509_get0_notAfter(yaprak.get()));
  z.seriNo = seriNo(yaprak.get());
  z.zincirPem = std::move(zincirPem);
  z.anahtarPem = std::move(anahtarPem);
  return z;
}

}  // namespace talvik
