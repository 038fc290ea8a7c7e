// The command line and the order of a run.
#pragma once

namespace korvane {

// Writes the usage text on the standard error stream.
void printUsage();

// Runs one conversion from a command line (argv[0] is the command name) and
// returns the exit status: 0, or -1 after the first failure. With
// `referenceRenderer` the pictures are drawn one segment per frame from
// samples held in memory, the slow definition the fast path is checked
// against.
int runCommand(int argc, char* argv[], bool referenceRenderer = false);

}  // namespace korvane
