// What the picture decoders say while a log is attached to the archive
// reader: their messages are kept here, by picture, in place of a box each,
// so that a whole load can report its broken pictures once, together.
#pragma once
#include <string>
#include <vector>

class DRPictureLog {
public:
    struct Failure {
        std::string name;
        std::string reason;
    };

    // A decode of the named picture begins; its messages are noted until it ends.
    void begin(const char* name);
    void note(const char* message);
    // A failed decode is recorded once per name, with the reason given, else
    // its last message (the one that ended it). A picture that decoded keeps
    // its warnings to itself: it is drawn as it is.
    void end(bool decoded, const std::string& reason = std::string());
    // Whether that picture already failed: it is not decoded again.
    bool failed(const char* name) const;
    const std::vector<Failure>& failures() const { return failures_; }
    void clear();

private:
    std::string current_;
    std::string lastMessage_;
    std::vector<Failure> failures_;
};
