#include "accounts/result_hold.h"

#include "accounts/bulk_files.h"
#include "accounts/bulk_result.h"

namespace pelorin {

HeldResultFile HoldResultFile(const std::string& path, std::string_view planned) {
    HeldResultFile held;
    std::unique_ptr<LockedFile> file = LockedFile::Open(path, held.problem);
    if (!file) {
        held.hold = held.problem.refusal == FileRefusal::kInUse ? ResultHold::kInUse
                                                                : ResultHold::kUnusable;
        return held;
    }
    std::string now;
    std::string reason;
    switch (file->ReadAll(kMaxResultFileBytes, now, reason)) {
        case FileRead::kRead:
            break;
        case FileRead::kTooLarge:
            // Grown past the bound since it was read: by another run.
            held.hold = ResultHold::kChanged;
            return held;
        default:
            held.problem = {FileRefusal::kSystem, reason};
            return held;
    }
    if (now != planned) {
        held.hold = ResultHold::kChanged;
        return held;
    }
    held.hold = ResultHold::kHeld;
    held.file = std::move(file);
    return held;
}

bool HeldByAnotherRun(const std::string& path) {
    // A missing file is held by no one, and is not made here.
    if (!FileExists(path)) return false;
    FileProblem problem;
    return !LockedFile::Open(path, problem) && problem.refusal == FileRefusal::kInUse;
}

}  // namespace pelorin
