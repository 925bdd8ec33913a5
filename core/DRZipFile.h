// The reader of the data archive: finds entries without regard to case, reads
// one whole (with a NUL after its last byte, so text can be parsed in place)
// and decodes the pictures among them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <unzip.h>

#include "core/DRJpegReader.h"
#include "core/DRPngReader.h"
#include "core/GLHeaders.h"
#include "core/Void.h"

class DRMemoryFile;
class DRImage;
class DRPictureLog;
class DRTgaImage;
class GLTexture;
class GLAnimatedTexture;
class GLCubeMapTexture;
class GLVertexProgram;
class GLFragmentProgram;

class DRZipFile : public DRJpegReader, public DRPngReader, public virtual Void {
public:
    unzFile archive;
    uint8_t* entryData;  // entrySize + 1 bytes from malloc, or null
    uint32_t entrySize;

    // An entry may inflate to this many times its stored size; below the
    // floor any ratio passes, so that small flat pictures stay good.
    static constexpr double kMaxInflateRatio = 200.0;
    static constexpr uint64_t kRatioFloor = 16u << 20;
    // Names of this length or more are never found.
    static constexpr size_t kMaxEntryName = 256;

    // Opens the archive, or the name with ".zip" appended; raises
    // "ZIP file not found." when neither opens.
    explicit DRZipFile(const char* name);
    // Why the archive of that name does not open, in words for a message
    // ("there is no such file", "it is a folder", ...); empty when it opens.
    static std::string openFailure(const char* name);
    ~DRZipFile() override;
    DRZipFile(const DRZipFile&) = delete;
    DRZipFile& operator=(const DRZipFile&) = delete;

    // The name of the archive's current entry, whole, up to its first NUL,
    // and its header when info is given. minizip leaves a name that fills
    // the caller's buffer unterminated, so every walk of the entries reads
    // names through this. False when the entry's header cannot be read.
    static bool currentEntryName(unzFile archive, std::string& name, unz_file_info* info = nullptr);

    // Whether the archive has an entry of that name (any case); makes it current.
    bool locate(const char* name);
    // Reads the entry whole and checks it against its CRC. False when it is
    // missing, short, corrupt or too large; nothing is then held.
    bool readEntry(const char* name);
    // Why the last readEntry refused its entry by size, naming it; empty when
    // it did not (it read, or failed for another reason).
    const std::string& refusal() const { return refusal_; }
    // Why an entry of that name, inflating to so many bytes from so many
    // stored, is refused: beyond what its kind can need (by the extension:
    // a level, a picture, a model, a body definition, the rest) or beyond
    // the ratio. Empty when it passes.
    static std::string sizeRefusal(const char* name, uint64_t inflated, uint64_t stored);
    // Lets go of the entry; the caller keeps the buffer unless freeData is set.
    int closeEntry(bool freeData);
    // The entry as a new owning block, or null.
    DRMemoryFile* readEntryBlock(const char* name);

    // With a log attached the decoders' messages go into it in place of
    // boxes, every picture that fails is recorded there with its reason, and
    // a picture that failed once is not decoded again. Null: boxes, as before.
    void attachPictureLog(DRPictureLog* log);

    // Each gives a new image, or null. The extension picks the decoder.
    DRImage* loadImage(const char* name);
    DRJpegImage* loadJpeg(const char* name, int colourKey, int tolerance);
    DRPngImage* loadPng(const char* name);
    DRTgaImage* loadTga(const char* name);

    // Drawing resources from entries (DRZipFileResources.cpp); each new one has
    // a count of 0, or null when an entry or picture is missing. Programs that
    // fail to compile are still returned.
    GLTexture* loadTexture(const char* name, bool repeat, bool mipmap, GLenum target);
    GLAnimatedTexture* loadAnimatedTexture(int count, const char* const* names, float period, bool repeat, bool mipmap);
    // The faces in the order of gCubeFaceTargets.
    GLCubeMapTexture* loadCubeMap(const char* const* names, bool mipmap);
    GLVertexProgram* loadVertexProgram(const char* name);
    GLFragmentProgram* loadFragmentProgram(const char* name);

private:
    // Where each entry lies, by its name in lower case, the first of equal
    // names; made at the first look-up. A walk of the whole central directory
    // for every name costs a second and more on an archive of thousands of
    // entries when a level looks up its textures.
    using EntryIndex = std::unordered_map<std::string, unz64_file_pos>;
    std::unique_ptr<EntryIndex> index_;
    bool indexFailed_ = false;  // the walk broke off: look names up one by one
    std::string refusal_;
    // With a log: false for a picture that is missing or failed before.
    bool beginPicture(const char* name);
    template <class Image>
    Image* endPicture(Image* image);
    bool buildIndex();
};
