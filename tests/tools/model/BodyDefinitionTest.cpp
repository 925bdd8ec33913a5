// The definition text is read back the way the engine reads it: tokens split
// at space, tab, comma and CR but not at LF, lines found by their LF.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "tests/tools/model/CaseName.h"
#include "tools/model/BodyDefinition.h"

using namespace modelwriter;

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// The tokens from position at onwards.
std::vector<std::string> tokens(const std::string& text, size_t at, size_t count) {
    std::vector<std::string> out;
    while (out.size() < count && at < text.size()) {
        while (at < text.size() && separator(text[at])) ++at;
        size_t end = at;
        while (end < text.size() && !separator(text[end])) ++end;
        // A token may run across a line end: for "MOD 0 0 0" and LF before the names, the fourth
        // token is the last 0, the LF and the first name together. A CR before the LF ends the
        // token sooner.
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// An optional sign and the leading digits.
int number(const std::string& token) {
    // Stopping at the first other character is what lets a token that runs on past an LF still
    // give its own number: "16", LF, "20" reads as 16. A token without leading digits gives 0.
    size_t k = 0;
    int sign = 1;
    if (k < token.size() && (token[k] == '-' || token[k] == '+')) sign = token[k++] == '-' ? -1 : 1;
    int v = 0;
    while (k < token.size() && std::isdigit(static_cast<unsigned char>(token[k]))) v = v * 10 + (token[k++] - '0');
    return sign * v;
}

// What readBody found, with the lines for both models already copied into each table. When reading
// stops early the tables stay empty, so callers assert their sizes before indexing.
struct ReadBody {
    bool header = false;
    std::vector<std::string> names;
    std::vector<std::array<int, 4>> legs, torso;  // first, last, loop frames, fps
};

ReadBody readBody(const std::string& text) {
    std::vector<size_t> lineStarts = {0};
    for (size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\n') lineStarts.push_back(k + 1);
    ReadBody body;
    // The counts of shared, torso and legs lines that hold when the text has no header; a header
    // replaces all three and moves the names to the second line.
    size_t s = 6, t = 7, g = 12, line = 0;
    if (text.compare(0, 4, "MOD ") == 0) {
        const std::vector<std::string> h = tokens(text, 0, 4);
        EXPECT_EQ(h.size(), 4u);
        if (h.size() < 4) return body;
        body.header = true;
        s = size_t(number(h[1])), t = size_t(number(h[2])), g = size_t(number(h[3]));
        line = 1;
    }
    EXPECT_LT(line, lineStarts.size());
    if (line >= lineStarts.size()) return body;
    body.names = tokens(text, lineStarts[line], 6);
    // A torso name without .md3 has no animation lines to read, so the body is returned with its
    // names and empty tables.
    if (body.names.size() < 6 || body.names[2].find(".md3") == std::string::npos) return body;
    std::vector<std::array<int, 4>> records;
    for (size_t k = 0; k < s + t + g; ++k) {
        const size_t at = line + 1 + k;
        EXPECT_LT(at, lineStarts.size()) << "line " << at << " missing";
        if (at >= lineStarts.size()) return body;
        const std::vector<std::string> n = tokens(text, lineStarts[at], 4);
        EXPECT_GE(n.size(), 3u);
        if (n.size() < 3) return body;
        const int first = number(n[0]), count = number(n[1]), looping = number(n[2]);
        const int fps = n.size() > 3 ? number(n[3]) : 1;
        // A negative count gives a negative last frame, which marks backward play: first 10 with
        // count 5 ends at 14, with count -5 at -5 - 10 + 1 = -14. Looping is stored one less,
        // except that 0 stays 0.
        records.push_back({first, count >= 0 ? first + count - 1 : count - first + 1, looping ? looping - 1 : 0, fps});
    }
    // The lines stand in the order shared, torso, legs. The torso table is thus one unbroken run,
    // while the legs table has to skip the t torso lines in the middle.
    body.legs.assign(records.begin(), records.begin() + long(s));
    body.legs.insert(body.legs.end(), records.begin() + long(s + t), records.end());
    body.torso.assign(records.begin(), records.begin() + long(s + t));
    return body;
}

std::array<int, 4> asArray(const Animation& a) { return {a.first, a.last, a.loop, a.fps}; }

// Builds a valid body with the given table sizes, which the tests then change. The looping values
// stay at 3 or less, within the 5 frames of each line, so the writer has no ground to refuse them.
BodyDefinition body(size_t s, size_t t, size_t g) {
    BodyDefinition b;
    b.legsModel = "models/man/legs.md3";
    b.legsSkin = "models/man/skin.jpg";
    b.torsoModel = "models/man/torso.md3";
    b.torsoSkin = "*";
    b.headModel = "models/man/head.md3";
    b.headSkin = "*";
    int line = 1;  // every line distinct: line n starts at frame 10 n
    auto fill = [&](std::vector<BodyAnimation>& lines, size_t count) {
        for (size_t k = 0; k < count; ++k, ++line) lines.push_back({10 * line, line % 3 ? 5 : -5, line % 4, 15 + line});
    };
    fill(b.shared, s);
    fill(b.torsoOnly, t);
    fill(b.legsOnly, g);
    return b;
}

}  // namespace

TEST(BodyDefinition, HeaderCountsSplitTheTablesWithEitherLineEnd) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        BodyDefinition b = body(2, 1, 3);
        b.crlf = crlf;
        std::string text, error;
        ASSERT_TRUE(writeBodyDefinition(b, text, &error)) << error;
        EXPECT_EQ(text.rfind(crlf ? "MOD 2 1 3\r\n" : "MOD 2 1 3\n", 0), 0u) << text;
        const ReadBody read = readBody(text);
        EXPECT_TRUE(read.header);
        // The last name must not run on into the first animation line.
        EXPECT_EQ(read.names, (std::vector<std::string>{b.legsModel, b.legsSkin, b.torsoModel, b.torsoSkin, b.headModel,
                                                        b.headSkin}));
        // Legs: lines 1, 2, 4, 5, 6; torso: lines 1, 2, 3.
        const BodyAnimation* legs[] = {&b.shared[0], &b.shared[1], &b.legsOnly[0], &b.legsOnly[1], &b.legsOnly[2]};
        const BodyAnimation* torso[] = {&b.shared[0], &b.shared[1], &b.torsoOnly[0]};
        ASSERT_EQ(read.legs.size(), 5u);
        ASSERT_EQ(read.torso.size(), 3u);
        for (size_t k = 0; k < 5; ++k) EXPECT_EQ(read.legs[k], asArray(legs[k]->range())) << "legs " << k;
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(read.torso[k], asArray(torso[k]->range())) << "torso " << k;
    }
}

TEST(BodyDefinition, WithoutHeaderTheDefaultTableFollowsTheNames) {
    // These sizes must match the default counts in readBody, as no header carries them. Legs then
    // have 6 + 12 = 18 entries and the torso 6 + 7 = 13, and the checks below look at the joints
    // and ends.
    BodyDefinition b = body(6, 7, 12);
    b.header = false;
    std::string text, error;
    ASSERT_TRUE(writeBodyDefinition(b, text, &error)) << error;
    EXPECT_EQ(text.rfind(b.legsModel + " ", 0), 0u);
    const ReadBody read = readBody(text);
    EXPECT_FALSE(read.header);
    ASSERT_EQ(read.names.size(), 6u);
    EXPECT_EQ(read.names[5], "*");
    ASSERT_EQ(read.legs.size(), 18u);
    ASSERT_EQ(read.torso.size(), 13u);
    EXPECT_EQ(read.legs[6], asArray(b.legsOnly[0].range()));
    EXPECT_EQ(read.legs[17], asArray(b.legsOnly[11].range()));
    EXPECT_EQ(read.torso[12], asArray(b.torsoOnly[6].range()));
}

TEST(BodyDefinition, MdxTorsoCarriesItsOwnAnimations) {
    BodyDefinition b = body(0, 0, 0);
    b.torsoModel = "models/man/torso.mdx";
    std::string text, error;
    ASSERT_TRUE(writeBodyDefinition(b, text, &error)) << error;
    EXPECT_EQ(text,
              "MOD 0 0 0\n" + b.legsModel + " " + b.legsSkin + " " + b.torsoModel + " * " + b.headModel + " * \n");
    // With an mdx torso a single animation line is enough for the write to fail, and the text of
    // the earlier success must be cleared.
    b.legsOnly.push_back({0, 1, 0, 1});
    EXPECT_FALSE(writeBodyDefinition(b, text, &error));
    EXPECT_TRUE(text.empty());
}

TEST(BodyDefinition, LineGivesTheEngineRange) {
    const struct {
        BodyAnimation line;
        Animation range;
    } cases[] = {
        {{10, 5, 3, 20}, {10, 14, 2, 20}}, {{10, -5, 0, 20}, {10, -14, 0, 20}},  // plays 14 down to 10
        {{4, 3, 1, 8}, {4, 6, 0, 8}},                                            // looping 1 is no loop, as 0 is
        {{4, 3, 0, 8}, {4, 6, 0, 8}},      {{150, 7, 7, 12}, {150, 156, 6, 12}},
    };
    for (const auto& c : cases) {
        const Animation got = c.line.range();
        EXPECT_EQ(asArray(got), asArray(c.range)) << c.line.first << " " << c.line.count << " " << c.line.looping;
    }
}

TEST(BodyDefinition, TablesAreCheckedAgainstTheModelsFrames) {
    // Frames count from 0, so a line reaching frame 156 needs 157 of them. The backward torso line
    // reaches 4 + 3 - 1 = 6 and needs 7. Each failing call is one frame short for one model, which
    // the error must name.
    BodyDefinition b = body(1, 1, 1);
    b.shared = {{0, 4, 0, 10}};
    b.torsoOnly = {{4, -3, 0, 10}};  // frames 6 down to 4
    b.legsOnly = {{150, 7, 7, 12}};  // reaches frame 156
    std::string error;
    EXPECT_TRUE(checkBodyAnimations(b, 157, 7, &error)) << error;
    EXPECT_FALSE(checkBodyAnimations(b, 156, 7, &error));
    EXPECT_NE(error.find("legs"), std::string::npos) << error;
    EXPECT_FALSE(checkBodyAnimations(b, 157, 6, &error));
    EXPECT_NE(error.find("torso"), std::string::npos) << error;
}

namespace {

// One way to spoil a body that is otherwise accepted, so that the refusal can be put down to this
// change alone.
struct BodyRefusal {
    const char* what;
    std::function<void(BodyDefinition&)> change;
};

// Has to stand in the namespace of BodyRefusal, where GoogleTest finds it by argument lookup.
void PrintTo(const BodyRefusal& c, std::ostream* out) { *out << c.what; }

const BodyRefusal kBodyRefusals[] = {
    {"empty name", [](BodyDefinition& b) { b.headModel.clear(); }},
    {"space in a name", [](BodyDefinition& b) { b.legsSkin = "my skin.jpg"; }},
    {"comma in a name", [](BodyDefinition& b) { b.torsoModel = "a,b.md3"; }},
    {"tab in a name", [](BodyDefinition& b) { b.headSkin = "a\tb"; }},
    {"CR in a name", [](BodyDefinition& b) { b.legsModel = "a\rb"; }},
    {"LF in a name", [](BodyDefinition& b) { b.headSkin = "a\nb"; }},
    {"no header with other counts", [](BodyDefinition& b) { b.header = false; }},
    {"legs named MOD without header",
     [](BodyDefinition& b) {
         // The default sizes make leaving out the header legal, so the name is what remains to
         // refuse: the text would start with "MOD " and be read as a header.
         b = body(6, 7, 12);
         b.header = false;
         b.legsModel = "MOD";
     }},
    {"count of 0", [](BodyDefinition& b) { b.legsOnly[0].count = 0; }},
    {"negative first frame", [](BodyDefinition& b) { b.shared[0].first = -1; }},
    {"loop longer than the animation",
     [](BodyDefinition& b) {
         // Three frames played backward with looping 4: the length to compare with is the count
         // without its sign.
         b.torsoOnly[0] = {0, -3, 4, 10};
     }},
    {"negative frame rate", [](BodyDefinition& b) { b.shared[1].fps = -5; }},
};

class BodyDefinitionRefusal : public ::testing::TestWithParam<BodyRefusal> {};

}  // namespace

TEST_P(BodyDefinitionRefusal, LeavesNoText) {
    BodyDefinition b = body(2, 1, 3);
    GetParam().change(b);
    // Starting from "old" shows that a refusal clears the text and does not merely leave it
    // unwritten.
    std::string text = "old", error;
    EXPECT_FALSE(writeBodyDefinition(b, text, &error));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(error.rfind(".mdl: ", 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(Bodies, BodyDefinitionRefusal, ::testing::ValuesIn(kBodyRefusals), caseName<BodyRefusal>);
