#pragma once
// The operations of administrator sessions and the view they are sent.
#include <memory>
#include <string>

#include "acme/GuvenilirSertifika.h"
#include "cekirdek/CekirdekKilidi.h"
#include "cekirdek/Client.h"
#include "cekirdek/Odalar.h"
#include "cekirdek/Oturumlar.h"
#include "cekirdek/Uyelik.h"
#include "mesaj/Mesaj.h"

namespace talvik {

class Yonetim {
 public:
  // `guvenilir` nullptr: no trusted certificate is offered.
  Yonetim(CekirdekKilidi& mu, Odalar& odalar, Oturumlar& oturumlar, Uyelik& uyelik, std::string sertifikaParmakIzi,
          std::shared_ptr<GuvenilirSertifika> guvenilir)
      : mu_(mu), odalar_(odalar), oturumlar_(oturumlar), uyelik_(uyelik),
        sertifikaParmakIzi_(std::move(sertifikaParmakIzi)), guvenilir_(std::move(guvenilir)) {}

  // One "admin" message of an administrator session. Takes the lock.
  void yonet(Client& c, const msg& m);
  msg gorunumLocked() const;
  void yoneticilereGonderLocked() const;

 private:
  // After the rooms or the name changed (the lock released): writes the settings file, then sends
  // the room list to all and the view to administrators, in that order, and tells c when the file
  // could not be written (memory keeps the change). Administrator changes are rare, so the list
  // is encoded under the lock here: the panel expects it before the view.
  void duyur(Client& c, const AyarKaydi& kayit);
  void odaEkle(Client& c, const msg& m);
  void odaDuzenle(Client& c, const msg& m);
  void odaSil(Client& c, const msg& m);
  void cikar(Client& c, const msg& m);
  void sunucuAdi(Client& c, const msg& m);
  void otomatik(Client& c, const msg& m);
  void guvenilirSertifika(Client& c, const msg& m);

  CekirdekKilidi& mu_;
  Odalar& odalar_;
  Oturumlar& oturumlar_;
  Uyelik& uyelik_;
  const std::string sertifikaParmakIzi_;  // of the HTTPS certificate
  const std::shared_ptr<GuvenilirSertifika> guvenilir_;
};

}  // namespace talvik
