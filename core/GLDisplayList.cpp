/*
 * Deletes display lists along with their holders and can swap one run for another.
 */
#include "core/GLDisplayList.h"

#include "core/GLHeaders.h"

GLDisplayList::~GLDisplayList() {
    if (valid) glDeleteLists(name, 1);
}

GLDisplayLists::GLDisplayLists(int n) : count(n) {
    if (count > 0) base = glGenLists(count);
}

GLDisplayLists::~GLDisplayLists() {
    // A run the driver refused (base 0) holds nothing to delete.
    if (count > 0 && base != 0) glDeleteLists(base, count);
}

// Frees the old run first, so names taken from it are dead afterwards; n of 0 or less leaves base
// 0.
uint32_t GLDisplayLists::reserve(int n) {
    if (count > 0 && base != 0) glDeleteLists(base, count);
    count = n > 0 ? n : 0;
    base = count > 0 ? glGenLists(count) : 0;
    return base;
}
