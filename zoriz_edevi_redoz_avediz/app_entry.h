#pragma once
// The one entry of the shared library `app`, for the host that starts it: it hands over its
// arguments and the library runs the player until the window closes.

#include "zedaz_app_export.h"

extern "C" ZEDAZ_APP_EXPORT int zedazRunApp(int argc, char** argv);
