#pragma once

#include <windows.h>

namespace pelorin::win {

// A function of a loaded library by name, as the pointer type `Fn`; null when the library has
// none of that name (an older Windows, or Wine).
template <typename Fn>
Fn LibraryFunction(HMODULE module, const char* name) {
    if (!module) return nullptr;
    // Through void (*)(void), the one function type GCC lets any other convert from silently.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace pelorin::win
