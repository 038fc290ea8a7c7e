// The command line and the order of a run.
#pragma once

#include "render/renderer.h"

namespace korvane {

// Writes the usage text on the standard error stream.
void printUsage();

// Runs one conversion from a command line (argv[0] is the command name) and
// returns the exit status: 0, or -1 after the first failure. The pictures
// are drawn by `renderer`; both give the same bytes.
int runCommand(int argc, char* argv[], Renderer renderer = Renderer::kColumns);

#ifdef _WIN32
// The same from a Windows command line in UTF-16: the arguments are turned
// into UTF-8, the form every name takes inside the program.
int runWideCommand(int argc, wchar_t* argv[], Renderer renderer = Renderer::kColumns);
#endif

}  // namespace korvane
