// The GL calls a program makes, counted by kind: the bench defines the GL
// entry points the engine calls (each passes on to the driver's own) and wraps
// the extension entry points the renderer fetched.
#pragma once

namespace bench {

struct GLCallCounts {
    long draws = 0;  // primitives sent: element and array draws, begin/end, display lists, bitmaps
    // State-setting calls, redundant ones included: switches, binds, blend/depth/cull,
    // texture environment, lights, array set-up, matrices, viewport, the current
    // colour outside glBegin/glEnd.
    long states = 0;
    long queries = 0;   // state read back (glGet*, glIsEnabled)
    long vertices = 0;  // indices sent by element draws
};

// Since the start of the program.
GLCallCounts glCallCounts();
GLCallCounts operator-(const GLCallCounts& a, const GLCallCounts& b);

// Once the renderer has fetched its extension entry points: those that draw
// or change state are counted from then on.
void countExtensionCalls();

// Called once, at the next draw call (then forgotten); null: none.
void atNextDraw(void (*callback)());

}  // namespace bench
