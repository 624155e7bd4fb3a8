#pragma once
// The key the desktop portal is asked to bind, in the portal's own naming (XKB key names).
#include <QString>

namespace talvik::istemci {

// The preferred trigger for the key named `kod` (KeyboardEvent.code); empty when it has no name
// there, and the desktop then lets the user pick one.
QString portalTetigi(const QString& kod);

}  // namespace talvik::istemci
