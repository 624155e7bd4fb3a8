#include "Log.h"

int main() {
  talvik::logYaz("Talvik");
  return 0;
}
