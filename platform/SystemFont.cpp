#include "platform/SystemFont.h"

// System fonts arrive with the font renderer; until then no face resolves.
namespace pf {
SystemFont openSystemFont(const char*, int, int, int, bool) { return nullptr; }
void closeSystemFont(SystemFont) {}
const char* systemFontFile(SystemFont) { return nullptr; }
bool glyphBitmap(SystemFont, int, GlyphBitmap&) { return false; }
bool glyphOutline(SystemFont, int, float, GlyphOutline&) { return false; }
}  // namespace pf
