#pragma once
// The server's command line.
#include <ostream>
#include <string>
#include <variant>

namespace talvik {

struct Secenekler {
  std::string ayar = "oda.json";
  bool portKapat = false;
  bool arkaplan = false;
  bool konsol = false;
  bool upnpKapali = false;
  bool surum = false;
};

// -x or --x; -x=v or -x v for text; booleans alone, =true or =false. Parsing stops at the first
// argument that is not an option, or after "--". On a bad option the usage text goes to `cikti`
// and the int is the exit status: 2, or 0 for -h / -help.
std::variant<Secenekler, int> secenekleriOku(int argc, char** argv, std::ostream& cikti);

}  // namespace talvik
