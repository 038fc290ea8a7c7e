// korvane: draws the waveform of a stretch of a WAVE file into BMP pictures.
#include "main/cli.h"

int main(int argc, char* argv[]) { return korvane::runCommand(argc, argv); }
