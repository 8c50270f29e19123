// The exported entry of the shared library `app`: the host hands over its arguments
// and the library runs the player until the window closes.
#include "app_main.h"

extern "C" __attribute__((visibility("default"))) int zedazRunApp(int argc, char** argv)
{
    return zedaz::runApp(argc, argv);
}
