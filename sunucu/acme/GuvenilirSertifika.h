#pragma once
// The trusted certificate's life in the background: once switched on and the host's public IPv4
// address is known, order one (http-01 on external port 80, or tls-alpn-01 on 443 where 80 cannot
// be had), put it in place, renew it at two thirds of its lifetime, order anew when the address
// changes, and back off after failures.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "acme/AcmeDosyalari.h"
#include "acme/AcmeHata.h"
#include "acme/IpSiparisi.h"
#include "acme/Sinamalar.h"
#include "acme/SertifikaZinciri.h"
#include "ag/Ag.h"
#include "ayar/Ayar.h"

namespace talvik {

// What the admin card shows.
struct GuvenilirDurum {
  bool acik = false;
  std::string adres;  // the address of the certificate in place; empty: none
  std::chrono::system_clock::time_point bitis;
  std::string neden;  // why there is none, or why the last renewal failed
  std::chrono::system_clock::time_point sonrakiDeneme;  // epoch: none planned

  bool operator==(const GuvenilirDurum&) const = default;
};

class GuvenilirSertifika {
 public:
  struct Eylemler {
    // Puts the certificate in place for new TLS connections / takes it away.
    std::function<bool(const SertifikaZinciri&)> koy;
    std::function<void()> kaldir;
  };

  // `ayarYolu`: the settings file, beside which the keys and the certificate are kept.
  GuvenilirSertifika(GuvenilirSertifikaAyar ayar, const std::string& ayarYolu, std::shared_ptr<Ag> ag, Eylemler eylemler);
  ~GuvenilirSertifika();
  GuvenilirSertifika(const GuvenilirSertifika&) = delete;
  GuvenilirSertifika& operator=(const GuvenilirSertifika&) = delete;

  // `degisti` is called, from the background thread, whenever the status changes.
  void baslat(std::function<void()> degisti);
  void acKapa(bool acik);
  GuvenilirDurum durum() const;
  std::optional<std::string> sinama(std::string_view token) const { return sinamalar_.bul(token); }
  std::optional<SinamaSertifikasi> alpnSinamasi(std::string_view sunucuAdi) const { return sinamalar_.alpnBul(sunucuAdi); }

 private:
  using Saat = std::chrono::system_clock;
  void calis();
  // One step; returns when the next one is due.
  Saat::time_point adim();
  // The challenge the authority can reach: a port forwarded by hand, else one the router maps.
  std::optional<SinamaTuru> sinamaTuruSec();
  AcmeSonuc<SertifikaZinciri> siparisVer(const std::string& ip, SinamaTuru tur);
  void basarisiz(const std::string& neden);
  bool haftalikSinirda(const std::string& ip);
  void durumYaz(std::function<void(GuvenilirDurum&)> degistir);

  GuvenilirSertifikaAyar ayar_;
  const AcmeDosyalari dosyalar_;
  const std::shared_ptr<Ag> ag_;
  const Eylemler eylemler_;
  Sinamalar sinamalar_;
  std::function<void()> degisti_;

  mutable std::mutex mu_;
  std::condition_variable uyandir_;
  bool dur_ = false;
  GuvenilirDurum durum_;
  std::thread is_;

  // Only the background thread touches these.
  std::optional<SertifikaZinciri> mevcut_;
  bool yerinde_ = false;
  int basarisizlik_ = 0;
  VerilenSertifikalar verilenler_;  // kept beside the settings
};

}  // namespace talvik
