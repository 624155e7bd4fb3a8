#pragma once
#include <string>

namespace talvik {

// A session identifier: 6 bytes from the kernel's cryptographic source as 12 lowercase hex digits.
std::string newID();

}  // namespace talvik
