// Windows: no batch calls, so a loop of recvfrom and sendto over the non-blocking socket.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include <array>
#include <cstring>
#include <vector>

#include "rtc/platform/SocketAddress.h"
#include "rtc/platform/UdpBatch.h"

namespace rtc {

// Plain lengths and endpoints are enough here, as each datagram gets its own system call. Slot i
// of each receive array describes the same datagram, and likewise for the send arrays.
struct UdpBatch::State {
  std::vector<std::array<std::uint8_t, kBufferSize>> buffers = std::vector<std::array<std::uint8_t, kBufferSize>>(kReceive);
  std::array<std::size_t, kReceive> lengths{};
  std::array<std::optional<Endpoint>, kReceive> senders{};

  // Number of filled send slots, and the index of the next free one.
  std::size_t pending = 0;
  std::vector<std::array<std::uint8_t, kBufferSize>> sendBuffers = std::vector<std::array<std::uint8_t, kBufferSize>>(kSend);
  std::array<std::size_t, kSend> sendLengths{};
  std::array<Endpoint, kSend> receivers{};
};

UdpBatch::UdpBatch() : state_(std::make_unique<State>()) {}
UdpBatch::~UdpBatch() = default;

std::optional<std::uint16_t> UdpBatch::prepare(NativeSocket s) {
  sockaddr_in local{};
  int len = sizeof local;
  int type = 0;
  int typeLen = sizeof type;
  if (s == INVALID_SOCKET || getsockname(s, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
      local.sin_family != AF_INET ||
      getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &typeLen) != 0 || type != SOCK_DGRAM)
    return std::nullopt;
  // Otherwise an ICMP "port unreachable" from one peer fails the next receive with WSAECONNRESET.
  BOOL off = FALSE;
  // WSAIoctl requires somewhere to put the byte count when the call is not overlapped, even if
  // nobody reads it.
  DWORD unused = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &off, sizeof off, nullptr, 0, &unused, nullptr, nullptr);
  return ntohs(local.sin_port);
}

void UdpBatch::close(NativeSocket s) { ::closesocket(s); }

// Ends when 16 slots are full or the socket has nothing more. The socket must already be
// non-blocking, which SocketWaiter sees to; otherwise the call after the last datagram would
// block.
std::size_t UdpBatch::receive(NativeSocket s) {
  State& st = *state_;
  std::size_t n = 0;
  while (n < kReceive) {
    sockaddr_storage from{};
    int fromLen = sizeof from;
    const int got = ::recvfrom(s, reinterpret_cast<char*>(st.buffers[n].data()), static_cast<int>(kBufferSize), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (got < 0) {
      // An unreachable peer reported by the system is no reason to stop reading the others.
      const int error = WSAGetLastError();
      // WSAEMSGSIZE means a datagram longer than 2048 bytes. It is dropped: n does not advance, so
      // the next one overwrites its slot.
      if (error == WSAECONNRESET || error == WSAEMSGSIZE) continue;
      break;
    }
    // A length of 0 is a valid empty datagram and takes a slot like any other.
    st.lengths[n] = static_cast<std::size_t>(got);
    // Clears the sender left by an earlier batch, so that one that is not IPv4 does not inherit
    // it.
    st.senders[n] = std::nullopt;
    if (from.ss_family == AF_INET) {
      const auto& a = reinterpret_cast<const sockaddr_in&>(from);
      st.senders[n] = fromSocketAddress(a);
    }
    ++n;
  }
  return n;
}

// Valid for i below the count from the last receive; the next receive overwrites the bytes.
std::span<std::uint8_t> UdpBatch::datagram(std::size_t i) { return {state_->buffers[i].data(), state_->lengths[i]}; }

std::optional<Endpoint> UdpBatch::sender(std::size_t i) const { return state_->senders[i]; }

bool UdpBatch::queue(std::span<const std::uint8_t> data, const Endpoint& to) {
  State& st = *state_;
  std::memcpy(st.sendBuffers[st.pending].data(), data.data(), data.size());
  st.sendLengths[st.pending] = data.size();
  st.receivers[st.pending] = to;
  // True on the 64th datagram: the send slots are then used up, and flush has to run before the
  // next queue call.
  return ++st.pending == kSend;
}

void UdpBatch::flush(NativeSocket s) {
  State& st = *state_;
  // The result of each send is ignored, so one refused datagram does not hold up those behind it.
  for (std::size_t i = 0; i < st.pending; ++i) sendNow(s, {st.sendBuffers[i].data(), st.sendLengths[i]}, st.receivers[i]);
  st.pending = 0;
}

// Also the sending step of flush. Called directly, it goes out ahead of anything still queued.
void UdpBatch::sendNow(NativeSocket s, std::span<const std::uint8_t> data, const Endpoint& to) {
  const sockaddr_in a = toSocketAddress(to);
  ::sendto(s, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0,
           reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

}  // namespace rtc
