#pragma once
// The media thread's one sleep: until the shared socket has datagrams, another thread wakes it,
// or a timeout passes. One implementation file per operating system.
#include <memory>

#include "rtc/platform/UdpBatch.h"

namespace rtc {

class SocketWaiter {
 public:
  struct Woken {
    bool readable = false;  // the socket may have datagrams: read until it has none
    bool posted = false;    // wake() was called since the last wait
  };

  // Also makes the socket non-blocking. Throws std::system_error when the system refuses.
  explicit SocketWaiter(NativeSocket s);
  ~SocketWaiter();
  SocketWaiter(const SocketWaiter&) = delete;
  SocketWaiter& operator=(const SocketWaiter&) = delete;

  // A negative timeout waits until something happens.
  Woken wait(int timeoutMillis);
  // From any thread.
  void wake();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rtc
