#pragma once
// Small system services in one form per operating system (Sistem_linux.cpp, Sistem_windows.cpp).
#include <ctime>
#include <string>

namespace talvik {

// The local calendar time of t.
std::tm yerelZaman(std::time_t t);
// The system's own text for an error code (errno on Linux; GetLastError or WSAGetLastError on
// Windows, in the system's language where it has one). On Windows the Windows helper library
// (windows/HataMetni.h) defines it, for the desktop client too.
std::string sistemHataMetni(int kod);
// Gives the heap's free pages back to the system. The allocator keeps them otherwise, and after
// a busy evening the server would hold its peak memory for good.
void bosBellegiIadeEt();

}  // namespace talvik
