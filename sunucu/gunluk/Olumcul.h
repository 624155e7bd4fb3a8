#pragma once
// The end of the program on an error it cannot go on after.

namespace talvik {

// Logs the message, shows it in the error window and ends the process with status 1.
[[noreturn]] void olumcul(const char* bicim, ...) __attribute__((format(TALVIK_PRINTF, 1, 2)));

}  // namespace talvik
