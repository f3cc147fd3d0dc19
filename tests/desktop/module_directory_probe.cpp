// Prints GetModuleDirectory() of wherever this program is started from (the shortcut
// tests copy it to a drive root first).
#include "desktop/startup_shortcut_win32.h"

#include <cstdio>

int main() {
    std::fputs(pelorin::GetModuleDirectory().c_str(), stdout);
    return 0;
}
