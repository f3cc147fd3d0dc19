#pragma once

// The packages in dist/ by name (PELORIN_DIST_DIR: the folder scripts/package.sh fills).

#include "support/windows_child.h"
#include "version/version.h"

#include <string>
#include <vector>

namespace pelorin::testing {

// Pelorin-<version>-<arch>, the name every package of one architecture starts with.
inline std::string PackageName(const std::string& arch) {
    return "Pelorin-" PELORIN_VERSION_TEXT "-" + arch;
}

// What every package installs (the ZIP holds them in a folder of its own).
inline const std::vector<std::wstring> kProgramFiles = {
    L"Pelorin.exe", L"Pelorin.chm", L"pelorin-admin.exe", L"pelorin-admin.html", L"README.txt"};

inline std::wstring DistFile(const std::string& name) {
    return BuildMachinePath(std::string(PELORIN_DIST_DIR) + "/" + name);
}

}  // namespace pelorin::testing
