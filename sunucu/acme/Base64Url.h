#pragma once
// Base64 with the URL alphabet and no padding, as JOSE writes it.
#include <string>
#include <string_view>

namespace talvik {

std::string base64Url(std::string_view veri);

}  // namespace talvik
