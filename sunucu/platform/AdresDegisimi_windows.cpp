// Windows: the IP Helper's unicast address notifications for IPv4.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <boost/asio/post.hpp>

#include "platform/AdresDegisimi.h"
#include "platform/Sistem.h"

namespace talvik {
namespace {

class IpYardimciIzleyici final : public AdresDegisimi {
 public:
  IpYardimciIzleyici(boost::asio::any_io_executor ex, std::function<void()> degisti)
      : ex_(std::move(ex)), degisti_(std::move(degisti)) {}
  // Returns after any notice in progress has ended, so none reaches a watcher that is gone.
  ~IpYardimciIzleyici() override {
    if (tutamak_ != nullptr) CancelMibChangeNotify2(tutamak_);
  }

  DWORD kaydol() { return NotifyUnicastIpAddressChange(AF_INET, &bildirim, this, FALSE, &tutamak_); }

 private:
  // Runs on a system thread: the call goes on to the executor.
  static VOID NETIOAPI_API_ bildirim(PVOID baglam, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE) {
    auto* self = static_cast<IpYardimciIzleyici*>(baglam);
    boost::asio::post(self->ex_, self->degisti_);
  }

  boost::asio::any_io_executor ex_;
  std::function<void()> degisti_;
  HANDLE tutamak_ = nullptr;
};

}  // namespace

Sonuc<std::unique_ptr<AdresDegisimi>> adresDegisimiIzle(boost::asio::any_io_executor ex, std::function<void()> degisti) {
  auto izleyici = std::make_unique<IpYardimciIzleyici>(std::move(ex), std::move(degisti));
  if (const DWORD kod = izleyici->kaydol(); kod != NO_ERROR)
    return hata("adres değişikliği bildirimi açılamadı: " + sistemHataMetni(static_cast<int>(kod)));
  return std::unique_ptr<AdresDegisimi>(std::move(izleyici));
}

}  // namespace talvik
