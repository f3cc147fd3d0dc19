/*
 * Entry point: runs the console application and returns its exit code.
 */
#include "console/console_app_win32.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    pelorin::ConsoleApp app;
    return app.Run();
}
