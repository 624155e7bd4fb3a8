#pragma once
// Datagrams of the shared UDP socket in batches: many per system call where the system has such
// calls, a loop of single ones where it has not. One implementation file per operating system.
#include <boost/asio/ip/udp.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "rtc/base/Endpoint.h"

namespace rtc {

// The system's own socket handle: int on Linux, SOCKET on Windows.
using NativeSocket = boost::asio::detail::socket_type;

class UdpBatch {
 public:
  static constexpr std::size_t kReceive = 16;
  static constexpr std::size_t kSend = 64;
  static constexpr std::size_t kBufferSize = 2048;

  UdpBatch();
  ~UdpBatch();
  UdpBatch(const UdpBatch&) = delete;
  UdpBatch& operator=(const UdpBatch&) = delete;

  // The local port of a bound IPv4 UDP socket, none for anything else. Also readies the socket
  // for the mux (see the system's file).
  static std::optional<std::uint16_t> prepare(NativeSocket s);
  static void close(NativeSocket s);

  // Reads up to kReceive waiting datagrams without blocking; returns how many slots are filled.
  std::size_t receive(NativeSocket s);
  std::span<std::uint8_t> datagram(std::size_t i);
  // None for a sender that is not IPv4.
  std::optional<Endpoint> sender(std::size_t i) const;

  // Queues a copy of at most kBufferSize bytes; true when the queue is full and must be flushed.
  bool queue(std::span<const std::uint8_t> data, const Endpoint& to);
  // Sends the queue in order. Best effort like UDP itself: a refused datagram is dropped.
  void flush(NativeSocket s);
  static void sendNow(NativeSocket s, std::span<const std::uint8_t> data, const Endpoint& to);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rtc
