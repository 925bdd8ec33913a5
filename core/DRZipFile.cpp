#include "core/DRZipFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jerror.h>

#include "core/DRImage.h"
#include "core/DRMemoryFile.h"
#include "core/DRPictureLog.h"
#include "core/DRTgaReader.h"
#include "core/Exception.h"
#include "platform/System.h"

namespace {
constexpr size_t kOpenNameBuffer = 512;
constexpr uint32_t kFirstReadChunk = 1u << 16;
// minizip's "compare names without regard to case" (0 means case-sensitive here).
constexpr int kCaseInsensitive = 2;

// minizip's comparison without regard to case folds ASCII letters alone.
std::string foldCase(const char* name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

struct DRJpegEntrySource {
    DRJpegSource base;
    DRZipFile* reader;
    const char* name;
};

DRJpegEntrySource* entrySource(j_decompress_ptr cinfo) { return reinterpret_cast<DRJpegEntrySource*>(cinfo->src); }

void initJpegEntrySource(j_decompress_ptr cinfo) {
    DRJpegEntrySource* src = entrySource(cinfo);
    if (!src->reader->readEntry(src->name)) ERREXIT(cinfo, JERR_FILE_READ);
}

boolean fillJpegSource(j_decompress_ptr cinfo) {
    DRJpegEntrySource* src = entrySource(cinfo);
    supplyJpegData(cinfo, src->reader->entryData, src->reader->entrySize);
    return TRUE;
}

void termJpegEntrySource(j_decompress_ptr cinfo) { entrySource(cinfo)->reader->closeEntry(true); }

// minizip's own open, for regular files alone: a FIFO, a device or a folder
// under the archive's name would block in open() or read for ever. The
// descriptor is opened without blocking and looked at before any read.
voidpf ZCALLBACK openRegularFile(voidpf, const void* filename, int mode) {
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

unzFile openArchive(const char* name) {
    zlib_filefunc64_def files;
    fill_fopen64_filefunc(&files);
    files.zopen64_file = openRegularFile;
    return unzOpen2_64(name, &files);
}

struct EntryKind {
    const char* extension;
    const char* what;
    uint32_t limit;
};
// The most an entry of each kind can need. A picture is bounded by the
// largest the decoders take, uncompressed, with room for its chunks; the
// largest real levels and models are a tenth of theirs.
constexpr uint32_t kMiB = 1u << 20;
constexpr uint32_t kPictureLimit = uint32_t(DRImage::kMaxSide) * uint32_t(DRImage::kMaxSide) * 4u + kMiB;
const EntryKind kEntryKinds[] = {
    {".bsp", "a level", 128 * kMiB},      {".jpg", "a picture", kPictureLimit}, {".png", "a picture", kPictureLimit},
    {".tga", "a picture", kPictureLimit}, {".md3", "a model", 64 * kMiB},       {".mdx", "a model", 64 * kMiB},
    {".md2", "a model", 64 * kMiB},       {".3ds", "a model", 64 * kMiB},       {".obj", "a model", 64 * kMiB},
    {".mdl", "a body definition", kMiB},
};
const EntryKind kOtherEntry = {"", "an entry", 64 * kMiB};

const EntryKind& kindOf(const char* name) {
    const std::string folded = foldCase(name);
    for (const EntryKind& kind : kEntryKinds)
        if (folded.find(kind.extension) != std::string::npos) return kind;
    return kOtherEntry;
}

std::string withDigitGroups(uint64_t n) {
    std::string digits = std::to_string(n);
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}
}  // namespace

std::string DRZipFile::sizeRefusal(const char* name, uint64_t inflated, uint64_t stored) {
    const EntryKind& kind = kindOf(name ? name : "");
    std::string why;
    if (inflated > kind.limit) {
        why = "more than " + std::string(kind.what) + " can need (" + withDigitGroups(kind.limit) + ")";
    } else if (inflated > kRatioFloor && double(inflated) > double(stored) * kMaxInflateRatio) {
        why = "more than " + std::to_string(int(kMaxInflateRatio)) + " times the " + withDigitGroups(stored) +
              " bytes stored";
    } else {
        return std::string();
    }
    return std::string(name ? name : "") + " would inflate to " + withDigitGroups(inflated) + " bytes, " + why;
}

DRZipFile::DRZipFile(const char* name) : archive(nullptr), entryData(nullptr), entrySize(0) {
    if (!name) raiseError("ZIP file not found.");
    archive = openArchive(name);
    if (archive) return;
    const size_t length = std::strlen(name);
    if (length + sizeof ".zip" > kOpenNameBuffer) raiseError("ZIP file not found.");
    char withSuffix[kOpenNameBuffer];
    std::memcpy(withSuffix, name, length);
    std::memcpy(withSuffix + length, ".zip", sizeof ".zip");
    archive = openArchive(withSuffix);
    if (!archive) raiseError("ZIP file not found.");
}

std::string DRZipFile::openFailure(const char* name) {
    try {
        DRZipFile zip(name);
        return std::string();
    } catch (Exception&) {
    }
    if (!name || !*name) return "it has no name";
    struct stat st;
    if (::stat(name, &st) != 0) {
        const int error = errno;
        // A relative name in a working folder that was deleted finds nothing either.
        if (error == ENOENT && name[0] != '/' && pf::currentDirectory().empty())
            return "the working folder no longer exists";
        if (error == ENOENT) return "there is no such file";
        return std::strerror(error);
    }
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a file";
    if (::access(name, R_OK) != 0) return "it cannot be read";
    if (st.st_size == 0) return "it is empty";
    return "it is not a ZIP archive, or it is cut short";
}

DRZipFile::~DRZipFile() {
    std::free(entryData);
    if (archive) unzClose(archive);
}

bool DRZipFile::buildIndex() {
    auto index = std::make_unique<EntryIndex>();
    std::string name;
    int at = unzGoToFirstFile(archive);
    for (; at == UNZ_OK; at = unzGoToNextFile(archive)) {
        unz64_file_pos pos;
        if (!currentEntryName(archive, name) || unzGetFilePos64(archive, &pos) != UNZ_OK) return false;
        // Names too long to be looked up are left out.
        if (name.size() < kMaxEntryName) index->emplace(foldCase(name.c_str()), pos);
    }
    if (at != UNZ_END_OF_LIST_OF_FILE) return false;
    index_ = std::move(index);
    return true;
}

bool DRZipFile::locate(const char* name) {
    if (!archive || !name || std::strlen(name) >= kMaxEntryName) return false;
    // Without the memory for the index the names are looked up one by one.
    try {
        if (!index_ && !indexFailed_) indexFailed_ = !buildIndex();
        if (index_) {
            auto found = index_->find(foldCase(name));
            return found != index_->end() && unzGoToFilePos64(archive, &found->second) == UNZ_OK;
        }
    } catch (std::bad_alloc&) {
        indexFailed_ = true;
        index_.reset();
    }
    return unzLocateFile(archive, name, kCaseInsensitive) == UNZ_OK;
}

bool DRZipFile::readEntry(const char* name) {
    closeEntry(true);
    refusal_.clear();
    if (!locate(name)) return false;
    unz_file_info info;
    if (unzGetCurrentFileInfo(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // Judged by the header, before a byte is inflated: a small archive must
    // not cost a gigabyte and seconds before it is found wanting. A header
    // that understates the size is held to it below, and fails its CRC.
    refusal_ = sizeRefusal(name, info.uncompressed_size, info.compressed_size);
    if (!refusal_.empty()) return false;
    if (unzOpenCurrentFile(archive) != UNZ_OK) return false;

    // The buffer grows with the bytes that actually arrive, so a header that
    // lies about the size costs no more memory than the data it has.
    const uint32_t size = uint32_t(info.uncompressed_size);
    uint32_t capacity = size < kFirstReadChunk ? size : kFirstReadChunk;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size_t(capacity) + 1));
    uint32_t got = 0;
    bool ok = buffer != nullptr;
    while (ok && got < size) {
        if (got == capacity) {
            capacity = capacity > size / 2 ? size : capacity * 2;
            uint8_t* bigger = static_cast<uint8_t*>(std::realloc(buffer, size_t(capacity) + 1));
            if (!bigger) {
                ok = false;
                break;
            }
            buffer = bigger;
        }
        int n = unzReadCurrentFile(archive, buffer + got, capacity - got);
        if (n <= 0)
            ok = false;
        else
            got += uint32_t(n);
    }
    // Only closing the entry reports a CRC mismatch; a corrupt entry is no entry.
    if (unzCloseCurrentFile(archive) != UNZ_OK) ok = false;
    if (!ok) {
        std::free(buffer);
        return false;
    }
    buffer[size] = 0;
    entryData = buffer;
    entrySize = size;
    return true;
}

int DRZipFile::closeEntry(bool freeData) {
    if (entryData && freeData) std::free(entryData);
    entryData = nullptr;
    entrySize = 0;
    // readEntry has closed minizip's side already, after checking the CRC.
    return UNZ_OK;
}

DRMemoryFile* DRZipFile::readEntryBlock(const char* name) {
    if (!readEntry(name)) return nullptr;
    DRMemoryFile* block = new (std::nothrow) DRMemoryFile(int(entrySize), entryData, true);
    closeEntry(!block);
    return block;
}

void DRZipFile::attachPictureLog(DRPictureLog* log) { DRJpegReader::pictureLog = DRPngReader::pictureLog = log; }

bool DRZipFile::beginPicture(const char* name) {
    DRPictureLog* log = DRJpegReader::pictureLog;
    if (!log) return true;
    // A missing picture is its loader's to name; the log holds those that are there.
    if (!locate(name) || log->failed(name)) return false;
    log->begin(name);
    return true;
}

template <class Image>
Image* DRZipFile::endPicture(Image* image) {
    // A refused size says more than the decoder's read error that follows it.
    if (DRPictureLog* log = DRJpegReader::pictureLog) log->end(image != nullptr, refusal_);
    return image;
}

DRImage* DRZipFile::loadImage(const char* name) {
    if (!name) return nullptr;
    if (std::strstr(name, ".jpg")) return loadJpeg(name, -1, 0);
    if (std::strstr(name, ".png")) return loadPng(name);
    if (std::strstr(name, ".tga")) return loadTga(name);
    return nullptr;
}

DRJpegImage* DRZipFile::loadJpeg(const char* name, int colourKey, int tolerance) {
    if (!locate(name) || !beginPicture(name)) return nullptr;
    DRJpegEntrySource src{};
    src.reader = this;
    src.name = name;
    return endPicture(DRJpegReader::decode(&src.base.pub, initJpegEntrySource, fillJpegSource, skipJpegSource,
                                           termJpegEntrySource, colourKey, tolerance));
}

DRPngImage* DRZipFile::loadPng(const char* name) {
    if (!beginPicture(name)) return nullptr;
    if (!readEntry(name)) return endPicture<DRPngImage>(nullptr);
    readPosition = entryData;
    readEnd = entryData + entrySize;
    DRPngImage* image = nullptr;
    try {
        image = DRPngReader::decode();
    } catch (Exception&) {
        image = nullptr;
    }
    readPosition = readEnd = nullptr;
    closeEntry(true);
    return endPicture(image);
}

DRTgaImage* DRZipFile::loadTga(const char* name) {
    if (!beginPicture(name)) return nullptr;
    DRMemoryFile* block = readEntryBlock(name);
    if (!block) return endPicture<DRTgaImage>(nullptr);
    DRTgaReader reader;
    DRTgaImage* image = reader.decode(*block);
    delete block;
    if (!image && DRJpegReader::pictureLog) DRJpegReader::pictureLog->note("it is not a TGA picture the game reads");
    return endPicture(image);
}
