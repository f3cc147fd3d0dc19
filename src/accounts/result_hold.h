#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "accounts/locked_file.h"

namespace pelorin {

enum class ResultHold {
    kHeld,
    kInUse,     // another run holds the file
    kChanged,   // another run wrote to it after this one read it: its plan is out of date
    kUnusable,  // problem says why
};

struct HeldResultFile {
    ResultHold hold = ResultHold::kUnusable;
    std::unique_ptr<LockedFile> file;  // only when held
    FileProblem problem;
};

// The run's result file, opened (made when missing) and held by this run alone for as long as
// the file lives, once it is certain to hold what the run was planned from: a run that ended
// between the reading and the holding has sent rows that this plan would send again.
HeldResultFile HoldResultFile(const std::string& path, std::string_view planned);

// Whether another run holds the file at this moment: a second run is refused before it even
// lists the server. Only HoldResultFile makes the run's hold certain.
bool HeldByAnotherRun(const std::string& path);

}  // namespace pelorin
