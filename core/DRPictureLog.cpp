/*
 * Gathers what is said during one picture's decode and turns a failure into a lasting entry: begin
 * names the picture, note keeps the latest message, and end records the outcome and resets both.
 */
#include "core/DRPictureLog.h"

void DRPictureLog::begin(const char* name) {
    current_ = name ? name : "";
    lastMessage_.clear();
}

void DRPictureLog::note(const char* message) {
    if (message) lastMessage_ = message;
}

void DRPictureLog::end(bool decoded, const std::string& reason) {
    // A name that failed before keeps its first reason.
    if (!decoded && !failed(current_.c_str())) {
        std::string why = !reason.empty() ? reason : !lastMessage_.empty() ? lastMessage_ : "it cannot be decoded";
        failures_.push_back({current_, why});
    }
    current_.clear();
    lastMessage_.clear();
}

bool DRPictureLog::failed(const char* name) const {
    if (!name) return false;
    for (const Failure& f : failures_)
        if (f.name == name) return true;
    return false;
}

void DRPictureLog::clear() {
    current_.clear();
    lastMessage_.clear();
    failures_.clear();
}
