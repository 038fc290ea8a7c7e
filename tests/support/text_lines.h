// Documents as lines, for the tests that read the repository's documents.
#pragma once

#include <string>
#include <vector>

namespace korvane::testing {

// Every line of a document, empty ones included, without its line end (a
// line feed, or a carriage return and a line feed as a Windows checkout may
// have it); the last line need not end in a line feed.
inline std::vector<std::string> everyLine(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace korvane::testing
