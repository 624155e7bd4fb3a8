// Linux: one epoll_wait on the socket and an eventfd.
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "rtc/platform/SocketWaiter.h"

namespace rtc {

struct SocketWaiter::State {
  int socket = -1;
  int epoll = -1;
  int wake = -1;

  // Closes only the two descriptors made here; the socket stays with its owner. It also runs when
  // the constructor throws, since state_ is complete by then.
  ~State() {
    if (epoll >= 0) ::close(epoll);
    if (wake >= 0) ::close(wake);
  }
};

SocketWaiter::SocketWaiter(NativeSocket s) : state_(std::make_unique<State>()) {
  State& st = *state_;
  st.socket = s;
  fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK);
  st.epoll = epoll_create1(EPOLL_CLOEXEC);
  st.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Level-triggered: a wait returns at once as long as datagrams are left unread.
  epoll_event socketEvent{EPOLLIN, {.fd = s}};
  epoll_event wakeEvent{EPOLLIN, {.fd = st.wake}};
  if (st.epoll < 0 || st.wake < 0 || epoll_ctl(st.epoll, EPOLL_CTL_ADD, s, &socketEvent) != 0 ||
      epoll_ctl(st.epoll, EPOLL_CTL_ADD, st.wake, &wakeEvent) != 0)
    throw std::system_error(errno, std::generic_category(), "epoll");
}

SocketWaiter::~SocketWaiter() = default;

SocketWaiter::Woken SocketWaiter::wait(int timeoutMillis) {
  std::array<epoll_event, 2> events{};
  // Timeout gives 0 and an interrupting signal gives -1; both skip the loop and return with
  // neither flag set.
  const int n = epoll_wait(state_->epoll, events.data(), static_cast<int>(events.size()), timeoutMillis);
  Woken woken;
  for (int i = 0; i < n; ++i) {
    if (events[static_cast<std::size_t>(i)].data.fd != state_->wake) {
      woken.readable = true;
      continue;
    }
    std::uint64_t count = 0;
    // Reading sets the counter back to zero, without which every later wait would return at once.
    // Three wake() calls before a wait give one read and one posted.
    [[maybe_unused]] const auto got = ::read(state_->wake, &count, sizeof count);
    woken.posted = true;
  }
  return woken;
}

void SocketWaiter::wake() {
  // An eventfd takes writes of exactly eight bytes.
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(state_->wake, &one, sizeof one);
}

}  // namespace rtc
