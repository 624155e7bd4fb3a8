#pragma once
// WebView2.h names the header of the event registration token as Windows SDKs spell it; mingw-w64
// ships it in lower case.
#include <eventtoken.h>
