/*
 * Creates rooms with no members or tracks, and forms track identifiers by prefix: session "7f"
 * gives "a-7f".
 */
#include "cekirdek/Room.h"

namespace talvik {

std::string izKimligi(const std::string& oturumId) { return "a-" + oturumId; }

std::shared_ptr<Room> yeniOda(std::string id, std::string ad, std::string sifre) {
  auto oda = std::make_shared<Room>();
  oda->ID = std::move(id);
  oda->Name = std::move(ad);
  oda->Password = std::move(sifre);
  return oda;
}

}  // namespace talvik
