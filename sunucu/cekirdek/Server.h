#pragma once
// The signalling core's face: one running service of rooms and sessions. Its state and the lock
// that guards it are inside; the collaborators below each see only what they need of it.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <optional>
#include <string>

#include "acme/GuvenilirSertifika.h"
#include "ag/Ag.h"
#include "ag/AgOlaylari.h"
#include "ayar/Ayar.h"
#include "cekirdek/BekleyenKatilma.h"
#include "cekirdek/BellekIadesi.h"
#include "cekirdek/CekirdekKilidi.h"
#include "cekirdek/SifreDenemeleri.h"
#include "cekirdek/Client.h"
#include "cekirdek/Medya.h"
#include "cekirdek/Odalar.h"
#include "cekirdek/Oturumlar.h"
#include "cekirdek/Uyelik.h"
#include "cekirdek/Yonetim.h"
#include "http/HttpSunucu.h"
#include "http/WsBaglanti.h"
#include "mesaj/Mesaj.h"
#include "rtc/Engine.h"
#include "rtc/UdpMux.h"
#include "temel/Hata.h"

namespace talvik {

class Server final : public AgOlaylari {
 public:
  struct Parcalar {
    Ayar ayar;
    std::string ayarYolu;  // empty: saves write nothing
    std::shared_ptr<rtc::UdpMux> udpMux;
    std::shared_ptr<rtc::Engine> motor;
    std::shared_ptr<Ag> ag;
    std::string sertifikaParmakIzi;  // of the HTTPS certificate
    std::shared_ptr<GuvenilirSertifika> guvenilir;  // nullptr: not offered
    std::chrono::seconds baglanmaSuresi;  // Uyelik's
  };
  explicit Server(Parcalar p);

  // The life of one WebSocket session, from greeting to clean-up.
  boost::asio::awaitable<void> handleWS(std::shared_ptr<WsBaglanti> ws);
  // The server's name as it is now.
  std::string ad() const;
  // Something the administrator view shows changed outside a session (the trusted certificate).
  void yonetimDegisti();

  // The network monitor's reports.
  Sonuc<void> disAdresDegisti(const std::string& disIP) override;
  void agDurumu(const AgDurum& durum) override;

 private:
  // A join whose password turn has come (it was not given up meanwhile).
  void siraylaKatil(const std::shared_ptr<Client>& c, SifreDenemeleri::Sira& sira, const msg& m,
                    std::chrono::steady_clock::time_point okundu, const boost::asio::any_io_executor& yurutucu);
  // `okundu`: when the message was read.
  void mesajiIsle(const std::shared_ptr<Client>& c, const msg& m, std::chrono::steady_clock::time_point okundu);
  void sessizAyarla(Client& c, bool sessiz);

  mutable CekirdekKilidi mu_;  // guards the rooms, the sessions and their memberships
  // Delayed renegotiations and memory returns, off the control threads.
  boost::asio::thread_pool arkaPlan_{1};
  const int port_;  // its pages' origins carry it
  const std::shared_ptr<Ag> ag_;
  BellekIadesi bellek_;
  Odalar odalar_;
  Oturumlar oturumlar_;
  Medya medya_;
  Uyelik uyelik_;
  Yonetim yonetim_;
};

struct Kurulum {
  std::shared_ptr<Server> server;
  std::shared_ptr<const Yonlendirici> yonlendirici;
};

// Builds the server from the loaded settings: rooms, the UDP socket of the port, the WebRTC
// engine, and the routes. Runs before any other thread exists. `baglanmaSuresi`: see Uyelik.
Sonuc<Kurulum> kur(const Ayar& ayar, std::string ayarYolu, std::shared_ptr<Ag> ag, std::string sertifikaParmakIzi,
                   std::shared_ptr<GuvenilirSertifika> guvenilir, std::chrono::seconds baglanmaSuresi);

}  // namespace talvik
