// Windows builds of this Qt client hear the key only in the page; the Win32 client has the hook.
#include "platform/TusDinleyici.h"

namespace talvik::istemci {

struct TusDinleyici::Ic {};

TusDinleyici::TusDinleyici(QObject* ust) : QObject(ust) {}
TusDinleyici::~TusDinleyici() = default;

QString TusDinleyici::izle(const QString&) { return {}; }

}  // namespace talvik::istemci
