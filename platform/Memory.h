// How the process keeps the memory it frees.
#pragma once

namespace pf {

// Keeps freed heap memory in the process rather than handing it back to the
// system: the GL driver frees and takes again large blocks every frame, and
// each return costs the pages' faults and zeroing when they are taken again.
// Call once at start, before the first context. A no-op where the C library
// has no such setting.
void keepFreedMemory();

}  // namespace pf
