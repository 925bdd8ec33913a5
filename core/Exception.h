// The engine's one exception type; raiseError records its text and throws it.
#pragma once

class Exception {};

extern const char* gErrorMessage;

[[noreturn]] void raiseError(const char* text);
