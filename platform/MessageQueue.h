// The message queue of the program's one thread, as both backends keep it:
// messages in the order posted, and the key state the messages taken give.
// The backends fill it their own way (the test, or the window system's events).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/Messages.h"

namespace pf {

class MessageQueue {
public:
    // In order; a backend may merge or re-base the mouse moves still waiting.
    std::deque<Message> messages;
    // Per virtual key, 1 while down as of the last key message taken.
    uint8_t keyState[256] = {};

    bool empty() const { return messages.empty(); }
    size_t size() const { return messages.size(); }
    void post(const Message& m) { messages.push_back(m); }
    void postQuit(int exitCode) { post({nullptr, MSG_QUIT, WParam(exitCode), 0}); }
    // A signal caught since the last look waits as the quit message, with its exit code.
    void postCaughtSignal();
    // Whether a quit message waits (a caught signal's included); it stays there.
    bool quitWaiting();
    // Takes the front message; a key message sets or clears its key.
    bool take(Message& out);
    // The key state in the form the engine reads: the high bit set while down.
    short keyStateWord(int virtualKey) const { return keyState[virtualKey & 0xFF] ? short(0x8000) : short(0); }
    void releaseKeys();
};

}  // namespace pf
