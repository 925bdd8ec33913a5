// TGA decoding for the three layouts the data uses: true-colour, run-length
// true-colour and 256-entry colour-mapped, stored bottom row or top row first,
// with or without an image ID. Every byte is checked against the entry; a short or unknown file gives null.
#pragma once
#include <cstdint>

class DRMemoryFile;
class DRTgaImage;

class DRTgaReader {
public:
    const uint8_t* cursor = nullptr;
    const uint8_t* end = nullptr;

    DRTgaImage* decode(const DRMemoryFile& block);
    DRTgaImage* decodeTrueColour();
    DRTgaImage* decodeRle();
    DRTgaImage* decodeColourMapped();

private:
    int width = 0, height = 0, depth = 0;
    bool readHeaderSize();
    DRTgaImage* makeImage(bool alpha);
    static void flipRows(DRTgaImage* image);
};
