// Every message box is also written to standard error, so a failure is never
// silent: "[caption] text", the caption without the blanks that centre it on screen.
#pragma once
#include <string>

namespace pf {

std::string boxEchoLine(const char* caption, const char* text);
void echoBox(const char* caption, const char* text);

}  // namespace pf
