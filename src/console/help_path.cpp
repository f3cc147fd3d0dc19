#include "console/help_path.h"

namespace pelorin {

std::string HelpFilePath(std::string_view moduleDirectory) {
    while (!moduleDirectory.empty() && moduleDirectory.back() == '\\') {
        moduleDirectory.remove_suffix(1);
    }
    std::string path(moduleDirectory);
    path += '\\';
    path += kHelpFileName;
    return path;
}

}  // namespace pelorin
