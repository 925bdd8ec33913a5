/*
 * Forwards printf-style arguments to standard output, once an environment lookup allows it.
 */
#include "tests/soakplayer/SoakTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace soakplayer {

bool tracing() { return std::getenv("SALLOWMERE_SOAK_TRACE") != nullptr; }

void trace(const char* format, ...) {
    if (!tracing()) return;
    va_list args;
    va_start(args, format);
    // Leaves args indeterminate, so a second pass would need va_copy first.
    std::vprintf(format, args);
    va_end(args);
}

}  // namespace soakplayer
