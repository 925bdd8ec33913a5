// OpenGL, GLU and the extension typedefs, in one place.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
