#include "file_io/file_io.h"

#include <string>
#include <type_traits>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace korvane {
namespace {

// Every position goes through these types whole: a narrower one would cut a
// position past 2 GiB to 32 bits without an error. On a 32-bit POSIX system
// off_t is 64 bits only with large-file support, which the build switches on.
#ifdef _WIN32
static_assert(sizeof(decltype(_ftelli64(nullptr))) == 8, "64-bit file positions");
#else
static_assert(std::is_signed_v<off_t> && sizeof(off_t) == 8,
              "64-bit file positions: build with _FILE_OFFSET_BITS=64 (CMakeLists.txt sets it)");
#endif

int seekRaw(std::FILE* stream, std::int64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(stream, offset, whence);
#else
    return fseeko(stream, static_cast<off_t>(offset), whence);
#endif
}

// How a name is handed to the system. Names are UTF-8 inside the program;
// Windows opens them by their UTF-16 form, so that a name opens whatever the
// system's code page; elsewhere the bytes are the name.
#ifdef _WIN32
using SystemName = std::wstring;

SystemName systemName(const char* name) {
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (units <= 0) return {};  // not UTF-8: opens nothing
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(), units);
    wide.resize(wide.size() - 1);  // the terminating zero
    return wide;
}

std::FILE* openNamed(const char* name, const char* mode) {
    const SystemName wide = systemName(name);
    if (wide.empty()) return std::fopen(name, mode);
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(wide.c_str(), wideMode.c_str());
}
#else
std::FILE* openNamed(const char* name, const char* mode) { return std::fopen(name, mode); }
#endif

bool isFolder(std::FILE* stream) {
#ifdef _WIN32
    struct _stati64 status {};
    return _fstati64(_fileno(stream), &status) == 0 && (status.st_mode & _S_IFDIR) != 0;
#else
    struct stat status {};
    return fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

// What a picture's name holds before it is replaced.
enum class Existing {
    kNothing,     // no file of that name
    kReplaceable, // a plain file, the name its only link, that can be written
    kInPlace,     // a link, a folder, a device: written (or refused) as named
    kKept,        // a plain file that can be written but not replaced: written in place, never created
    kUnwritable,  // a plain file that cannot be written
};

#ifdef _WIN32
Existing existingAt(const char* name) {
    const SystemName wide = systemName(name);
    if (wide.empty()) return Existing::kInPlace;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? Existing::kNothing : Existing::kInPlace;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return Existing::kInPlace;
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Existing::kUnwritable;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool linked = GetFileInformationByHandle(handle, &information) != 0 && information.nNumberOfLinks > 1;
    CloseHandle(handle);
    return linked ? Existing::kInPlace : Existing::kReplaceable;
}

// A new file, created only if no file of that name exists; null otherwise.
std::FILE* createNew(const std::string& name) {
    const SystemName wide = systemName(name.c_str());
    if (wide.empty()) return nullptr;
    const int fd = _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) _close(fd);
    return stream;
}

// The existing file of that name, emptied, without creating one; null when
// there is none or it cannot be written.
std::FILE* openExisting(const char* name) {
    const SystemName wide = systemName(name);
    if (wide.empty()) return nullptr;
    const int fd = _wopen(wide.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY);
    if (fd < 0) return nullptr;
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) _close(fd);
    return stream;
}

bool moveOver(const std::string& from, const std::string& to) {
    return MoveFileExW(systemName(from.c_str()).c_str(), systemName(to.c_str()).c_str(), MOVEFILE_REPLACE_EXISTING) !=
           0;
}

void removeFile(const std::string& name) { _wremove(systemName(name.c_str()).c_str()); }

unsigned long processNumber() { return static_cast<unsigned long>(_getpid()); }
#else
// The folder that holds `name`.
std::string folderOf(const char* name) {
    const std::string path = name;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the system refuses to move another file over `name`, a file whose
// status is `file`: in a sticky folder (such as /tmp) only the file's owner,
// the folder's owner or root may remove or replace a file.
bool renameRefused(const char* name, const struct stat& file) {
    const uid_t self = geteuid();
    if (self == 0 || file.st_uid == self) return false;
    struct stat folder {};
    return stat(folderOf(name).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != self;
}

Existing existingAt(const char* name) {
    struct stat status {};
    if (lstat(name, &status) != 0) return errno == ENOENT ? Existing::kNothing : Existing::kInPlace;
    if (!S_ISREG(status.st_mode) || status.st_nlink > 1) return Existing::kInPlace;
    // Opened for writing without emptying it: only to learn that it can be.
    const int fd = open(name, O_WRONLY);
    if (fd < 0) return Existing::kUnwritable;
    close(fd);
    return renameRefused(name, status) ? Existing::kKept : Existing::kReplaceable;
}

std::FILE* createNew(const std::string& name) {
    // The mode fopen gives a file it creates.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) close(fd);
    return stream;
}

// Not O_CREAT: in a sticky folder that everyone may write, Linux refuses a
// creating open of another user's file, even one that exists
// (fs.protected_regular), where it lets the file be opened as it is.
std::FILE* openExisting(const char* name) {
    const int fd = open(name, O_WRONLY | O_TRUNC);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, "wb");
    if (stream == nullptr) close(fd);
    return stream;
}

bool moveOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

void removeFile(const std::string& name) { std::remove(name.c_str()); }

unsigned long processNumber() { return static_cast<unsigned long>(getpid()); }
#endif

// A new file beside `name`, under a name that says whose it is, should a
// killed run leave it behind. A file of that name left by an earlier run is
// not touched: the next number is tried.
bool openBeside(Replacement* replacement) {
    const std::string stem = replacement->name + ".korvane-" + std::to_string(processNumber());
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string candidate = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        replacement->file.reset(createNew(candidate));
        if (replacement->file != nullptr) {
            replacement->newName = std::move(candidate);
            return true;
        }
    }
    return false;
}

}  // namespace

OwnedFile openForReading(const char* name) {
    OwnedFile file(openNamed(name, "rb"));
    if (file != nullptr && isFolder(file.get())) file.reset();
    return file;
}

OwnedFile openForWriting(const char* name) { return OwnedFile(openNamed(name, "wb")); }

int seekTo(std::FILE* stream, std::int64_t position) {
    if (position < 0) return -1;
    return seekRaw(stream, position, SEEK_SET) == 0 ? 0 : -1;
}

std::int64_t tellPosition(std::FILE* stream) {
#ifdef _WIN32
    return _ftelli64(stream);
#else
    return static_cast<std::int64_t>(ftello(stream));
#endif
}

std::int64_t measureSize(std::FILE* stream) {
    const std::int64_t here = tellPosition(stream);
    if (here < 0) return -1;
    if (seekRaw(stream, 0, SEEK_END) != 0) return -1;
    const std::int64_t size = tellPosition(stream);
    if (seekTo(stream, here) != 0) return -1;
    return size;
}

int openReplacement(const char* name, Replacement* replacement) {
    *replacement = Replacement{};
    replacement->name = name;
    // The name is looked at first, so that a name that cannot be written is
    // refused before any file is made.
    const Existing existing = existingAt(name);
    if (existing == Existing::kUnwritable) return -1;
    if (existing == Existing::kKept) {
        replacement->file.reset(openExisting(name));
        return replacement->file != nullptr ? 0 : -1;
    }
    if (existing != Existing::kInPlace && openBeside(replacement)) return 0;
    replacement->file = openForWriting(name);
    return replacement->file != nullptr ? 0 : -1;
}

int finishReplacement(Replacement* replacement, bool whole) {
    const bool closed = std::fclose(replacement->file.release()) == 0;
    if (replacement->newName.empty()) return whole && closed ? 0 : -1;
    if (whole && closed && moveOver(replacement->newName, replacement->name)) return 0;
    removeFile(replacement->newName);
    return -1;
}

}  // namespace korvane
