// The exported entry of the shared library `app`: the host hands over its arguments
// and the library runs the player until the window closes.
#include "app_entry.h"
#include "app_main.h"

int zedazRunApp(int argc, char** argv)
{
    return zedaz::runApp(argc, argv);
}
