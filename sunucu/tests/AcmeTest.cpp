/*
 * Checks the certificate-issuing helpers without contacting an authority: encoding, signing, the
 * choice of address, the system roots, the TLS-ALPN challenge certificate and its lookup, and the
 * record of issued certificates. Signatures and certificates are taken apart with OpenSSL itself,
 * so the results are compared with an independent reader and not with the helpers' own output. The
 * tests share no state; the one that writes files uses a folder of its own and removes it at the
 * end.
 */
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "acme/AcmeDosyalari.h"
#include "acme/AlpnSinamasi.h"
#include "acme/Base64Url.h"
#include "acme/EcAnahtari.h"
#include "acme/SertifikaAdresi.h"
#include "acme/Sinamalar.h"
#include "platform/SistemKokleri.h"

namespace talvik {
namespace {

TEST(Acme, Base64UrlDolgusuzVeUrlAlfabesiyle) {
  EXPECT_EQ(base64Url(""), "");
  EXPECT_EQ(base64Url("f"), "Zg");
  EXPECT_EQ(base64Url("fo"), "Zm8");
  EXPECT_EQ(base64Url("foo"), "Zm9v");
  // The bits of fb ff split into 62, 63 and 60, which gives "-", "_" and "8". The standard
  // alphabet would have "+" and "/" here, so this case tells the two apart.
  EXPECT_EQ(base64Url("\xfb\xff"), "-_8");
}

// The signature is r||s, 64 bytes, and verifies against the key once turned back into DER.
TEST(Acme, Es256ImzasiDogrulanir) {
  auto a = EcAnahtari::uret();
  ASSERT_TRUE(a);
  auto imza = a->imzala("protected.payload");
  ASSERT_TRUE(imza);
  ASSERT_EQ(imza->size(), 64u);
  const auto* p = reinterpret_cast<const unsigned char*>(imza->data());
  ECDSA_SIG* sig = ECDSA_SIG_new();
  // OpenSSL's verifier wants DER, so the two 32-byte halves become big numbers again. set0 passes
  // their ownership to sig, and freeing sig frees them as well.
  ECDSA_SIG_set0(sig, BN_bin2bn(p, 32, nullptr), BN_bin2bn(p + 32, 32, nullptr));
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the buffer itself, hence the OPENSSL_free below.
  const int n = i2d_ECDSA_SIG(sig, &der);
  ECDSA_SIG_free(sig);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, a->evp()), 1);
  // 17 is the length of "protected.payload": 9 + 1 + 7, without the closing null.
  EXPECT_EQ(EVP_DigestVerify(ctx, der, n, reinterpret_cast<const unsigned char*>("protected.payload"), 17), 1);
  EVP_MD_CTX_free(ctx);
  OPENSSL_free(der);

  // The stored key is the same key: same thumbprint.
  auto geri = EcAnahtari::pemden(a->pem());
  ASSERT_TRUE(geri);
  EXPECT_EQ(geri->parmakIzi(), a->parmakIzi());
  // A SHA-256 digest is 256 bits; at 6 bits a character that takes 43 characters without padding.
  EXPECT_EQ(a->parmakIzi().size(), 43u);
  EXPECT_FALSE(EcAnahtari::pemden("bozuk"));
}

TEST(Acme, SertifikaAdresi) {
  struct Durum {
    AgDurum ag;
    bool elle;
    const char* beklenen;  // the address, or a piece of the reason
    bool adres;
  };
  const auto ag = [](std::string upnp, std::string pub, bool cgnat = false) {
    AgDurum d;
    d.UPnP = std::move(upnp);
    d.Public = std::move(pub);
    d.CGNAT = cgnat;
    return d;
  };
  // The second and third rows differ only in elle: with the port mapping off, the address is
  // accepted only when the user says that the port was forwarded by hand. The later rows each
  // break one condition, such as CGNAT, a missing or private address, a host name or IPv6.
  const Durum tablo[] = {
      {ag("acik", "203.0.113.7:7400"), false, "203.0.113.7", true},
      {ag("kapali", "203.0.113.7:7400"), true, "203.0.113.7", true},
      {ag("kapali", "203.0.113.7:7400"), false, "443 portunu elle", false},
      {ag("acik", "203.0.113.7:7400", true), false, "CGNAT", false},
      {ag("acik", ""), false, "bulunamadı", false},
      {ag("bekliyor", ""), false, "kontrol", false},
      {ag("acik", "192.168.1.5:7400"), false, "özel", false},
      {ag("kapali", "ornek.com:7400"), true, "IPv4", false},
      {ag("kapali", "[2001:db8::1]:7400"), true, "IPv4", false},
  };
  for (const auto& d : tablo) {
    const auto s = sertifikaAdresi(d.ag, d.elle);
    // Stops the test on a mismatch, since the lines below read either the value or the error and
    // only one of them exists.
    ASSERT_EQ(static_cast<bool>(s), d.adres) << d.ag.Public;
    if (d.adres) {
      EXPECT_EQ(*s, d.beklenen);
    } else {
      EXPECT_NE(s.hata().neden.find(d.beklenen), std::string::npos) << s.hata().neden;
    }
  }
}

// The authority's TLS is checked against the system's roots (on Windows, its ROOT store).
TEST(Acme, SistemKokleriYuklenir) {
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> depo(X509_STORE_new(), X509_STORE_free);
  const auto s = sistemKokleriniYukle(depo.get());
  EXPECT_TRUE(s) << s.hata().mesaj;
}

TEST(Acme, TersAd) {
  EXPECT_EQ(tersAd("203.0.113.2"), "2.113.0.203.in-addr.arpa");
  // IPv6 is written as 32 hex digits, last digit first, so the final 1 leads, the zeros that "::"
  // stands for follow, and 2001:db8 ends up reversed at the back.
  EXPECT_EQ(tersAd("2001:db8::1"),
            "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa");
  EXPECT_EQ(tersAd("ornek.com"), "");
}

// What a validator checks: the address as the only name, and the critical acmeIdentifier
// extension whose value is an OCTET STRING of the key authorisation's SHA-256.
TEST(Acme, AlpnSinamaSertifikasi) {
  const std::string yetki = "token.parmakizi";
  auto s = alpnSertifikasi("203.0.113.2", yetki);
  ASSERT_TRUE(s);
  BIO* bio = BIO_new_mem_buf(s->sertifikaPem.data(), static_cast<int>(s->sertifikaPem.size()));
  X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  // The parsed certificate does not depend on the buffer, so the BIO can go before x is used.
  BIO_free(bio);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(X509_check_ip_asc(x, "203.0.113.2", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(x, "203.0.113.3", 0), 0);
  auto* adlar = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr));
  // A count of one, with the match above, shows that the address is the only name.
  EXPECT_EQ(sk_GENERAL_NAME_num(adlar), 1);
  GENERAL_NAMES_free(adlar);

  ASN1_OBJECT* kimlik = OBJ_txt2obj("1.3.6.1.5.5.7.1.31", 1);
  // Searching from -1 starts at the first extension; a negative result means that it is absent.
  const int yer = X509_get_ext_by_OBJ(x, kimlik, -1);
  ASN1_OBJECT_free(kimlik);
  ASSERT_GE(yer, 0);
  X509_EXTENSION* ek = X509_get_ext(x, yer);
  EXPECT_EQ(X509_EXTENSION_get_critical(ek), 1);
  const ASN1_OCTET_STRING* deger = X509_EXTENSION_get_data(ek);
  const unsigned char* p = ASN1_STRING_get0_data(deger);
  // The extension's data is itself DER, so the inner OCTET STRING is decoded first; comparing the
  // outer bytes would include its tag and length.
  ASN1_OCTET_STRING* ozet = d2i_ASN1_OCTET_STRING(nullptr, &p, ASN1_STRING_length(deger));
  ASSERT_NE(ozet, nullptr);
  unsigned char beklenen[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(yetki.data()), yetki.size(), beklenen);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(ozet)), ASN1_STRING_length(ozet)),
            std::string(reinterpret_cast<const char*>(beklenen), sizeof beklenen));
  ASN1_OCTET_STRING_free(ozet);

  // The key belongs to the certificate.
  auto anahtar = EcAnahtari::pemden(s->anahtarPem);
  ASSERT_TRUE(anahtar);
  EXPECT_EQ(X509_check_private_key(x, anahtar->evp()), 1);
  X509_free(x);
}

// Validators send the reverse name in any case, some with a final dot.
TEST(Acme, AlpnSinamasiAdaGoreBulunur) {
  Sinamalar s;
  // Stored under the lower-case name without a final dot; the lookups below must reach it from the
  // other spellings, and the removal uses a dotted one.
  s.alpnKoy(tersAd("203.0.113.2"), {"sertifika", "anahtar"});
  for (const char* ad : {"2.113.0.203.in-addr.arpa", "2.113.0.203.IN-ADDR.ARPA.", "2.113.0.203.in-addr.arpa."}) {
    const auto b = s.alpnBul(ad);
    ASSERT_TRUE(b) << ad;
    EXPECT_EQ(b->sertifikaPem, "sertifika");
  }
  EXPECT_FALSE(s.alpnBul("3.113.0.203.in-addr.arpa"));
  EXPECT_FALSE(s.alpnBul(""));
  s.alpnKaldir("2.113.0.203.in-addr.arpa.");
  EXPECT_FALSE(s.alpnBul("2.113.0.203.in-addr.arpa"));
}

// The weekly count comes back whole; a damaged file counts as none.
TEST(Acme, VerilenSertifikalarSaklanir) {
  // The process id keeps test runs at the same time out of each other's folder.
  const auto klasor = std::filesystem::temp_directory_path() / ("talvik-acme-" + std::to_string(::getpid()));
  std::filesystem::create_directories(klasor);
  const AcmeDosyalari d(klasor.string());
  EXPECT_TRUE(d.verilenler().empty());
  const std::chrono::system_clock::time_point t1(std::chrono::seconds(1766000000)), t2(std::chrono::seconds(1766003600));
  VerilenSertifikalar v{{"203.0.113.2", {t1, t2}}, {"198.51.100.4", {t2}}};
  ASSERT_TRUE(d.verilenlerYaz(v));
  EXPECT_EQ(d.verilenler(), v);
  // Five bytes cut the saved text short, so it can no longer be parsed and has to read as no
  // certificates.
  std::filesystem::resize_file(klasor / kAcmeVerilenDosyasi, 5);
  EXPECT_TRUE(d.verilenler().empty());
  std::filesystem::remove_all(klasor);
}

}  // namespace
}  // namespace talvik
