// The program the user starts: it only hands its arguments to the application library.
#include "app_entry.h"

int main(int argc, char** argv)
{
    return zedazRunApp(argc, argv);
}
