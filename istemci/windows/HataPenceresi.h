#pragma once
// The window that says why the client could not start, and the way in that needs nothing
// installed: the invite in the browser.
#include <optional>
#include <string>

namespace talvik::istemci {

// Returns when the user has closed the window. With a link whose browser invite can be formed,
// the window offers to open it, and opens it on "Evet".
void baslatilamadiPenceresi(const std::string& neden, const std::string& cozum, const std::optional<std::string>& link);

}  // namespace talvik::istemci
