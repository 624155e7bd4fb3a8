/*
 * Builds the text of a desktop entry and reads its Exec value back. masaustuExec escapes twice,
 * first for the quoted argument and then for the file's string format, and masaustuGirdisi inserts
 * that result as it is. masaustuExecOku undoes neither layer, so what it returns compares directly
 * with what masaustuExec produced.
 */
#include "masaustugirdisi/MasaustuGirdisi.h"

namespace talvik {

std::string masaustuExec(std::string_view program, std::string_view arguman) {
  // Inside double quotes ", `, $ and \ take a backslash; % is a field code unless doubled.
  std::string tirnakli = "\"";
  for (const char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') tirnakli += '\\';
    if (c == '%') tirnakli += '%';
    tirnakli += c;
  }
  tirnakli += "\" ";
  tirnakli += arguman;
  // The value is then a string of the file format, with its own escapes.
  std::string deger;
  // This pass must come second, as it also doubles the backslashes added above: one backslash in
  // the path becomes two inside the quotes and four in the file.
  for (const char c : tirnakli) {
    switch (c) {
      case '\\': deger += "\\\\"; break;
      case '\n': deger += "\\n"; break;
      case '\t': deger += "\\t"; break;
      case '\r': deger += "\\r"; break;
      default: deger += c;
    }
  }
  return deger;
}

std::string masaustuGirdisi(std::string_view ad, std::string_view exec) {
  std::string s = "[Desktop Entry]\nType=Application\nName=";
  s += ad;
  s += "\nExec=";
  s += exec;
  s += "\nTerminal=false\n";
  return s;
}

std::optional<std::string> masaustuExecOku(std::string_view dosya) {
  bool grupta = false;
  std::optional<std::string> exec;
  while (!dosya.empty()) {
    const std::size_t son = dosya.find('\n');
    std::string_view satir = dosya.substr(0, son);
    // The last line may lack a newline; the rest then becomes empty, which ends the loop.
    dosya = son == std::string_view::npos ? std::string_view() : dosya.substr(son + 1);
    if (satir.ends_with('\r')) satir.remove_suffix(1);
    if (satir.starts_with('[')) {
      // Any other group header switches reading off, so an Exec key there is ignored.
      grupta = satir == "[Desktop Entry]";
      continue;
    }
    const std::size_t esit = satir.find('=');
    if (!grupta || esit == std::string_view::npos) continue;
    std::string_view anahtar = satir.substr(0, esit), deger = satir.substr(esit + 1);
    while (anahtar.ends_with(' ')) anahtar.remove_suffix(1);
    while (deger.starts_with(' ')) deger.remove_prefix(1);
    // If the key is repeated, the last one wins.
    if (anahtar == "Exec") exec = std::string(deger);
  }
  return exec;
}

}  // namespace talvik
