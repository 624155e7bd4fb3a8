// Linux: a netlink socket in the IPv4 address group, waited on through Asio.
#include "platform/AdresDegisimi.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <cerrno>

#include "platform/Sistem.h"

namespace talvik {
namespace {

// What the pending wait holds, so that it may outlive the watcher.
struct NetlinkAkisi {
  boost::asio::posix::stream_descriptor akis;
  std::function<void()> degisti;

  // Reads the waiting messages: their content does not matter, only that they came. ENOBUFS
  // (messages lost to a full buffer) is a change too. Bounded: what is left wakes the next wait.
  void bosalt() {
    std::array<char, 8192> tampon;
    for (int i = 0; i < 64; ++i) {
      const auto n = ::recv(akis.native_handle(), tampon.data(), tampon.size(), MSG_DONTWAIT);
      if (n <= 0 && !(n < 0 && errno == ENOBUFS)) return;
    }
  }
};

void bekle(const std::shared_ptr<NetlinkAkisi>& a) {
  a->akis.async_wait(boost::asio::posix::descriptor_base::wait_read, [a](const boost::system::error_code& e) {
    if (e) return;  // closed
    a->bosalt();
    a->degisti();
    bekle(a);
  });
}

class NetlinkIzleyici final : public AdresDegisimi {
 public:
  explicit NetlinkIzleyici(std::shared_ptr<NetlinkAkisi> a) : a_(std::move(a)) { bekle(a_); }
  // The descriptor belongs to the executor's threads: it is closed there, which ends the wait.
  ~NetlinkIzleyici() override {
    boost::asio::post(a_->akis.get_executor(), [a = a_] {
      boost::system::error_code yoksay;
      a->akis.close(yoksay);
    });
  }

 private:
  std::shared_ptr<NetlinkAkisi> a_;
};

}  // namespace

Sonuc<std::unique_ptr<AdresDegisimi>> adresDegisimiIzle(boost::asio::any_io_executor ex, std::function<void()> degisti) {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return hata("adres değişikliği bildirimi açılamadı: " + sistemHataMetni(errno));
  sockaddr_nl adres{};
  adres.nl_family = AF_NETLINK;
  adres.nl_groups = RTMGRP_IPV4_IFADDR;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&adres), sizeof adres) != 0) {
    const int kod = errno;
    ::close(fd);
    return hata("adres değişikliği bildirimi açılamadı: " + sistemHataMetni(kod));
  }
  auto a = std::make_shared<NetlinkAkisi>(NetlinkAkisi{boost::asio::posix::stream_descriptor(ex, fd), std::move(degisti)});
  return std::unique_ptr<AdresDegisimi>(std::make_unique<NetlinkIzleyici>(std::move(a)));
}

}  // namespace talvik
