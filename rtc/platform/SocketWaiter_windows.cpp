// Windows: the socket's read readiness as an event (WSAEventSelect), and a second event for
// wake-ups, waited for together.
#include <winsock2.h>
#include <windows.h>

#include <system_error>

#include "rtc/platform/SocketWaiter.h"

namespace rtc {

struct SocketWaiter::State {
  SOCKET socket = INVALID_SOCKET;
  WSAEVENT readable = WSA_INVALID_EVENT;
  HANDLE wake = nullptr;

  ~State() {
    if (readable != WSA_INVALID_EVENT) {
      WSAEventSelect(socket, nullptr, 0);
      WSACloseEvent(readable);
    }
    if (wake) CloseHandle(wake);
  }
};

SocketWaiter::SocketWaiter(NativeSocket s) : state_(std::make_unique<State>()) {
  State& st = *state_;
  st.socket = s;
  st.readable = WSACreateEvent();
  st.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // resets itself when a wait sees it
  // WSAEventSelect also makes the socket non-blocking.
  if (st.readable == WSA_INVALID_EVENT || !st.wake || WSAEventSelect(s, st.readable, FD_READ) != 0)
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "WSAEventSelect");
}

SocketWaiter::~SocketWaiter() = default;

SocketWaiter::Woken SocketWaiter::wait(int timeoutMillis) {
  State& st = *state_;
  const HANDLE handles[2] = {st.readable, st.wake};
  const DWORD r = WaitForMultipleObjects(2, handles, FALSE, timeoutMillis < 0 ? INFINITE : static_cast<DWORD>(timeoutMillis));
  Woken woken;
  if (r == WAIT_TIMEOUT || r == WAIT_FAILED) return woken;
  // Resets the socket's event; the system sets it again while datagrams are left unread.
  WSANETWORKEVENTS events{};
  WSAEnumNetworkEvents(st.socket, st.readable, &events);
  woken.readable = true;
  woken.posted = r == WAIT_OBJECT_0 + 1 || WaitForSingleObject(st.wake, 0) == WAIT_OBJECT_0;
  return woken;
}

void SocketWaiter::wake() { SetEvent(state_->wake); }

}  // namespace rtc
