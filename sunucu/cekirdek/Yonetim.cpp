/*
 * Carries out what an administrator session asks, chosen by the message's Op, and builds the view
 * sent back. Changes to the rooms, the server's name and the certificate setting follow one path:
 * memory is changed under the lock, the settings are copied out, the file is written with the lock
 * released, and the lock is taken again to announce. Removing a person and switching automatic
 * start write no settings file here. Refusals go to the asking session alone.
 */
#include "cekirdek/Yonetim.h"

#include "gunluk/Log.h"
#include "metin/Bicim.h"
#include "metin/Metin.h"
#include "metin/OdaKimligi.h"
#include "platform/Platform.h"
#include "temel/Surum.h"

namespace talvik {
namespace {

constexpr size_t kOdaAdiSiniri = 30;
constexpr size_t kSifreSiniri = 32;
constexpr size_t kSunucuAdiSiniri = 40;

// A failed save is reported after the change has been announced: memory keeps the change.
void kayitHatasiniBildir(Client& c, const Sonuc<void>& kayit) {
  if (!kayit) c.send(hataMesaji(kayit.hata().mesaj));
}

// Refusals are sent without the lock: a session's write never waits under it.
void reddet(std::unique_lock<CekirdekKilidi>& kilit, Client& c, std::string metin) {
  // The lock stays released on return, so a caller must leave at once and touch no guarded state.
  kilit.unlock();
  c.send(hataMesaji(std::move(metin)));
}

}  // namespace

msg Yonetim::gorunumLocked() const {
  yonetimView v;
  v.SunucuAdi = odalar_.adLocked();
  v.MaxOda = kOdaSiniri;
  v.OdaSayisi = static_cast<int>(odalar_.acikLocked().size());
  for (const auto& r : odalar_.acikLocked()) {
    // The view carries the passwords themselves, so it may go to administrators alone; a room
    // without one gets no entry.
    if (!r->Password.empty()) v.Sifreler.emplace(r->ID, r->Password);
  }
  v.Otomatik = otomatikBaslatmaAcik();
  v.OtomatikDestegi = true;
  v.Sertifika = sertifikaParmakIzi_;
  if (guvenilir_) {
    const auto g = guvenilir_->durum();
    // Whole seconds since the epoch, the fraction cut: 1500 ms gives 1. A time that was never set
    // gives 0.
    const auto sn = [](std::chrono::system_clock::time_point t) {
      return t == std::chrono::system_clock::time_point{}
                 ? std::int64_t{0}
                 : std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    };
    v.Guvenilir = g.acik;
    v.GuvenilirAdres = g.adres;
    v.GuvenilirBitis = sn(g.bitis);
    v.GuvenilirNeden = g.neden;
    v.GuvenilirSonraki = sn(g.sonrakiDeneme);
  }
  v.Surum = TALVIK_SURUM;
  v.Sistem = sistemAdi();
  msg m;
  m.Type = "yonetim";
  m.Yonetim = std::move(v);
  return m;
}

void Yonetim::yoneticilereGonderLocked() const {
  KILIT_TUTULU(mu_);
  oturumlar_.yoneticilereLocked(gorunumLocked());
}

void Yonetim::duyur(Client& c, const AyarKaydi& kayit) {
  // Written before the lock is taken, so a slow disk holds up nobody who needs it; the result is
  // kept until the lock is free again, as c.send must not run under it.
  const auto yazildi = odalar_.kaydet(kayit);
  {
    std::lock_guard kilit(mu_);
    oturumlar_.broadcastLocked(odalar_).gonder();
    yoneticilereGonderLocked();
  }
  kayitHatasiniBildir(c, yazildi);
}

void Yonetim::yonet(Client& c, const msg& m) {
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
  } else if (m.Op == "guvenilir-sertifika" && guvenilir_) {
    // Reached only when guvenilir_ is set, so the handler uses the pointer unchecked; otherwise
    // the Op is answered as unknown.
    guvenilirSertifika(c, m);
  } else {
    c.send(hataMesaji("Bilinmeyen işlem."));
  }
}

void Yonetim::odaEkle(Client& c, const msg& m) {
  const std::string ad = temizMetin(m.Name, kOdaAdiSiniri);
  if (ad.empty()) return c.send(hataMesaji("Oda adı yazın."));
  std::unique_lock kilit(mu_);
  if (!odalar_.ekleLocked(odaKimligi(ad), ad, kirp(m.Password, kSifreSiniri)))
    return reddet(kilit, c, bicimle("En fazla %d oda açık olabilir.", kOdaSiniri));
  // Copied under the same lock as the change, so that the file can be written without it.
  const auto kayit = odalar_.kayitLocked();
  kilit.unlock();
  // What the administrator did is never left out of the log, whatever floods it.
  logSatiri(bicimle("Yönetim: '%s' odası eklendi", ad.c_str()));
  duyur(c, kayit);
}

void Yonetim::odaDuzenle(Client& c, const msg& m) {
  std::unique_lock kilit(mu_);
  const auto oda = odalar_.bulLocked(m.Room);
  if (!oda) return reddet(kilit, c, "Oda bulunamadı.");
  // An empty name keeps the old one, where odaEkle refuses it. The password needs SifreDegis, so
  // an empty one can mean either "unchanged" or "remove it".
  if (std::string ad = temizMetin(m.Name, kOdaAdiSiniri); !ad.empty()) oda->Name = std::move(ad);
  if (m.SifreDegis) oda->Password = kirp(m.Password, kSifreSiniri);
  const auto kayit = odalar_.kayitLocked();
  kilit.unlock();
  duyur(c, kayit);
}

void Yonetim::odaSil(Client& c, const msg& m) {
  std::unique_lock kilit(mu_);
  const auto oda = odalar_.bulLocked(m.Room);
  if (!oda) return reddet(kilit, c, "Oda bulunamadı.");
  // Counted under the same lock as the removal: of two deletions racing for the last two rooms,
  // the second sees one room and is refused.
  if (odalar_.acikLocked().size() == 1) return reddet(kilit, c, "En az bir oda kalmalı.");
  // The members are copied while the lock guards peers, since they are taken out only after its
  // release.
  std::vector<std::shared_ptr<Client>> uyeler;
  for (const auto& [id, uye] : oda->peers) uyeler.push_back(uye);
  odalar_.silLocked(oda);
  const auto kayit = odalar_.kayitLocked();
  kilit.unlock();

  for (const auto& uye : uyeler) uyelik_.leaveIf(uye, nullptr, "Bulunduğunuz oda silindi.");
  logSatiri(bicimle("Yönetim: '%s' odası silindi", oda->Name.c_str()));
  duyur(c, kayit);
}

void Yonetim::cikar(Client& c, const msg& m) {
  std::shared_ptr<Client> hedef;
  std::string ad;
  {
    std::lock_guard kilit(mu_);
    hedef = oturumlar_.bulLocked(m.ID);
    // The membership is guarded by the lock, so the name is copied here; hedef keeps the session
    // alive afterwards.
    if (hedef) ad = hedef->uyelik.ad();
  }
  if (!hedef) return c.send(hataMesaji("Kişi bulunamadı."));
  logSatiri(bicimle("Yönetim: %s odadan çıkarıldı", ad.c_str()));
  uyelik_.leaveIf(hedef, nullptr, "Sunucu yöneticisi sizi odadan çıkardı.");
}

void Yonetim::sunucuAdi(Client& c, const msg& m) {
  std::string ad = temizMetin(m.Name, kSunucuAdiSiniri);
  if (ad.empty()) return c.send(hataMesaji("Sunucu adı boş olamaz."));
  std::unique_lock kilit(mu_);
  odalar_.adDegistirLocked(ad);
  const auto kayit = odalar_.kayitLocked();
  kilit.unlock();
  // Does not go through duyur: a new name is announced in a "sunucu" message of its own, not with
  // the room list.
  const auto yazildi = odalar_.kaydet(kayit);
  msg yeniAd;
  yeniAd.Type = "sunucu";
  yeniAd.Server = std::move(ad);
  kilit.lock();
  oturumlar_.herkeseLocked(yeniAd);
  yoneticilereGonderLocked();
  kilit.unlock();
  kayitHatasiniBildir(c, yazildi);
}

void Yonetim::otomatik(Client& c, const msg& m) {
  // After a failure the view is still sent; it reads the setting afresh, so the panel shows what
  // really holds.
  if (const auto ayarlandi = otomatikBaslatmaAyarla(m.On); !ayarlandi) {
    c.send(hataMesaji("Ayarlanamadı: " + ayarlandi.hata().mesaj));
  }
  std::lock_guard kilit(mu_);
  yoneticilereGonderLocked();
}

void Yonetim::guvenilirSertifika(Client& c, const msg& m) {
  std::unique_lock kilit(mu_);
  odalar_.guvenilirSertifikaLocked(m.On);
  const auto kayit = odalar_.kayitLocked();
  kilit.unlock();
  const auto yazildi = odalar_.kaydet(kayit);
  // Switched before the view is built, because the view reads its state from guvenilir_. A failed
  // save does not stop the switch.
  guvenilir_->acKapa(m.On);
  logYaz("Yönetim: güvenilir sertifika %s", m.On ? "açıldı" : "kapatıldı");
  kilit.lock();
  yoneticilereGonderLocked();
  kilit.unlock();
  kayitHatasiniBildir(c, yazildi);
}

}  // namespace talvik
