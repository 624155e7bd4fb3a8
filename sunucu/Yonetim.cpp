// The operations of administrator sessions and the view they are sent.
#include <algorithm>

#include "metin/Bicim.h"
#include "gunluk/Log.h"
#include "metin/Metin.h"
#include "metin/OdaKimligi.h"
#include "Server.h"
#include "platform/Platform.h"

namespace talvik {
namespace {

constexpr size_t kOdaAdiSiniri = 30;
constexpr size_t kSifreSiniri = 32;
constexpr size_t kSunucuAdiSiniri = 40;

// A failed save is reported after the change has been announced: memory keeps the change.
void kayitHatasiniBildir(Client& c, const Sonuc<void>& kayit) {
  if (!kayit) c.send(hataMesaji(kayit.hata().mesaj));
}

}  // namespace

// Reads rooms and name, so the caller must hold mu. Room passwords are put in as they are, which
// is why yoneticilereGonderLocked sends this view only to clients marked yerel.
yonetimView Server::yonetimLocked() const {
  yonetimView v;
  v.SunucuAdi = name;
  v.MaxOda = kOdaSiniri;
  v.OdaSayisi = static_cast<int>(rooms.size());
  for (const auto& r : rooms) {
    // A room without a password gets no entry, so an ID missing from Sifreler means the room is
    // open to anyone.
    if (!r->Password.empty()) v.Sifreler.emplace(r->ID, r->Password);
  }
  v.Otomatik = otomatikBaslatmaAcik();
  v.OtomatikDestegi = true;
  v.Sertifika = sertifikaParmakIzi;
  return v;
}

void Server::yoneticilereGonderLocked() const {
  msg m;
  m.Type = "yonetim";
  m.Yonetim = yonetimLocked();
  // Encoded once, since the same frame goes to each receiver.
  const std::string cerceve = mesajKodla(m);
  for (const auto& c : clients) {
    if (c->yerel) c->sendFrame(cerceve);
  }
}

// Tries the ID itself, then numbered forms starting at 2. With "genel" among the open rooms and
// "genel-2" in kapaliOdalar, the answer is "genel-3". Closed rooms count as taken too, or a new
// room could share an ID with one of them. The caller must hold mu until the room is added, or the
// ID may be taken meanwhile.
std::string Server::benzersizIDLocked(const std::string& id) const {
  const auto alinmis = [this](const std::string& aday) {
    return findRoom(aday) != nullptr ||
           std::any_of(kapaliOdalar.begin(), kapaliOdalar.end(), [&](const OdaAyar& o) { return o.ID == aday; });
  };
  if (!alinmis(id)) return id;
  for (int n = 2;; ++n) {
    std::string aday = bicimle("%s-%d", id.c_str(), n);
    if (!alinmis(aday)) return aday;
  }
}

// A failed save does not stop the announcements. Its result is handed back so that the caller can
// report it to the session that asked, once mu is released.
Sonuc<void> Server::odalarDegistiLocked() {
  auto kayit = kaydetLocked();
  broadcastLocked();
  yoneticilereGonderLocked();
  return kayit;
}

void Server::yonet(Client& c, const msg& m) {
  if (m.Op == "oda-ekle") {
    odaEkle(c, m);
  } else if (m.Op == "oda-duzenle") {
    odaDuzenle(c, m);
  } else if (m.Op == "oda-sil") {
    odaSil(c, m);
  } else if (m.Op == "cikar") {
    cikar(c, m);
  } else if (m.Op == "sunucu-adi") {
    sunucuAdi(c, m);
  } else if (m.Op == "otomatik") {
    otomatik(c, m);
  } else {
    c.send(hataMesaji("Bilinmeyen işlem."));
  }
}

void Server::odaEkle(Client& c, const msg& m) {
  const std::string ad = temizMetin(m.Name, kOdaAdiSiniri);
  if (ad.empty()) return c.send(hataMesaji("Oda adı yazın."));
  std::unique_lock kilit(mu);
  // Checked under the same lock as the push_back below, so two sessions adding at once cannot both
  // take the last place.
  if (static_cast<int>(rooms.size()) >= kOdaSiniri) {
    kilit.unlock();
    return c.send(hataMesaji(bicimle("En fazla %d oda açık olabilir.", kOdaSiniri)));
  }
  rooms.push_back(yeniOda(benzersizIDLocked(odaKimligi(ad)), ad, kirp(m.Password, kSifreSiniri)));
  const auto kayit = odalarDegistiLocked();
  kilit.unlock();
  logYaz("Yönetim: '%s' odası eklendi", ad.c_str());
  kayitHatasiniBildir(c, kayit);
}

void Server::odaDuzenle(Client& c, const msg& m) {
  std::unique_lock kilit(mu);
  const auto oda = findRoom(m.Room);
  if (!oda) {
    kilit.unlock();
    return c.send(hataMesaji("Oda bulunamadı."));
  }
  // A name that is empty after cleaning keeps the old one. The ID stays as it was even when the
  // name changes.
  if (std::string ad = temizMetin(m.Name, kOdaAdiSiniri); !ad.empty()) oda->Name = std::move(ad);
  // The flag is needed because an empty m.Password alone could mean either "no password" or "leave
  // it alone".
  if (m.SifreDegis) oda->Password = kirp(m.Password, kSifreSiniri);
  const auto kayit = odalarDegistiLocked();
  kilit.unlock();
  kayitHatasiniBildir(c, kayit);
}

void Server::odaSil(Client& c, const msg& m) {
  std::unique_lock kilit(mu);
  const auto oda = findRoom(m.Room);
  if (!oda) {
    kilit.unlock();
    return c.send(hataMesaji("Oda bulunamadı."));
  }
  if (rooms.size() == 1) {
    kilit.unlock();
    return c.send(hataMesaji("En az bir oda kalmalı."));
  }
  // The members are copied because leaveIf erases each of them from oda->peers, which would break
  // a loop running over that map.
  std::vector<std::shared_ptr<Client>> uyeler;
  for (const auto& [id, uye] : oda->peers) uyeler.push_back(uye);
  // Taken off the list before mu is released, so that a join arriving while the members are being
  // sent out no longer finds the room.
  rooms.erase(std::find(rooms.begin(), rooms.end(), oda));
  const auto kayit = kaydetLocked();
  kilit.unlock();

  // leaveIf locks mu itself, so this has to run with the lock released.
  for (const auto& uye : uyeler) leaveIf(uye, nullptr, "Bulunduğunuz oda silindi.");

  // Announced only now, so that the lists sent out show the members already gone.
  kilit.lock();
  broadcastLocked();
  yoneticilereGonderLocked();
  kilit.unlock();
  logYaz("Yönetim: '%s' odası silindi", oda->Name.c_str());
  kayitHatasiniBildir(c, kayit);
}

void Server::cikar(Client& c, const msg& m) {
  // The shared pointer keeps the client alive after the lock is released. The name is copied under
  // mu because join changes it under mu. The inner block ends the lock before leaveIf takes it
  // again.
  std::shared_ptr<Client> hedef;
  std::string ad;
  {
    std::lock_guard kilit(mu);
    const auto bulunan =
        std::find_if(clients.begin(), clients.end(), [&](const auto& k) { return k->id == m.ID; });
    if (bulunan != clients.end()) {
      hedef = *bulunan;
      ad = hedef->name;
    }
  }
  if (!hedef) return c.send(hataMesaji("Kişi bulunamadı."));
  logYaz("Yönetim: %s odadan çıkarıldı", ad.c_str());
  leaveIf(hedef, nullptr, "Sunucu yöneticisi sizi odadan çıkardı.");
}

void Server::sunucuAdi(Client& c, const msg& m) {
  std::string ad = temizMetin(m.Name, kSunucuAdiSiniri);
  if (ad.empty()) return c.send(hataMesaji("Sunucu adı boş olamaz."));
  std::unique_lock kilit(mu);
  // Copied here because ad is moved into the message further down.
  name = ad;
  const auto kayit = kaydetLocked();
  msg yeniAd;
  yeniAd.Type = "sunucu";
  yeniAd.Server = std::move(ad);
  const std::string cerceve = mesajKodla(yeniAd);
  for (const auto& k : clients) k->sendFrame(cerceve);
  yoneticilereGonderLocked();
  kilit.unlock();
  kayitHatasiniBildir(c, kayit);
}

void Server::otomatik(Client& c, const msg& m) {
  if (const auto ayarlandi = otomatikBaslatmaAyarla(m.On); !ayarlandi) {
    c.send(hataMesaji("Ayarlanamadı: " + ayarlandi.hata().mesaj));
  }
  // Sent after a failure as well: yonetimLocked asks otomatikBaslatmaAcik for the setting, so
  // administrators see what is in force and not what m.On requested.
  std::lock_guard kilit(mu);
  yoneticilereGonderLocked();
}

}  // namespace talvik
