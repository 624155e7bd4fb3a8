#pragma once
// The certificate authorities the system trusts, for the servers the program itself talks to over
// TLS: OpenSSL's default places on Linux, the ROOT certificate store on Windows (where OpenSSL
// finds none of its own).
#include <openssl/types.h>

#include "temel/Hata.h"

namespace talvik {

Sonuc<void> sistemKokleriniYukle(X509_STORE* depo);

}  // namespace talvik
