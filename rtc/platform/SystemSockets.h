#pragma once
// The system's socket headers: the one place in the stack that picks them by system. The
// per-system files include their system's own headers directly.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif
