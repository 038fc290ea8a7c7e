#include "support/run_command.h"

#include <cstdlib>
#include <stdexcept>

#include "support/wave_builder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace korvane::testing {
namespace {

// Built by appending: GCC 12 warns falsely about `"literal" + string`.
std::string quoted(const std::string& s) {
    std::string q(1, '"');
    q += s;
    q += '"';
    return q;
}

int exitStatusOf(int raw) {
#ifdef _WIN32
    return raw & 0xFF;
#else
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + raw;
#endif
}

// A path as UTF-8, the form the command lines here are written in.
std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}


std::string commandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += quoted(w);
    }
    return line;
}

std::string commandLine(const std::string& binary, const std::vector<std::string>& args) {
    std::vector<std::string> words{binary};
    words.insert(words.end(), args.begin(), args.end());
    return commandLine(words);
}

// Runs a shell line in `dir`; the capture files lie beside it, not in it.
int runShell(const std::filesystem::path& dir, const std::string& line) {
#ifdef _WIN32
    // cmd.exe strips the outer quotes of a line that starts with one.
    std::string full(1, '"');
    full += "cd /d ";
    full += quoted(utf8Of(dir));
    full += " && ";
    full += line;
    full += '"';
    // The line is UTF-8, as names are inside korvane; cmd.exe is given it in
    // UTF-16, so that names outside the system's code page arrive whole.
    const int units = MultiByteToWideChar(CP_UTF8, 0, full.data(), static_cast<int>(full.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, full.data(), static_cast<int>(full.size()), wide.data(), units);
    return exitStatusOf(_wsystem(wide.c_str()));
#else
    std::string full = "cd ";
    full += quoted(utf8Of(dir));
    full += " && ";
    full += line;
    return exitStatusOf(std::system(full.c_str()));
#endif
}

std::filesystem::path captureFile(const std::filesystem::path& dir, const std::string& stream) {
    return dir.parent_path() / (dir.filename().string() + stream);
}

std::string takeCapture(const std::filesystem::path& path) {
    std::string text = readText(path);
    std::filesystem::remove(path);
    return text;
}

}  // namespace

std::vector<std::string> emulatorWords() {
    // KORVANE_EMULATOR holds the words separated by single spaces
    // (tests/CMakeLists.txt refuses a word that holds one).
    const std::string all = KORVANE_EMULATOR;
    std::vector<std::string> words;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find(' ', at);
        if (end == std::string::npos) end = all.size();
        words.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::string builtCommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> words = emulatorWords();
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    return commandLine(words);
}

RunResult runLine(const std::filesystem::path& dir, const std::string& line) {
    const auto out = captureFile(dir, ".stdout");
    const auto err = captureFile(dir, ".stderr");
    RunResult result;
    result.status = runShell(dir, line + " >" + quoted(utf8Of(out)) + " 2>" + quoted(utf8Of(err)));
    result.out = takeCapture(out);
    result.err = takeCapture(err);
    return result;
}

RunResult runIn(const std::filesystem::path& dir, const std::string& binary, const std::vector<std::string>& args) {
    return runLine(dir, commandLine(binary, args));
}

RunResult runBuilt(const std::filesystem::path& dir, const std::string& program, const std::vector<std::string>& args) {
    return runLine(dir, builtCommandLine(program, args));
}

std::string runKorvaneJoined(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    const auto both = captureFile(dir, ".both");
    runShell(dir, builtCommandLine(KORVANE_BINARY, args) + " >" + quoted(utf8Of(both)) + " 2>&1");
    return takeCapture(both);
}

RunResult runKorvane(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    return runBuilt(dir, KORVANE_BINARY, args);
}

#ifndef _WIN32
PipedInput::PipedInput(const std::vector<std::uint8_t>& bytes) {
#ifdef __EMSCRIPTEN__
    // A program of the host writes into the FIFO: it waits until the reader
    // opens it, writes and ends; it is stopped after a minute if no reader
    // ever comes. Its streams are not this program's, which ctest waits on.
    const std::filesystem::path data = dir_ / "data";
    const std::filesystem::path fifo = dir_ / "fifo";
    writeFile(data, bytes);
    const std::string line = "mkfifo " + quoted(fifo.string()) + " && (timeout 60 cat " + quoted(data.string()) +
                             " >" + quoted(fifo.string()) + " </dev/null 2>/dev/null &)";
    if (std::system(line.c_str()) != 0) throw std::runtime_error("no FIFO: " + line);
    name_ = fifo.string();
#else
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("no pipe");
    const ssize_t written = ::write(ends[1], bytes.data(), bytes.size());
    close(ends[1]);
    if (written != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("the pipe took only part");
    readEnd_ = ends[0];
    name_ = "/dev/fd/" + std::to_string(readEnd_);
#endif
}

PipedInput::~PipedInput() {
    if (readEnd_ >= 0) close(readEnd_);
}
#endif

}  // namespace korvane::testing
