#pragma once
// Random values in the forms the stack needs, from the tree's one random source.
#include <cstdint>
#include <string>

namespace rtc {

std::uint32_t randomU32();
std::uint64_t randomU64();
// Letters and digits, as ICE credentials and CNAMEs want them.
std::string randomToken(std::size_t length);

}  // namespace rtc
