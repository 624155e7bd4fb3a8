#include "platform/SistemKokleri.h"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

// After OpenSSL's headers: wincrypt.h defines some of OpenSSL's type names as macros.
#include <windows.h>
#include <wincrypt.h>

#include <memory>

#include "platform/Sistem.h"

namespace talvik {

Sonuc<void> sistemKokleriniYukle(X509_STORE* depo) {
  const HCERTSTORE kasa = CertOpenSystemStoreW(0, L"ROOT");
  if (kasa == nullptr) {
    return hata("Windows kök sertifika deposu açılamadı: " + sistemHataMetni(static_cast<int>(GetLastError())));
  }
  int eklenen = 0;
  for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(kasa, nullptr); c != nullptr;
       c = CertEnumCertificatesInStore(kasa, c)) {
    const unsigned char* p = c->pbCertEncoded;
    std::unique_ptr<X509, decltype(&X509_free)> x(d2i_X509(nullptr, &p, static_cast<long>(c->cbCertEncoded)), X509_free);
    // One the store holds but OpenSSL cannot read is left out; the rest still count.
    if (x && X509_STORE_add_cert(depo, x.get()) == 1) ++eklenen;
  }
  CertCloseStore(kasa, 0);
  if (eklenen == 0) return hata("Windows kök sertifika deposunda kullanılabilir sertifika yok");
  return {};
}

}  // namespace talvik
