#pragma once
// Combining marks: characters drawn on the character before them (accents, vowel signs).

namespace talvik {

bool birlesenIsaretMi(char32_t c);

}  // namespace talvik
