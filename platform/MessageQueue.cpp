/*
 * Feeds caught signals into the queue as quit messages and keeps the key state in step with the
 * messages taken.
 */
#include "platform/MessageQueue.h"

#include <algorithm>

#include "platform/QuitSignal.h"

namespace pf {

void MessageQueue::postCaughtSignal() {
    if (const int code = takeQuitSignal()) postQuit(code);
}

bool MessageQueue::quitWaiting() {
    postCaughtSignal();
    return std::any_of(messages.begin(), messages.end(), [](const Message& m) { return m.kind == MSG_QUIT; });
}

// Keys change when their message is taken, not when posted, so the state matches the message being
// handled. On an empty queue out is untouched.
bool MessageQueue::take(Message& out) {
    if (messages.empty()) return false;
    out = messages.front();
    messages.pop_front();
    switch (out.kind) {
        case MSG_KEYDOWN:
        case MSG_SYSKEYDOWN:
            keyState[out.wParam & 0xFF] = 1;
            break;
        case MSG_KEYUP:
        case MSG_SYSKEYUP:
            keyState[out.wParam & 0xFF] = 0;
            break;
        default:
            break;
    }
    return true;
}

void MessageQueue::releaseKeys() { std::fill(std::begin(keyState), std::end(keyState), 0); }

}  // namespace pf
