// korvane drawn by its reference renderer: the whole "data" body in memory
// and one line segment per frame. Same arguments, texts and pictures as
// korvane; used as the baseline that the fast renderer must match and beat.
#include "main/cli.h"

int main(int argc, char* argv[]) { return korvane::runCommand(argc, argv, true); }
