/*
 * Writes a body's text and checks its animation table against the models. writeBodyDefinition
 * tests names, line counts and each line before it adds anything, so a refusal leaves the text
 * empty. It knows nothing of frame counts; checkBodyAnimations covers those separately, by turning
 * each line into the engine's record with range and passing that to checkAnimation.
 */
#include "tools/model/BodyDefinition.h"

namespace modelwriter {
namespace {

// Returns false so that a check can report and leave in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The reader splits at space, tab, comma and CR, and runs a name on across a
// bare LF, so none of them may appear in a name.
bool checkToken(const std::string& token, const char* what, std::string* error) {
    if (!token.empty() && token.find_first_of(" \t,\r\n", 0) == std::string::npos &&
        token.find('\0') == std::string::npos)
        return true;
    return fail(error, std::string(".mdl: ") + what + " \"" + token + "\" is empty or holds a separator");
}

bool checkLine(const BodyAnimation& a, std::string* error) {
    if (a.first < 0 || a.count == 0 || a.looping < 0 || a.fps < 0)
        return fail(error, ".mdl: animation " + std::to_string(a.first) + " " + std::to_string(a.count) + " " +
                               std::to_string(a.looping) + " " + std::to_string(a.fps) + " is not a valid line");
    const int length = a.count < 0 ? -a.count : a.count;
    // looping counts the end frame, so it may equal the length: 5 frames may loop over 5, which
    // range turns into a step back of 4.
    if (a.looping > length)
        return fail(error, ".mdl: animation at " + std::to_string(a.first) + " loops over more frames than it has");
    return true;
}

}  // namespace

Animation BodyAnimation::range() const {
    Animation a;
    a.first = first;
    // Frames 10 to 14 forward are first 10, count 5 and give last 14. Backward the count is -5 and
    // last becomes -5 - 10 + 1 = -14, whose sign marks the direction.
    a.last = count >= 0 ? first + count - 1 : count - first + 1;
    a.loop = looping != 0 ? looping - 1 : 0;
    a.fps = fps;
    return a;
}

bool writeBodyDefinition(const BodyDefinition& body, std::string& text, std::string* error) {
    text.clear();
    const std::string* names[6] = {&body.legsModel, &body.legsSkin,  &body.torsoModel,
                                   &body.torsoSkin, &body.headModel, &body.headSkin};
    const char* what[6] = {"legs model", "legs skin", "torso model", "torso skin", "head model", "head skin"};
    for (int k = 0; k < 6; ++k)
        if (!checkToken(*names[k], what[k], error)) return false;

    // Looks for ".md3" anywhere in the name and in lower case only.
    const bool animated = body.torsoModel.find(".md3") != std::string::npos;
    const size_t s = body.shared.size(), t = body.torsoOnly.size(), g = body.legsOnly.size();
    if (!animated && s + t + g != 0)
        return fail(error, ".mdl: animation lines are read only for an \".md3\" torso; the models carry their own");
    // Without a header the text doesn't state how its lines divide among the three tables, so the
    // counts must be exactly the assumed ones.
    if (!body.header && animated && (s != 6 || t != 7 || g != 12))
        return fail(error, ".mdl: without a header the table must hold 6 shared, 7 torso and 12 legs lines");
    // Without a header a text starting "MOD " would be taken for one.
    if (!body.header && body.legsModel == "MOD") return fail(error, ".mdl: a legs model named \"MOD\" needs a header");
    for (const std::vector<BodyAnimation>* lines : {&body.shared, &body.torsoOnly, &body.legsOnly})
        for (const BodyAnimation& a : *lines)
            if (!checkLine(a, error)) return false;

    const char* eol = body.crlf ? "\r\n" : "\n";
    if (body.header) text += "MOD " + std::to_string(s) + " " + std::to_string(t) + " " + std::to_string(g) + eol;
    for (int k = 0; k < 6; ++k) text += (k ? " " : "") + *names[k];
    // A CR ends the last name; with bare LF line ends a space must.
    text += body.crlf ? "\r\n" : " \n";
    // The order must match the counts in the header, since nothing else in the text separates the
    // tables.
    for (const std::vector<BodyAnimation>* lines : {&body.shared, &body.torsoOnly, &body.legsOnly})
        for (const BodyAnimation& a : *lines)
            text += std::to_string(a.first) + " " + std::to_string(a.count) + " " + std::to_string(a.looping) + " " +
                    std::to_string(a.fps) + eol;
    return true;
}

bool checkBodyAnimations(const BodyDefinition& body, size_t legsFrames, size_t torsoFrames, std::string* error) {
    const struct {
        const char* part;
        const std::vector<BodyAnimation>& own;
        size_t frames;
    } tables[] = {{"legs", body.legsOnly, legsFrames}, {"torso", body.torsoOnly, torsoFrames}};
    // Shared lines are checked once for each part, because both play them: frames 0 to 29 fit legs
    // of 30 frames but fail for a torso of 20.
    for (const auto& table : tables)
        for (const std::vector<BodyAnimation>* lines : {&body.shared, &table.own})
            for (const BodyAnimation& line : *lines) {
                // Kept apart from error so that the part's name can be put in front.
                std::string message;
                if (!checkAnimation(line.range(), table.frames, &message))
                    return fail(error, std::string(".mdl: ") + table.part + " " + message);
            }
    return true;
}

}  // namespace modelwriter
