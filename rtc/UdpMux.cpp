#include "rtc/UdpMux.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "rtc/Clock.h"
#include "rtc/MediaTransport.h"
#include "rtc/ice/IceLiteAgent.h"
#include "rtc/stun/StunMessage.h"

namespace rtc {

Result<std::shared_ptr<UdpMux>> UdpMux::create(int fd) {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  int type = 0;
  socklen_t typeLen = sizeof type;
  if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET ||
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) != 0 || type != SOCK_DGRAM)
    return makeError(ErrorCode::InvalidArgument, "bağlı bir IPv4 UDP soketi verilmedi");
  try {
    return std::make_shared<UdpMux>(fd);
  } catch (const std::exception& e) {
    return makeError(ErrorCode::Internal, std::string("UDP çoklayıcısı başlatılamadı: ") + e.what());
  }
}

UdpMux::UdpMux(int fd) : fd_(fd), buffers_(kBatch), sendBuffers_(kSendBatch) {
  sockaddr_in local{};
  socklen_t len = sizeof local;
  getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &len);
  port_ = ntohs(local.sin_port);
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event socketEvent{EPOLLIN, {.fd = fd_}};
  epoll_event wakeEvent{EPOLLIN, {.fd = wake_}};
  if (epoll_ < 0 || wake_ < 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, fd_, &socketEvent) != 0 ||
      epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wakeEvent) != 0) {
    const int e = errno;
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
    ::close(fd_);
    throw std::system_error(e, std::generic_category(), "epoll");
  }
  for (std::size_t i = 0; i < kBatch; ++i) {
    iovecs_[i] = iovec{buffers_[i].data(), buffers_[i].size()};
    messages_[i].msg_hdr.msg_iov = &iovecs_[i];
    messages_[i].msg_hdr.msg_iovlen = 1;
    messages_[i].msg_hdr.msg_name = &addresses_[i];
  }
  for (std::size_t i = 0; i < kSendBatch; ++i) {
    sendMessages_[i].msg_hdr.msg_iov = &sendIovecs_[i];
    sendMessages_[i].msg_hdr.msg_iovlen = 1;
    sendMessages_[i].msg_hdr.msg_name = &sendAddresses_[i];
    sendMessages_[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
  }
  std::promise<void> started;
  mediaThread_ = std::thread([this, &started] {
    mediaThreadId_ = std::this_thread::get_id();
    started.set_value();
    run();
  });
  started.get_future().wait();
}

UdpMux::~UdpMux() {
  stopping_ = true;
  wake();
  if (mediaThread_.joinable()) {
    if (inMediaThread()) mediaThread_.detach();
    else mediaThread_.join();
  }
  callbacks_.join();
  ::close(wake_);
  ::close(epoll_);
  ::close(fd_);
}

void UdpMux::run() {
  std::array<epoll_event, 2> events{};
  while (!stopping_) {
    const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), waitMillis(steadyMicros()));
    for (int i = 0; i < n; ++i) {
      if (events[static_cast<std::size_t>(i)].data.fd == wake_) runPosted();
      else receiveBatch();
    }
    tickIfDue(steadyMicros());
  }
}

// Until the next tick is due, plus a slack in which a packet's wake-up may take the tick along.
int UdpMux::waitMillis(std::int64_t nowUs) const {
  if (nextTickUs_ == 0) return -1;
  const std::int64_t us = nextTickUs_ + kTickSlackUs - nowUs;
  return us <= 0 ? 0 : static_cast<int>((us + 999) / 1000);
}

void UdpMux::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
}

void UdpMux::runPosted() {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto n = ::read(wake_, &count, sizeof count);
  io_.restart();
  io_.poll();
}

void UdpMux::addTransport(MediaTransport* t, const std::string& ufrag) {
  byUfrag_[ufrag] = t;
  transports_.push_back(t);
  if (nextTickUs_ == 0) nextTickUs_ = steadyMicros() + kTickUs;
}

void UdpMux::removeTransport(MediaTransport* t) {
  std::erase_if(byUfrag_, [t](const auto& e) { return e.second == t; });
  std::erase_if(byEndpoint_, [t](const auto& e) { return e.second == t; });
  std::erase(transports_, t);
  if (transports_.empty()) nextTickUs_ = 0;
}

void UdpMux::bindEndpoint(const Endpoint& from, MediaTransport* t) { byEndpoint_[from.key()] = t; }

void UdpMux::sendDatagram(std::span<const std::uint8_t> data, const Endpoint& to) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(to.ip);
  a.sin_port = htons(to.port);
  if (batchDepth_ == 0 || data.size() > kBufferSize) {
    flushSends();  // keeps the order of what one receiver gets
    // Best effort like UDP itself: a full send buffer drops the datagram.
    ::sendto(fd_, data.data(), data.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a),
             sizeof a);
    return;
  }
  std::memcpy(sendBuffers_[pending_].data(), data.data(), data.size());
  sendIovecs_[pending_] = iovec{sendBuffers_[pending_].data(), data.size()};
  sendAddresses_[pending_] = a;
  if (++pending_ == kSendBatch) flushSends();
}

void UdpMux::flushSends() {
  std::size_t sent = 0;
  while (sent < pending_) {
    const int n = ::sendmmsg(fd_, sendMessages_.data() + sent,
                             static_cast<unsigned>(pending_ - sent), MSG_DONTWAIT);
    if (n > 0) sent += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR) continue;
    else ++sent;  // as with sendto: the datagram the kernel refused is dropped, the rest still go
  }
  pending_ = 0;
}

void UdpMux::receiveBatch() {
  for (;;) {
    for (std::size_t i = 0; i < kBatch; ++i) messages_[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
    const int n = ::recvmmsg(fd_, messages_.data(), kBatch, MSG_DONTWAIT, nullptr);
    if (n <= 0) return;
    SendBatch batch(*this);
    for (int i = 0; i < n; ++i) {
      const auto& name = addresses_[static_cast<std::size_t>(i)];
      if (name.ss_family != AF_INET) continue;
      const auto& a = reinterpret_cast<const sockaddr_in&>(name);
      dispatch({buffers_[static_cast<std::size_t>(i)].data(), messages_[static_cast<std::size_t>(i)].msg_len},
               Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)});
    }
    if (static_cast<std::size_t>(n) < kBatch) return;
  }
}

void UdpMux::dispatch(std::span<std::uint8_t> data, const Endpoint& from) {
  const std::int64_t now = steadyMicros();
  if (stun::looksLikeStun(data)) {
    auto msg = stun::StunMessage::parse(data);
    if (!msg || msg->type() != stun::kBindingRequest) return;
    auto it = byUfrag_.find(IceLiteAgent::targetUfrag(msg->username()));
    if (it == byUfrag_.end()) return;
    if (it->second->handleStun(*msg, from, now)) bindEndpoint(from, it->second);
    return;
  }
  auto it = byEndpoint_.find(from.key());
  if (it == byEndpoint_.end()) return;
  it->second->handleDatagram(data, from, now);
}

void UdpMux::tickIfDue(std::int64_t nowUs) {
  if (nextTickUs_ == 0 || nowUs < nextTickUs_) return;
  nextTickUs_ = nowUs + kTickUs;
  // What the connections send now (reports, feedback, retransmissions) leaves in one batch.
  SendBatch batch(*this);
  // A tick may close a transport (its state handler runs later, on the callback queue), but
  // never removes one from this list, so iterating by index is safe.
  for (std::size_t i = 0; i < transports_.size(); ++i) transports_[i]->onTick(nowUs);
}

}  // namespace rtc
