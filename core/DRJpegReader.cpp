/*
 * Decodes a JPEG stream into pixel rows, bottom row first, and hands them to a DRJpegImage. One
 * decode wires source, error and progress callbacks into the library, checks the header's size,
 * reads the rows and, with a colour key, widens them to RGBA. A fatal library error comes back
 * through errorExit, which reports it and jumps to the setjmp in decode, where everything held is
 * freed and null returned. The source callbacks share the DRJpegSource at the front of the source,
 * and its flags later tell decode whether the data ran out.
 */
#include "core/DRJpegReader.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <jerror.h>

#include "core/DRImage.h"
#include "core/DRPictureLog.h"
#include "core/Exception.h"
#include "platform/MessageBox.h"

namespace {
// The cast holds because pub is the first member of DRJpegSource; a source that does not begin
// with one cannot be used with these callbacks.
DRJpegSource* ourSource(j_decompress_ptr cinfo) { return reinterpret_cast<DRJpegSource*>(cinfo->src); }

// Static storage is needed: the library goes on reading these bytes after supplyJpegData has
// returned.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// Our own messages, after the library's.
enum { kTooManyScans = 1000 };
// The library indexes this table by code minus first_addon_message, so kTooManyScans finds entry
// 0.
const char* const kOwnMessages[] = {"JPEG has more than %d scans", nullptr};

// Both ends count: key 250 with tolerance 10 accepts 240 to 260, and int arithmetic keeps the
// bounds from wrapping at 0 or 255.
bool nearKey(int value, int key, int tolerance) { return value >= key - tolerance && value <= key + tolerance; }

// Turns a row of components (1 or 3) a pixel into R, G, B, A in place, from
// the last pixel back, so that nothing is overwritten before it is read.
void widenKeyedRow(uint8_t* row, int width, int components, int colourKey, int tolerance) {
    const int keyR = (colourKey >> 16) & 0xFF, keyG = (colourKey >> 8) & 0xFF, keyB = colourKey & 0xFF;
    for (int x = width - 1; x >= 0; --x) {
        const uint8_t* in = row + size_t(x) * size_t(components);
        // All components are copied out before the first write, since in and out overlap for the
        // leftmost pixels: with 3 components, pixel 1 reads bytes 3 to 5 and writes 4 to 7.
        const int r = in[0], g = components == 3 ? in[1] : r, b = components == 3 ? in[2] : r;
        uint8_t* out = row + size_t(x) * 4;
        out[0] = uint8_t(r);
        out[1] = uint8_t(g);
        out[2] = uint8_t(b);
        out[3] = nearKey(r, keyR, tolerance) && nearKey(g, keyG, tolerance) && nearKey(b, keyB, tolerance) ? 0 : 255;
    }
}

// base has to stay first, because the library's src pointer is cast to this type and to
// DRJpegSource alike.
struct DRJpegResourceSource {
    DRJpegSource base;
    DRResource* resource;
};

void initJpegResource(j_decompress_ptr) {}
void termJpegResource(j_decompress_ptr) {}

boolean fillJpegResource(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<DRJpegResourceSource*>(cinfo->src);
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    // On a later call bytes stays null, which makes supplyJpegData give the end marker.
    if (!src->base.delivered) {
        bool failed = false;
        try {
            bytes = src->resource->lock();
            size = src->resource->size();
        } catch (Exception&) {
            failed = true;
        }
        // ERREXIT leaves by longjmp, so it waits until the handler has ended; jumping out of the
        // catch block would skip the exception's cleanup.
        if (failed) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    }
    supplyJpegData(cinfo, bytes, size);
    return TRUE;
}
}  // namespace

void supplyJpegData(j_decompress_ptr cinfo, const uint8_t* data, size_t size) {
    DRJpegSource* src = ourSource(cinfo);
    if (!src->delivered && data && size > 0) {
        src->delivered = true;
        src->pub.next_input_byte = data;
        src->pub.bytes_in_buffer = size;
        src->size = size;
        return;
    }
    // Set for empty data too, so that skipJpegSource knows that a further fill can only bring the
    // end marker.
    src->delivered = true;
    src->ranOut = true;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = sizeof kEndOfImage;
}

void skipJpegSource(j_decompress_ptr cinfo, long n) {
    if (n <= 0) return;
    DRJpegSource* src = ourSource(cinfo);
    // With 10 bytes buffered and n = 25, n drops to 15, the refill brings the end marker and the
    // skip stops there. If nothing was delivered before the refill, the loop goes on into the
    // fresh data instead.
    while (size_t(n) > src->pub.bytes_in_buffer) {
        n -= long(src->pub.bytes_in_buffer);
        src->pub.bytes_in_buffer = 0;
        const bool hadData = src->delivered;
        (*src->pub.fill_input_buffer)(cinfo);
        if (hadData) return;  // only the end marker is left: skip no further
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= size_t(n);
}

void jpegMessageBox(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    const auto* reader = static_cast<const DRJpegReader*>(cinfo->client_data);
    if (reader && reader->pictureLog) {
        reader->pictureLog->note(text);
        return;
    }
    pf::messageBox(pf::activeWindow(), text, "JPEG", pf::BOX_OK | pf::BOX_ICONSTOP);
}

DRJpegReader::DRJpegReader() {
    std::memset(&decompressor, 0, sizeof decompressor);
    std::memset(&errors, 0, sizeof errors);
    std::memset(&progress, 0, sizeof progress);
}

// The library relies on error_exit never returning. The message goes out first, as the jump
// abandons the library's call.
void DRJpegReader::errorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(static_cast<DRJpegReader*>(cinfo->client_data)->failure, 1);
}

// Notes the warning that says scan data was missing, then reports as usual.
void DRJpegReader::emitMessage(j_common_ptr cinfo, int level) {
    auto* reader = static_cast<DRJpegReader*>(cinfo->client_data);
    // A negative level is a warning. This one means that the decoder met a marker inside scan data
    // and fills in the rest; decode tests the flag after the last row.
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) reader->hitMarker = true;
    reader->libraryEmit(cinfo, level);
}

// The library calls this repeatedly while it works, also inside jpeg_start_decompress, so a long
// run of scans is stopped midway: scan 501 raises the error.
void DRJpegReader::limitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        ERREXIT1(cinfo, kTooManyScans, kMaxScans);
}

void DRJpegReader::release() {
    std::free(rows);
    std::free(pixels);
    // Cleared so that a second call, from the next decode or the destructor, frees nothing twice.
    rows = nullptr;
    pixels = nullptr;
}

// Nothing with a destructor lives in this frame: the error exit jumps back
// into it from inside the library.
DRJpegImage* DRJpegReader::decode(jpeg_source_mgr* source, void (*init)(j_decompress_ptr),
                                  boolean (*fill)(j_decompress_ptr), void (*skip)(j_decompress_ptr, long),
                                  void (*term)(j_decompress_ptr), int colourKey, int tolerance) {
    source->init_source = init;
    source->fill_input_buffer = fill;
    source->skip_input_data = skip;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = term;
    // An empty buffer makes the library call fill_input_buffer for its very first byte.
    source->next_input_byte = nullptr;
    source->bytes_in_buffer = 0;
    DRJpegSource* ours = reinterpret_cast<DRJpegSource*>(source);
    ours->delivered = false;
    ours->ranOut = false;
    ours->size = 0;
    hitMarker = false;

    decompressor.err = jpeg_std_error(&errors);
    errors.output_message = jpegMessageBox;
    errors.error_exit = errorExit;
    // Saved before it is replaced, since emitMessage passes each message on to it.
    libraryEmit = errors.emit_message;
    errors.emit_message = emitMessage;
    errors.addon_message_table = kOwnMessages;
    errors.first_addon_message = kTooManyScans;
    errors.last_addon_message = kTooManyScans;
    progress.progress_monitor = limitScans;
    // Set before jpeg_create_decompress, which can already fail and needs it in errorExit; that
    // call clears the struct but keeps err and client_data.
    decompressor.client_data = this;
    // A reused reader still points at the last decode's source, which may be gone; null tells the
    // error branch that there is no source to end yet.
    decompressor.src = nullptr;
    release();

    // Reached a second time, with 1, after a fatal error. Locals changed since the first pass
    // would be indeterminate here, which is why pixels and rows are members.
    if (setjmp(failure)) {
        // The library does not end the source on an error; ours hold the entry.
        if (decompressor.src) (*decompressor.src->term_source)(&decompressor);
        jpeg_destroy_decompress(&decompressor);
        release();
        return nullptr;
    }
    jpeg_create_decompress(&decompressor);
    // Assigned only after creation, which would have wiped it.
    decompressor.src = source;
    decompressor.progress = &progress;
    if (jpeg_read_header(&decompressor, TRUE) != JPEG_HEADER_OK) ERREXIT(&decompressor, JERR_NO_IMAGE);
    if (!DRImage::sizeAllowed(decompressor.image_width, decompressor.image_height))
        ERREXIT1(&decompressor, JERR_IMAGE_TOO_BIG, DRImage::kMaxSide);
    // Refused before the library sizes its buffers by the header.
    const double samples =
        double(decompressor.image_width) * double(decompressor.image_height) * double(decompressor.num_components);
    // size was set by the fill during the header read. A 4000 x 4000 RGB header announces
    // 48,000,000 samples and needs at least 46,875 bytes of data to pass.
    if (samples > kSampleFloor && samples > double(ours->size) * kMaxSamplesPerByte)
        ERREXIT1(&decompressor, JERR_IMAGE_TOO_BIG, DRImage::kMaxSide);
    const bool greyInput = decompressor.jpeg_color_space == JCS_GRAYSCALE;
    decompressor.out_color_space = greyInput ? JCS_GRAYSCALE : JCS_RGB;
    // A one-scan picture is not read to its end here, so one that lacks just the closing marker
    // still passes the test that follows.
    jpeg_start_decompress(&decompressor);
    // A picture of several scans is read whole here: running out means scans are missing.
    const bool scansMissing = ours->ranOut;

    const int components = decompressor.output_components;
    if (components != (greyInput ? 1 : 3)) ERREXIT(&decompressor, JERR_CONVERSION_NOTIMPL);
    const int width = int(decompressor.output_width), height = int(decompressor.output_height);
    if (!DRImage::sizeAllowed(size_t(width), size_t(height)))
        ERREXIT1(&decompressor, JERR_IMAGE_TOO_BIG, DRImage::kMaxSide);
    const bool keyed = colourKey >= 0;
    // Keyed rows get their final width at once; the library fills only the front of each, and
    // widenKeyedRow spreads it out.
    const size_t stride = size_t(width) * size_t(keyed ? 4 : components);
    pixels = static_cast<uint8_t*>(std::malloc(stride * size_t(height)));
    rows = static_cast<JSAMPROW*>(std::malloc(sizeof(JSAMPROW) * size_t(height)));
    if (!pixels || !rows) ERREXIT1(&decompressor, JERR_OUT_OF_MEMORY, 0);
    // The library delivers the top row first, so of 3 rows, rows[0] points at the third stride of
    // the block.
    for (int r = 0; r < height; ++r) rows[r] = pixels + size_t(height - 1 - r) * stride;
    while (decompressor.output_scanline < decompressor.output_height) {
        if (jpeg_read_scanlines(&decompressor, &rows[decompressor.output_scanline], 1) != 1)
            ERREXIT(&decompressor, JERR_CANT_SUSPEND);
    }
    // A cut stream is padded out grey: no picture, after the library's box.
    if (scansMissing || hitMarker) std::longjmp(failure, 1);
    if (keyed)
        for (int r = 0; r < height; ++r) widenKeyedRow(rows[r], width, components, colourKey, tolerance);
    // Valid only once every scanline has been read, and it must precede the destroy.
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);

    DRJpegImage* image = new (std::nothrow) DRJpegImage(colourKey, true);
    if (!image) {
        release();
        return nullptr;
    }
    image->grey = !keyed && components == 1;
    image->data = pixels;
    image->width = width;
    image->height = height;
    // The image owns the block now; with the pointer cleared, release frees just the row table.
    pixels = nullptr;
    release();
    return image;
}

DRJpegImage* DRJpegResourceReader::decode(int colourKey, int tolerance) {
    // Lives for this one call, which is enough because decode uses the source only until it
    // returns.
    DRJpegResourceSource src{};
    src.resource = &resource;
    return reader.decode(&src.base.pub, initJpegResource, fillJpegResource, skipJpegSource, termJpegResource, colourKey,
                         tolerance);
}
