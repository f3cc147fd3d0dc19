#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace pelorin::refserver {

// A private folder of the server (the data folder, the outbox), opened once and held by its
// descriptor. Every file in it is reached relative to that descriptor without following
// symbolic links, so that nothing planted or renamed along the path later can redirect a read
// or a write. A folder is accepted only when it is not itself a link, belongs to the user
// running the server and cannot be written by group or others: otherwise its owner, or anyone
// who may write into it, could swap in a store or plant links of their own.
class DataFolder {
public:
    // Opens `path`, first creating it (and missing parents) with mode 0700 when missing and
    // `create` is set. nullopt with a readable reason when it is missing or refused.
    static std::optional<DataFolder> Open(const std::filesystem::path& path, bool create,
                                          std::string& error);
    // True when `path` names anything at all (a link included), without following it.
    static bool PathExists(const std::filesystem::path& path);

    // The folder `name` inside this one, created 0700 when missing, checked as above.
    std::optional<DataFolder> SubFolder(std::string_view name, std::string& error) const;

    int Fd() const { return fd.Get(); }
    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path PathOf(std::string_view name) const { return path / name; }

    // True when the folder holds an entry `name` of any kind (links are not followed).
    bool Has(std::string_view name) const;

    // A file of the folder for reading, or for appending (created 0600 when missing). Refused
    // when it is a link or not a regular file, belongs to someone else, or has other names
    // (a hard link would let a write land in a file elsewhere).
    UniqueFd OpenForReading(std::string_view name, std::string& error) const;
    UniqueFd OpenForAppending(std::string_view name, std::string& error) const;

    // Removes a leftover `name` before it is created again: only a regular file of ours is
    // removed; anything else in the way is refused with a reason. True when the name is free.
    bool RemoveStaleFile(std::string_view name, std::string& error) const;

private:
    DataFolder(std::filesystem::path folderPath, UniqueFd folderFd);
    UniqueFd OpenFile(std::string_view name, int flags, std::string& error) const;

    std::filesystem::path path;
    UniqueFd fd;
};

}  // namespace pelorin::refserver
