/*
 * Patch pieces are freed here, where their type is complete.
 */
#include "world/GLBspFace.h"

#include "world/GLBspBezierPatch.h"

GLBspPatch::~GLBspPatch() { delete[] pieces; }
