/*
 * Creates a directory under a name no other holds and deletes it when the object ends.
 */
#include "support/scratch_dir.h"

#include <atomic>
#include <random>
#include <system_error>

namespace korvane::testing {

ScratchDir::ScratchDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("korvane-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
        // False means that the name exists already, so another is tried.
        if (std::filesystem::create_directory(path_)) break;
    }
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // A test may have taken away the owner's rights, without which remove_all cannot empty the
    // directory.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvane::testing
