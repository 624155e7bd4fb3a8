#include "rtc/UdpMux.h"

#include <boost/asio/post.hpp>

#include <algorithm>

#include "rtc/MediaTransport.h"
#include "rtc/base/Clock.h"
#include "rtc/ice/IceLiteAgent.h"
#include "rtc/stun/StunMessage.h"

namespace rtc {

Result<std::shared_ptr<UdpMux>> UdpMux::create(NativeSocket s) {
  const auto port = UdpBatch::prepare(s);
  if (!port) return makeError(ErrorCode::InvalidArgument, "bağlı bir IPv4 UDP soketi verilmedi");
  try {
    return std::make_shared<UdpMux>(s, *port);
  } catch (const std::exception& e) {
    UdpBatch::close(s);
    return makeError(ErrorCode::Internal, std::string("UDP çoklayıcısı başlatılamadı: ") + e.what());
  }
}

UdpMux::UdpMux(NativeSocket s, std::uint16_t port) : socket_(s), waiter_(s), port_(port) {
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
  waiter_.wake();
  if (mediaThread_.joinable()) {
    if (inMediaThread()) mediaThread_.detach();
    else mediaThread_.join();
  }
  callbacks_.join();
  UdpBatch::close(socket_);
}

void UdpMux::run() {
  while (!stopping_) {
    const auto woken = waiter_.wait(waitMillis(steadyMicros()));
    if (woken.posted) runPosted();
    if (woken.readable) receiveBatch();
    tickIfDue(steadyMicros());
  }
}

// Until the next tick is due, plus a slack in which a packet's wake-up may take the tick along.
int UdpMux::waitMillis(std::int64_t nowUs) const {
  if (nextTickUs_ == 0) return -1;
  const std::int64_t us = nextTickUs_ + kTickSlackUs - nowUs;
  return us <= 0 ? 0 : static_cast<int>((us + 999) / 1000);
}

void UdpMux::post(std::function<void()> f) {
  boost::asio::post(io_, std::move(f));
  waiter_.wake();
}

void UdpMux::runPosted() {
  io_.restart();
  io_.poll();
}

void UdpMux::addTransport(MediaTransport* t, const std::string& ufrag) {
  RTC_MEDIA_THREAD(*this);
  byUfrag_[ufrag] = t;
  transports_.push_back(t);
  if (nextTickUs_ == 0) nextTickUs_ = steadyMicros() + kTickUs;
}

void UdpMux::removeTransport(MediaTransport* t) {
  RTC_MEDIA_THREAD(*this);
  std::erase_if(byUfrag_, [t](const auto& e) { return e.second == t; });
  std::erase_if(byEndpoint_, [t](const auto& e) { return e.second == t; });
  endpointsOf_.erase(t);
  std::erase(transports_, t);
  if (transports_.empty()) nextTickUs_ = 0;
}

void UdpMux::bindEndpoint(const Endpoint& from, MediaTransport* t) {
  RTC_MEDIA_THREAD(*this);
  byEndpoint_[from.key()] = t;
  auto& bound = endpointsOf_[t];
  std::erase(bound, from.key());
  bound.push_back(from.key());
  if (bound.size() <= kEndpointsPerTransport) return;
  const auto& selected = t->selectedAddress();
  const auto old = std::find_if(bound.begin(), bound.end(),
                                [&](std::uint64_t k) { return !selected || k != selected->key(); });
  // The address may have been bound to a newer connection since.
  if (const auto it = byEndpoint_.find(*old); it != byEndpoint_.end() && it->second == t) byEndpoint_.erase(it);
  bound.erase(old);
}

void UdpMux::sendDatagram(std::span<const std::uint8_t> data, const Endpoint& to) {
  if (batchDepth_ == 0 || data.size() > UdpBatch::kBufferSize) {
    flushSends();  // keeps the order of what one receiver gets
    // Best effort like UDP itself: a full send buffer drops the datagram.
    UdpBatch::sendNow(socket_, data, to);
    return;
  }
  if (batch_.queue(data, to)) flushSends();
}

void UdpMux::flushSends() { batch_.flush(socket_); }

void UdpMux::receiveBatch() {
  for (;;) {
    const std::size_t n = batch_.receive(socket_);
    if (n == 0) return;
    SendBatch batch(*this);
    for (std::size_t i = 0; i < n; ++i) {
      if (const auto from = batch_.sender(i)) dispatch(batch_.datagram(i), *from);
    }
    if (n < UdpBatch::kReceive) return;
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
