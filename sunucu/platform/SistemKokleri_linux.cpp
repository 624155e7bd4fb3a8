/*
 * Adds OpenSSL's default certificate file and directory to the caller's store; the store stays the
 * caller's.
 */
#include "platform/SistemKokleri.h"

#include <openssl/x509_vfy.h>

namespace talvik {

Sonuc<void> sistemKokleriniYukle(X509_STORE* depo) {
  if (X509_STORE_set_default_paths(depo) != 1) return hata("sistemin kök sertifikaları okunamadı");
  return {};
}

}  // namespace talvik
