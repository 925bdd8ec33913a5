// What every fuzz target needs before each input.
#pragma once

namespace fuzz {

// Decoders show boxes for bad input: answer them silently and forget them,
// so that neither an abort nor a growing box log gets in the way.
void quietBoxes();

}  // namespace fuzz
