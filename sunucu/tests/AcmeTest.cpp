#include <gtest/gtest.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include "acme/Base64Url.h"
#include "acme/EcAnahtari.h"
#include "acme/SertifikaAdresi.h"

namespace talvik {
namespace {

TEST(Acme, Base64UrlDolgusuzVeUrlAlfabesiyle) {
  EXPECT_EQ(base64Url(""), "");
  EXPECT_EQ(base64Url("f"), "Zg");
  EXPECT_EQ(base64Url("fo"), "Zm8");
  EXPECT_EQ(base64Url("foo"), "Zm9v");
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
  ECDSA_SIG_set0(sig, BN_bin2bn(p, 32, nullptr), BN_bin2bn(p + 32, 32, nullptr));
  unsigned char* der = nullptr;
  const int n = i2d_ECDSA_SIG(sig, &der);
  ECDSA_SIG_free(sig);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, a->evp()), 1);
  EXPECT_EQ(EVP_DigestVerify(ctx, der, n, reinterpret_cast<const unsigned char*>("protected.payload"), 17), 1);
  EVP_MD_CTX_free(ctx);
  OPENSSL_free(der);

  // The stored key is the same key: same thumbprint.
  auto geri = EcAnahtari::pemden(a->pem());
  ASSERT_TRUE(geri);
  EXPECT_EQ(geri->parmakIzi(), a->parmakIzi());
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
  const Durum tablo[] = {
      {ag("acik", "203.0.113.7:7400"), false, "203.0.113.7", true},
      {ag("kapali", "203.0.113.7:7400"), true, "203.0.113.7", true},
      {ag("kapali", "203.0.113.7:7400"), false, "80 portunu elle", false},
      {ag("acik", "203.0.113.7:7400", true), false, "CGNAT", false},
      {ag("acik", ""), false, "bulunamadı", false},
      {ag("bekliyor", ""), false, "kontrol", false},
      {ag("acik", "192.168.1.5:7400"), false, "özel", false},
      {ag("kapali", "ornek.com:7400"), true, "IPv4", false},
      {ag("kapali", "[2001:db8::1]:7400"), true, "IPv4", false},
  };
  for (const auto& d : tablo) {
    const auto s = sertifikaAdresi(d.ag, d.elle);
    ASSERT_EQ(static_cast<bool>(s), d.adres) << d.ag.Public;
    if (d.adres) {
      EXPECT_EQ(*s, d.beklenen);
    } else {
      EXPECT_NE(s.hata().neden.find(d.beklenen), std::string::npos) << s.hata().neden;
    }
  }
}

}  // namespace
}  // namespace talvik
