// The lines of a resource's text, one at a time, numbered for error messages.
#pragma once
#include <cstddef>
#include <string>

namespace pf {

class TextLines {
public:
    TextLines(const char* text, size_t length) : text_(text), length_(text ? length : 0) {}

    // The next line without its end ("\n" or "\r\n"); false after the last.
    bool next(std::string& line) {
        if (pos_ >= length_) return false;
        size_t end = pos_;
        while (end < length_ && text_[end] != '\n') ++end;
        line.assign(text_ + pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos_ = end + 1;
        ++number_;
        return true;
    }
    // "line N: why", N the line last read (0 before the first).
    std::string where(const std::string& why) const { return "line " + std::to_string(number_) + ": " + why; }

private:
    const char* text_;
    size_t length_;
    size_t pos_ = 0;
    int number_ = 0;
};

}  // namespace pf
