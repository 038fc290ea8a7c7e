// Running a piece of korvane in the test's own process with both standard
// streams captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korvane::testing {

struct Captured {
    int status = 0;  // what the piece returned
    std::string out;
    std::string err;
};

// Calls `run`, which returns a status, and takes what it wrote on the
// standard output and the standard error stream.
template <typename Run>
Captured captureStreams(Run&& run) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Captured captured;
    captured.status = run();
    std::fflush(stdout);
    captured.out = ::testing::internal::GetCapturedStdout();
    captured.err = ::testing::internal::GetCapturedStderr();
    return captured;
}

}  // namespace korvane::testing
