/*
 * Turns each three bytes into four characters; one or two bytes left at the end become two or
 * three characters, with no padding.
 */
#include "acme/Base64Url.h"

namespace talvik {

std::string base64Url(std::string_view veri) {
  static constexpr char kAlfabe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string cikti;
  cikti.reserve((veri.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Without the cast, bytes from 0x80 up could be negative and spoil the shifted sum.
  const auto b = [&veri](std::size_t k) { return static_cast<unsigned char>(veri[k]); };
  for (; i + 2 < veri.size(); i += 3) {
    const unsigned n = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    for (int s : {18, 12, 6, 0}) cikti += kAlfabe[(n >> s) & 63];
  }
  if (const std::size_t kalan = veri.size() - i; kalan > 0) {
    const unsigned n = b(i) << 16 | (kalan == 2 ? b(i + 1) << 8 : 0);
    cikti += kAlfabe[(n >> 18) & 63];
    cikti += kAlfabe[(n >> 12) & 63];
    if (kalan == 2) cikti += kAlfabe[(n >> 6) & 63];
  }
  return cikti;
}

}  // namespace talvik
