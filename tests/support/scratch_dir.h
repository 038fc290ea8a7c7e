// A fresh empty directory for the files of one test or fuzz target.
#pragma once

#include <filesystem>
#include <string>

namespace korvane::testing {

// Made under the system's temporary directory, and removed with everything
// in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace korvane::testing
