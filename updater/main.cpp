// Start-up of tavloru: one pass over the settings store, then the end. It reads no command line
// and shows nothing, so it does not pause before ending either; the exit code is always 0.
#include "updater/RegUpdateMain.h"

int main()
{
    UpdateRegistryKeys();
    return 0;
}
