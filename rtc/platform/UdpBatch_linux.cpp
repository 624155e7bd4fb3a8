// Linux: recvmmsg and sendmmsg, one system call for a whole batch.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "rtc/platform/SocketAddress.h"
#include "rtc/platform/UdpBatch.h"

namespace rtc {

// The message headers hold pointers into the other members, so the vectors must keep their size
// and the State its place after construction.
struct UdpBatch::State {
  std::vector<std::array<std::uint8_t, kBufferSize>> buffers = std::vector<std::array<std::uint8_t, kBufferSize>>(kReceive);
  std::array<mmsghdr, kReceive> messages{};
  std::array<iovec, kReceive> iovecs{};
  std::array<sockaddr_storage, kReceive> addresses{};

  std::size_t pending = 0;
  std::vector<std::array<std::uint8_t, kBufferSize>> sendBuffers = std::vector<std::array<std::uint8_t, kBufferSize>>(kSend);
  std::array<mmsghdr, kSend> sendMessages{};
  std::array<iovec, kSend> sendIovecs{};
  std::array<sockaddr_in, kSend> sendAddresses{};
};

// Wires each header to its buffer and address slot once; later calls only fill in lengths and
// contents.
UdpBatch::UdpBatch() : state_(std::make_unique<State>()) {
  State& s = *state_;
  for (std::size_t i = 0; i < kReceive; ++i) {
    s.iovecs[i] = iovec{s.buffers[i].data(), s.buffers[i].size()};
    s.messages[i].msg_hdr.msg_iov = &s.iovecs[i];
    s.messages[i].msg_hdr.msg_iovlen = 1;
    s.messages[i].msg_hdr.msg_name = &s.addresses[i];
  }
  for (std::size_t i = 0; i < kSend; ++i) {
    s.sendMessages[i].msg_hdr.msg_iov = &s.sendIovecs[i];
    s.sendMessages[i].msg_hdr.msg_iovlen = 1;
    s.sendMessages[i].msg_hdr.msg_name = &s.sendAddresses[i];
    // Send addresses are always IPv4, so this length never changes, unlike on the receiving side.
    s.sendMessages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
  }
}

UdpBatch::~UdpBatch() = default;

// Checks family and type before the port is trusted as a UDP port; a failing query counts as "not
// such a socket".
std::optional<std::uint16_t> UdpBatch::prepare(NativeSocket fd) {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  int type = 0;
  socklen_t typeLen = sizeof type;
  if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET ||
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) != 0 || type != SOCK_DGRAM)
    return std::nullopt;
  return ntohs(local.sin_port);
}

// The leading :: is needed, as a plain close would name this member function.
void UdpBatch::close(NativeSocket fd) { ::close(fd); }

std::size_t UdpBatch::receive(NativeSocket fd) {
  State& s = *state_;
  // The kernel overwrites each length with the size of the sender's address, so the full room has
  // to be offered again before every batch.
  for (auto& m : s.messages) m.msg_hdr.msg_namelen = sizeof(sockaddr_storage);
  // MSG_DONTWAIT makes an empty socket return -1 at once, which becomes 0 datagrams.
  const int n = ::recvmmsg(fd, s.messages.data(), kReceive, MSG_DONTWAIT, nullptr);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Valid for i below the count that receive returned, and only until the next receive reuses the
// buffers.
std::span<std::uint8_t> UdpBatch::datagram(std::size_t i) { return {state_->buffers[i].data(), state_->messages[i].msg_len}; }

std::optional<Endpoint> UdpBatch::sender(std::size_t i) const {
  const auto& name = state_->addresses[i];
  if (name.ss_family != AF_INET) return std::nullopt;
  const auto& a = reinterpret_cast<const sockaddr_in&>(name);
  return fromSocketAddress(a);
}

bool UdpBatch::queue(std::span<const std::uint8_t> data, const Endpoint& to) {
  State& s = *state_;
  std::memcpy(s.sendBuffers[s.pending].data(), data.data(), data.size());
  s.sendIovecs[s.pending] = iovec{s.sendBuffers[s.pending].data(), data.size()};
  s.sendAddresses[s.pending] = toSocketAddress(to);
  // The 64th datagram returns true. The caller must flush before queueing another, because pending
  // is then one past the last slot.
  return ++s.pending == kSend;
}

void UdpBatch::flush(NativeSocket fd) {
  State& s = *state_;
  std::size_t sent = 0;
  while (sent < s.pending) {
    // May send fewer than asked, and reports an error only when the first one fails. With 5
    // pending, if 2 go out and the third is refused, sent moves from 2 to 3 and the last two still
    // go.
    const int n = ::sendmmsg(fd, s.sendMessages.data() + sent, static_cast<unsigned>(s.pending - sent), MSG_DONTWAIT);
    if (n > 0) sent += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else ++sent;  // as with sendto: the datagram the kernel refused is dropped, the rest still go
  }
  s.pending = 0;
}

// Bypasses the queue, so this datagram overtakes any that are still waiting for flush.
void UdpBatch::sendNow(NativeSocket fd, std::span<const std::uint8_t> data, const Endpoint& to) {
  const sockaddr_in a = toSocketAddress(to);
  ::sendto(fd, data.data(), data.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&a), sizeof a);
}

}  // namespace rtc
