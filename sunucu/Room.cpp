/*
 * Builds a shared room from its id, name and password, without members yet.
 */
#include "Room.h"

namespace talvik {

std::shared_ptr<Room> yeniOda(std::string id, std::string ad, std::string sifre) {
  auto oda = std::make_shared<Room>();
  oda->ID = std::move(id);
  oda->Name = std::move(ad);
  oda->Password = std::move(sifre);
  return oda;
}

}  // namespace talvik
