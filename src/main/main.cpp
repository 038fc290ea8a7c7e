// korvane: draws the waveform of a stretch of a WAVE file into BMP pictures.
#include "main/cli.h"

#ifdef _WIN32
// The command line in UTF-16, as Windows keeps it: an input of any name can
// be opened, whatever the system's code page.
int wmain(int argc, wchar_t* argv[]) { return korvane::runWideCommand(argc, argv); }
#else
int main(int argc, char* argv[]) { return korvane::runCommand(argc, argv); }
#endif
