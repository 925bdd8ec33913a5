// What every fuzz target needs before each input.
#pragma once

class DRImage;

namespace fuzz {

// Decoders show boxes for bad input: answer them silently and forget them,
// so that neither an abort nor a growing box log gets in the way.
void quietBoxes();

// Reads the first and the last byte of the pixels and deletes the image, so
// that a buffer smaller than the size it claims shows under the sanitizer.
void touchAndDelete(DRImage* image);

}  // namespace fuzz
