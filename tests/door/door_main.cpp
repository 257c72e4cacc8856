// The door's tests start by saying which program runs, on what: the test output names the
// binary, the system (wine and its version, or Windows) and the ANSI code page.
#include "gtest/gtest.h"

#include "tests/door/door_support.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wchar_t name[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
    const std::string wine = missionfix::doortest::wineVersion();
    std::printf("running %s (%d-bit) on %s, ANSI code page %u\n",
                missionfix::doortest::narrow(std::wstring_view(name, n)).c_str(),
                static_cast<int>(sizeof(void*) * 8),
                wine.empty() ? "Windows" : ("wine " + wine).c_str(), GetACP());
    std::fflush(stdout);
    return RUN_ALL_TESTS();
}
