// The command line and the order of a run.
#pragma once

#include "bitmap/channel_images.h"

namespace korvane {

// Writes the usage text on the standard error stream.
void printUsage();

// Runs one conversion from a command line (argv[0] is the command name) and
// returns the exit status: 0, or -1 after the first failure. The pictures
// are drawn by `renderer`; both give the same bytes.
int runCommand(int argc, char* argv[], Renderer renderer = Renderer::kColumns);

}  // namespace korvane
