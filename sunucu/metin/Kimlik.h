#pragma once
#include <string>

namespace talvik {

// A session identifier: 6 bytes from the system's cryptographic source as 12 lowercase hex digits.
std::string newID();

}  // namespace talvik
