// korvane-reference: korvane drawn by its reference tracer, with the whole
// "data" body in memory and one line segment per frame. Same arguments,
// texts and pictures as korvane; the baseline that the tests compare whole
// runs against and that the benchmark measures the column renderer by.
#include "main/cli.h"

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return korvane::runWideCommand(argc, argv, korvane::Renderer::kReference); }
#else
int main(int argc, char* argv[]) { return korvane::runCommand(argc, argv, korvane::Renderer::kReference); }
#endif
