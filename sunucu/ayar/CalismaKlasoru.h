#pragma once

namespace talvik {

// Makes the program's own folder the working folder, unless the program runs from the project's
// build tree (developers and tests choose the working folder themselves there). Failures are ignored.
void calismaKlasorunuAyarla();

}  // namespace talvik
