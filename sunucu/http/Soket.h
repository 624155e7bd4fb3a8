#pragma once
// Owned socket descriptors and the two sockets of the server's one port.
#include "Sonuc.h"

namespace talvik {

class Soket {
 public:
  Soket() = default;
  explicit Soket(int fd) : fd_(fd) {}
  Soket(Soket&& o) noexcept : fd_(o.birak()) {}
  Soket& operator=(Soket&& o) noexcept;
  Soket(const Soket&) = delete;
  Soket& operator=(const Soket&) = delete;
  ~Soket();

  int fd() const { return fd_; }
  int birak() {  // hands the descriptor over to a new owner
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// TCP on every local address, IPv6 and IPv4 (IPv4 alone where IPv6 is missing), listening.
Sonuc<Soket> tcpDinle(int port);
// UDP on every local IPv4 address.
Sonuc<Soket> udpAc(int port);

}  // namespace talvik
