/*
 * Builds a character body of legs, torso and head from a text definition. The text is parsed and
 * checked before any model is loaded; then the three parts are loaded in order, because a "*" skin
 * takes its material from the part before. Animation tables are allocated by the definition and
 * handed to the bones once the models are there. A failure on the way, running out of memory
 * included, gives null. missingBodySkins uses the same parser but loads no models.
 */
#include "world/BotLoader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "world/GLBone.h"
#include "world/GLBot.h"
#include "world/ModelLoader.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// The text line by line, each without its LF.
class Lines {
public:
    Lines(const char* text, size_t size) : at_(text), end_(text + size) {}

    // An empty line still counts as a line, and the last one needs no LF. A CR stays at the end,
    // where Tokens skips it as a separator.
    bool next(const char*& start, const char*& stop) {
        if (at_ >= end_) return false;
        start = at_;
        const char* lf = static_cast<const char*>(std::memchr(at_, '\n', size_t(end_ - at_)));
        stop = lf ? lf : end_;
        at_ = lf ? lf + 1 : end_;
        return true;
    }

private:
    const char* at_;
    const char* end_;
};

// The words of one line. They point into the text without a closing NUL, so the length must go
// with them; a run of separators counts as one.
class Tokens {
public:
    Tokens(const char* start, const char* stop) : at_(start), end_(stop) {}

    bool next(const char*& token, size_t& length) {
        while (at_ < end_ && isSeparator(*at_)) ++at_;
        if (at_ >= end_) return false;
        token = at_;
        while (at_ < end_ && !isSeparator(*at_)) ++at_;
        length = size_t(at_ - token);
        return true;
    }

private:
    const char* at_;
    const char* end_;
};

GLBot* readBody(DRZipFile& zip, const char* text, size_t size, bool ownScratch);

int32_t saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// An optional sign and the leading digits; 0 without digits.
int32_t leadingNumber(const char* token, size_t length) {
    size_t i = 0;
    bool negative = false;
    if (i < length && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    int64_t v = 0;
    // Capping at 2^31 keeps a long run of digits from overflowing v, yet still lets the lowest
    // int32_t through once negated.
    for (; i < length && token[i] >= '0' && token[i] <= '9'; ++i)
        if ((v = v * 10 + (token[i] - '0')) > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    return saturate(negative ? -v : v);
}

// A negative count runs from first + |count| - 1 down to first: its last frame is stored negative.
GLAnimationRange rangeOfLine(const int32_t v[4]) {
    const int64_t first = v[0], count = v[1], looping = v[2];
    // The line "10 5 3 8" gives last 14 and loop 2, so after frame 14 the animation returns to 12.
    // With a count of -5, last is -5 - 10 + 1 = -14: the same frames 10 to 14, played backwards. A
    // looping count of 1 gives loop 0, as 0 does, and the animation plays once.
    const int64_t last = count >= 0 ? first + count - 1 : count - first + 1;
    return GLAnimationRange(first, saturate(last), looping != 0 ? saturate(looping - 1) : 0, v[3]);
}

}  // namespace

GLBodyDefinition::~GLBodyDefinition() {
    delete[] legs;
    delete[] torso;
}

bool GLBodyDefinition::parse(const char* text, size_t size) {
    delete[] legs;
    delete[] torso;
    // Cleared before any early return, so the destructor cannot free the old tables a second time.
    legs = torso = nullptr;
    if (!text) return false;
    size = strnlen(text, size);  // the text ends at a NUL
    Lines lines(text, size);
    const char *start = text, *stop = text, *token = nullptr;
    size_t length = 0;

    header = size >= 4 && std::memcmp(text, "MOD ", 4) == 0;
    // Set again here so that a reused definition does not keep the counts of an earlier header.
    shared = 6, torsoOnly = 7, legsOnly = 12;
    if (header) {
        lines.next(start, stop);
        // The four matched bytes contain no LF, so start + 4 cannot lie beyond stop.
        Tokens counts(start + 4, stop);
        int32_t* fields[3] = {&shared, &torsoOnly, &legsOnly};
        for (int32_t* field : fields) {
            if (!counts.next(token, length)) return false;
            *field = leadingNumber(token, length);
            if (*field < 0) return false;
        }
    }

    if (!lines.next(start, stop)) return false;
    Tokens models(start, stop);
    for (char* name : names) {
        // A name of exactly kMaxEntryName characters is refused, since the closing NUL needs a
        // place too.
        if (!models.next(token, length) || length >= DRZipFile::kMaxEntryName) return false;
        std::memcpy(name, token, length);
        name[length] = 0;
    }

    // The match is case-sensitive and may fall anywhere in the name. Without it the rest of the
    // text is ignored and both tables stay null.
    animated = std::strstr(names[TORSO_MODEL], ".md3") != nullptr;
    if (!animated) return true;
    // The lines are read once to check them, and only then are the tables
    // sized: a count in the header cannot ask for more than the text holds.
    const int64_t lineCount = int64_t(shared) + torsoOnly + legsOnly;
    auto readLine = [&](Lines& from, GLAnimationRange* range) {
        if (!from.next(start, stop)) return false;
        Tokens numbers(start, stop);
        int32_t v[4] = {0, 0, 0, 1};  // no fourth number: one frame a second
        int got = 0;
        while (got < 4 && numbers.next(token, length)) v[got++] = leadingNumber(token, length);
        if (got < 3) return false;
        if (range) *range = rangeOfLine(v);
        return true;
    };
    // A copy of the cursor: the check runs ahead while lines stays at the first animation line for
    // the second pass.
    Lines check = lines;
    for (int64_t i = 0; i < lineCount; ++i)
        if (!readLine(check, nullptr)) return false;
    legs = new GLAnimationRange[size_t(legsCount())];
    torso = new GLAnimationRange[size_t(torsoCount())];
    for (int64_t i = 0; i < lineCount; ++i) {
        GLAnimationRange range;
        readLine(lines, &range);
        if (i < shared) {
            legs[i] = torso[i] = range;
        } else if (i < int64_t(shared) + torsoOnly) {
            torso[i] = range;
        } else {
            legs[i - torsoOnly] = range;
        }
    }
    return true;
}

GLBot* readBot(DRZipFile& zip, const char* text, size_t size, bool ownScratch) {
    try {
        return readBody(zip, text, size, ownScratch);
    } catch (const std::bad_alloc&) {
        return nullptr;  // like any other bad file
    }
}

namespace {
GLBot* readBody(DRZipFile& zip, const char* text, size_t size, bool ownScratch) {
    GLBodyDefinition definition;
    if (!definition.parse(text, size)) return nullptr;
    const auto& names = definition.names;

    // A body missing a part is no body: the parts are reached through each other's tags.
    std::unique_ptr<GLBot> owner(new GLBot(ownScratch));
    GLBot* body = owner.get();
    // The body object is itself the legs model, so its data is loaded straight into it.
    if (!loadModelData(zip, body, names[GLBodyDefinition::LEGS_MODEL], names[GLBodyDefinition::LEGS_SKIN], nullptr)) {
        return nullptr;
    }
    GLBasicMaterial* legsMaterial = body->material;
    GLModel* torso =
        loadModel(zip, names[GLBodyDefinition::TORSO_MODEL], names[GLBodyDefinition::TORSO_SKIN], nullptr, ownScratch);
    if (!torso) {
        return nullptr;
    }
    body->setTorso(torso);
    if (names[GLBodyDefinition::TORSO_SKIN][0] == '*') torso->setMaterial(legsMaterial);
    GLModel* head =
        loadModel(zip, names[GLBodyDefinition::HEAD_MODEL], names[GLBodyDefinition::HEAD_SKIN], nullptr, ownScratch);
    if (!head) {
        return nullptr;
    }
    // Must follow the torso's own "*" step: when both skins are "*", the head gets the legs'
    // material through the torso.
    if (names[GLBodyDefinition::HEAD_SKIN][0] == '*') head->setMaterial(torso->material);
    body->setHead(head);
    body->boundingRadius += torso->boundingRadius + head->boundingRadius;

    if (definition.animated) {
        body->bone->setAnimations(definition.legs, definition.legsCount());
        torso->bone->setAnimations(definition.torso, definition.torsoCount());
        // The bones hold the tables now; without this the definition's destructor would free them
        // on return.
        definition.legs = definition.torso = nullptr;
        // Without a header the counts are 6, 7 and 12, giving 18 legs rows and 13 torso rows, so
        // rows 15 and 11 exist.
        body->startAnimation(definition.header ? 0 : 15, false);
        torso->startAnimation(definition.header ? 0 : 11, false);
    }
    body->attach("tag_torso", torso);
    torso->attach("tag_head", head);
    return owner.release();
}
}  // namespace

GLBot* loadBot(DRZipFile& zip, const char* name, bool ownScratch) {
    if (!zip.readEntry(name)) return nullptr;
    // Pointer and size are taken now because loading the models reads further entries through the
    // same zip. closeEntry(false) leaves the buffer to this function, which frees it after
    // readBot.
    uint8_t* text = zip.entryData;
    const size_t size = zip.entrySize;
    zip.closeEntry(false);
    GLBot* body = readBot(zip, reinterpret_cast<const char*>(text), size, ownScratch);
    std::free(text);
    return body;
}

std::vector<std::string> missingBodySkins(DRZipFile& zip, const char* name) {
    std::vector<std::string> absent;
    if (!zip.readEntry(name)) return absent;
    GLBodyDefinition definition;
    bool parsed = false;
    try {
        parsed = definition.parse(reinterpret_cast<const char*>(zip.entryData), zip.entrySize);
    } catch (const std::bad_alloc&) {
    }
    // The entry can go at once, as the definition holds its own copies of the names.
    zip.closeEntry(true);
    if (!parsed) return absent;
    for (int part : {GLBodyDefinition::LEGS_SKIN, GLBodyDefinition::TORSO_SKIN, GLBodyDefinition::HEAD_SKIN}) {
        const char* skin = definition.names[part];
        // "*" and other names a model takes no skin from (see applySkin) need no entry.
        if (!std::isalpha(static_cast<unsigned char>(skin[0])) || zip.locate(skin)) continue;
        if (std::find(absent.begin(), absent.end(), skin) == absent.end()) absent.push_back(skin);
    }
    return absent;
}
