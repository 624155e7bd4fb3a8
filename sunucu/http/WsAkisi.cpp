/*
 * Hands the calls on a connection to the shared transport object behind it, which keeps Beast out
 * of the code that uses the handle.
 */
#include "http/WsAkisi.h"

namespace talvik {

WsBaglanti::WsBaglanti(std::shared_ptr<Ic> ic) : ic_(std::move(ic)) {}

const UzakAdres& WsBaglanti::uzakAdres() const { return ic_->uzakAdres; }
const std::optional<std::string>& WsBaglanti::origin() const { return ic_->origin; }
void WsBaglanti::kimlikAta(const std::string& id) { ic_->kimlikAta(id); }
// Moved into a shared buffer, so both overloads feed the same queue; false keeps a newer list from
// replacing this frame.
void WsBaglanti::gonder(std::string cerceve) {
  ic_->gonder(std::make_shared<const std::string>(std::move(cerceve)), false);
}
void WsBaglanti::gonder(Cerceve cerceve) { ic_->gonder(std::move(cerceve), false); }
void WsBaglanti::listeGonder(Cerceve liste) { ic_->gonder(std::move(liste), true); }
asio::awaitable<Sonuc<std::string>> WsBaglanti::oku(std::function<bool()> izinVer) {
  return ic_->oku(std::move(izinVer));
}
void WsBaglanti::canliTutBaslat() { ic_->canliTutBaslat(); }
void WsBaglanti::kapat(std::uint16_t kod) { ic_->kapat(kod); }

}  // namespace talvik
