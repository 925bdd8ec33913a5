/*
 * Throws an empty exception whose text stays in gErrorMessage, kept by pointer only.
 */
#include "core/Exception.h"

const char* gErrorMessage = nullptr;

void raiseError(const char* text) {
    gErrorMessage = text;
    throw Exception();
}
