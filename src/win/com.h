#pragma once

#include <objbase.h>
#include <ole2.h>

namespace pelorin::win {

// Releases a COM interface when the owner goes.
template <typename Interface>
class ComPointer {
public:
    ComPointer() = default;
    ~ComPointer() {
        if (pointer) pointer->Release();
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    Interface* operator->() const { return pointer; }
    Interface** Out() { return &pointer; }

private:
    Interface* pointer = nullptr;
};

// CoInitialize for the length of one call; its result is not checked, as any caller that
// already initialised the library simply gets S_FALSE and balances it here.
class ComScope {
public:
    ComScope() { ::CoInitialize(nullptr); }
    ~ComScope() { ::CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

// OLE for as long as the program's run lasts.
class OleScope {
public:
    OleScope() : started(SUCCEEDED(::OleInitialize(nullptr))) {}
    ~OleScope() {
        if (started) ::OleUninitialize();
    }
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;
    bool Started() const { return started; }

private:
    bool started;
};

}  // namespace pelorin::win
