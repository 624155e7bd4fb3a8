#pragma once
// A UDP socket on loopback with a port the system picks: media for tests that open no server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace talvik {

// The socket, or -1.
inline int loopbackUdp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  return fd;
}

}  // namespace talvik
