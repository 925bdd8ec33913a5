/*
 * Builds the bracketed line and prints it to standard error; a null caption or text counts as
 * empty.
 */
#include "platform/BoxEcho.h"

#include <cstdio>

namespace pf {

std::string boxEchoLine(const char* caption, const char* text) {
    std::string c = caption ? caption : "";
    const char* blanks = " \t\r\n";
    const size_t first = c.find_first_not_of(blanks);
    // substr throws when started at npos, so a caption of blanks alone is caught first and gives
    // "[]".
    c = first == std::string::npos ? std::string() : c.substr(first, c.find_last_not_of(blanks) - first + 1);
    return "[" + c + "] " + (text ? text : "");
}

void echoBox(const char* caption, const char* text) {
    std::fprintf(stderr, "%s\n", boxEchoLine(caption, text).c_str());
}

}  // namespace pf
