// File access with 64-bit positions on every system, files that close
// themselves, and pictures that replace their earlier selves whole or not at
// all.
//
// A WAVE file can be larger than 2 GiB, and on Windows `long` is 32 bits, so
// the positions korvane computes never pass through fseek/ftell. This module
// is the only place that knows how each system spells 64-bit seeking,
// checks what a name stands for, and moves a file over another.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace korvane {

struct CloseFile {
    void operator()(std::FILE* stream) const noexcept { std::fclose(stream); }
};

// A stream that is closed when its owner lets it go (without a look at the
// result: where the result of closing matters, the owner closes it itself).
using OwnedFile = std::unique_ptr<std::FILE, CloseFile>;

// Opens for binary reading. A folder is not a file that can be read: it
// is refused on every system, as Windows refuses it anyway.
OwnedFile openForReading(const char* name);

// Opens for binary writing, creating the file or emptying it.
OwnedFile openForWriting(const char* name);

// Moves to `position` bytes from the start of the file. Returns 0 or -1 (for
// example on a pipe, which cannot seek).
int seekTo(std::FILE* stream, std::int64_t position);

// The current position, or -1 when the stream cannot tell it.
std::int64_t tellPosition(std::FILE* stream);

// The length of the file behind `stream`, measured by seeking to its end and
// back; -1 when the stream cannot seek. The position is left unchanged.
std::int64_t measureSize(std::FILE* stream);

// A file being written in place of whatever its name holds. Usually it is a
// new file beside the name ("NAME.korvane-PID", with the mode a newly
// created file gets), moved over the name once it is whole, so that a write
// that fails (a full disk) leaves the name as it was. Where that cannot be
// done it is the named file itself, emptied and written in place: when the
// name is a symbolic link or one of several hard links to the file (moving
// a new file there would cut the link), when the folder takes no new file
// but the named one can be written, or when the file may be written but not
// replaced: another user's file in a sticky folder such as /tmp (opened
// then without being created, as Linux may refuse a creating open there).
struct Replacement {
    OwnedFile file;
    std::string name;
    std::string newName;  // empty when written in place
};

// Opens `name` for binary writing as a replacement. Returns 0, or -1 when
// the name cannot be written at all (a folder of that name, a file that
// cannot be written, a folder that takes no new file); nothing has been
// written or left behind then.
int openReplacement(const char* name, Replacement* replacement);

// Closes the file. When it is `whole` and closes without error, the new file
// is moved over the name, and 0 is returned. Otherwise -1: the new file is
// removed, so the name keeps what it held (or stays absent); a file written
// in place is left as far as it was written.
int finishReplacement(Replacement* replacement, bool whole);

}  // namespace korvane
