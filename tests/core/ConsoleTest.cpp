// The text console: its screen, history, commands and editor, and the folder
// it is confined to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Console.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// These codes overlap printable characters: 0x2E is also '.', 0x25 is '%' and 0x28 is '('. The
// virtualKey argument of key() is what tells VK_DELETE from the dot typed in "notes.txt".
constexpr char VK_BACK = 0x08, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
               VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E;

// A file that cannot be opened gives an empty string, so an expected "" does not prove that the
// file exists. Binary mode keeps line ends as they are on disk.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// An existing file is truncated. The stream closes on return, so the bytes are written before the
// console opens the file.
void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A root folder for the console with a sibling outside it.
class ConsoleTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    std::string root, outside;
    std::unique_ptr<Console> console;

    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        root = tmp.file("root");
        outside = tmp.file("outside");
        fs::create_directory(root);
        fs::create_directory(outside);
        fs::create_directory(root + "/sub");
        // The console takes no path: its root is the working folder at the moment of construction.
        // This guard therefore has to be alive when make_unique runs; built elsewhere, the console
        // would be confined to another folder.
        test::WorkingFolder in(root);
        ASSERT_TRUE(in.ok());
        console = std::make_unique<Console>();
    }

    // With the defaults a key is a plain character. ALT combinations go in as a character with alt
    // set, not as a virtual key.
    void key(char k, bool virtualKey = false, bool alt = false) { console->handleKey(k, virtualKey, alt); }
    void type(const std::string& text) {
        for (char c : text) key(c);
    }
    void enter(const std::string& command) {
        type(command);
        key(13);
    }
    std::string row(int i) {
        // lineText() gives null for a row that does not exist, and a std::string must not be made
        // from null, so a visible marker stands in for it.
        const char* t = console->lineText(i);
        return t ? t : "<null>";
    }
    // The rows written since the last n-th row from the bottom, oldest first.
    std::vector<std::string> lastRows(int n) {
        std::vector<std::string> out;
        // Row 27 is the bottom of the 28, so lastRows(4) reads rows 24 to 27.
        for (int i = Console::kRows - n; i < Console::kRows; ++i) out.push_back(row(i));
        return out;
    }
    // Opens the file in the editor, types, and saves.
    void edit(const std::string& name, const std::string& typed = "") {
        enter("e " + name);
        type(typed);
        // ALT+E saves and closes the editor. The typed text goes in at the cursor, which starts at
        // the top left, so "x" typed into a file holding "secret" gives "xsecret".
        key('e', false, true);
    }
};

TEST_F(ConsoleTest, StartsWithTheGreetingAndAPrompt) {
    EXPECT_EQ(lastRows(4), (std::vector<std::string>{"", "Type 'h' for help.", "", "> _"}));
    EXPECT_EQ(row(0), "");
    EXPECT_EQ(row(28), "<null>");
    EXPECT_EQ(row(-1), "<null>");
    // The temporary folder's path may itself run through a link, so the expected path is resolved
    // before the comparison.
    EXPECT_EQ(std::string(console->homeDirectory.text), fs::canonical(root).string());
    EXPECT_EQ(std::string(console->statusLine.text),
              "Row:      |Col:    |ALT+Q Quit|ALT+E Exit|ALT+[] {}|File: untitled.txt");
}

TEST_F(ConsoleTest, BackspaceKeepsThePromptAndTypingStopsBeforeTheLastColumn) {
    // Two letters meet three keys, and the row must end as the bare prompt: none of the keys may
    // eat into "> ".
    type("ab");
    key(VK_BACK, true);
    key(VK_LEFT, true);
    key(8);
    EXPECT_EQ(row(27), "> _");
    // The prompt takes 2 columns and 77 letters fill up to column 79, where the cursor mark
    // stands. The other 23 letters are dropped, not wrapped, so a typed command stays on one row.
    type(std::string(100, 'a'));
    EXPECT_EQ(row(27), "> " + std::string(77, 'a') + "_");
    EXPECT_EQ(console->column, 79);
    // In the console Home erases the typed text, whereas in the editor it moves the cursor.
    key(VK_HOME, true);
    EXPECT_EQ(row(27), "> _");
}

TEST_F(ConsoleTest, OutputWrapsAtEightyColumnsAndTheScreenIsARing) {
    // Output starts at the open prompt: 2 + 78 characters fill the 80 columns and the remaining 7
    // go to the next row. Unlike putLine(), putString() leaves that row open.
    console->putString(std::string(85, 'x').c_str());
    EXPECT_EQ(row(26), "> " + std::string(78, 'x'));
    EXPECT_EQ(row(27), std::string(7, 'x') + "_");
    // Once 30 lines have gone by, screen row r shows line r + 3, with row 27 left for the cursor.
    for (int i = 0; i < 30; ++i) console->putLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(row(27), "_");
    EXPECT_EQ(row(26), "line 29");
    EXPECT_EQ(row(0), "line 3");  // 28 rows: the oldest are overwritten
    // The row field is a position inside the ring and has to stay a valid index after wrapping. It
    // is not the screen row that lineText() takes.
    EXPECT_GE(console->row, 0);
    EXPECT_LT(console->row, Console::kRows);
}

TEST_F(ConsoleTest, HistoryStepsBackAndForth) {
    // With no history yet, the step back lands on index 31. That slot holds no command, so the
    // prompt stays bare.
    key(VK_UP, true);
    EXPECT_EQ(console->historyRecall, 31);
    EXPECT_EQ(row(27), "> _");
    key(VK_HOME, true);
    enter("h");
    enter("x");
    key(VK_UP, true);
    EXPECT_EQ(row(27), "> x_");
    key(VK_UP, true);
    EXPECT_EQ(row(27), "> h_");
    key(VK_DOWN, true);
    EXPECT_EQ(row(27), "> x_");
    key(VK_DOWN, true);
    EXPECT_EQ(row(27), "> _");
    // One Down too many: recall stops at the write position, where the row is empty, and does not
    // run on into older slots.
    key(VK_DOWN, true);
    EXPECT_EQ(row(27), "> _");
    EXPECT_EQ(console->historyRecall, console->historyWrite);
}

struct CommandCase {
    const char* line;
    std::vector<std::string> output;  // rows between the command and the new prompt
};

TEST_F(ConsoleTest, CommandsPrintTheirAnswers) {
    // "HELP me" gets the same answer as "h", so capitals, a longer word and trailing text are
    // accepted. "Xylophone" shows that a longer word can still be unknown.
    const CommandCase cases[] = {
        {"", {}},
        {"x", {"Unknown command."}},
        {"Xylophone", {"Unknown command."}},
        {"g", {"Command missing."}},
        {"d nowhere", {"Directory not found."}},
        {"HELP me",
         {"List of valid commands:", "h            : show this list.", "g <command>  : run external program.",
          "d [dirname]  : list files/change dir.", "e [filename] : open editor/edit file."}},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.line);
        enter(c.line);
        // The echoed command and the fresh prompt frame the answer: a case with one output row
        // compares three rows, the empty command two.
        std::vector<std::string> expected = {std::string("> ") + c.line};
        expected.insert(expected.end(), c.output.begin(), c.output.end());
        expected.push_back("> _");
        EXPECT_EQ(lastRows(int(expected.size())), expected);
    }
    // Only a line that starts with the prompt is a command.
    console->runCommand("h");
    EXPECT_EQ(row(27), "> _");
    // The refused "d nowhere" has not set a directory.
    EXPECT_EQ(std::string(console->consoleDirectory.text), "");
}

TEST_F(ConsoleTest, DirectoryListsFoldersFirstWithoutChangingTheProcessDirectory) {
    // The files are created in reverse name order, so the sorted listing cannot simply be the
    // order of creation.
    spit(root + "/sub/b.txt", "b");
    spit(root + "/sub/a.txt", "a");
    fs::create_directory(root + "/sub/inner");
    const std::string before = fs::current_path().string();
    const std::string sub = fs::canonical(root + "/sub").string();
    enter("d sub");
    EXPECT_EQ(lastRows(8), (std::vector<std::string>{"> d sub", "  " + sub, "D \\.", "D \\..", "D \\inner", "  a.txt",
                                                     "  b.txt", "> _"}));
    EXPECT_EQ(std::string(console->consoleDirectory.text), sub);
    // The console keeps its directory as text of its own. Changing the process directory instead
    // would shift relative paths for the rest of the program.
    EXPECT_EQ(fs::current_path().string(), before);
    // Without a name, "d" lists the current directory again. The same eight rows come out, so the
    // path line falls on row 28 - 8 + 1 = 21.
    enter("d");
    EXPECT_EQ(row(21), "  " + sub);
    enter("d ..");
    EXPECT_EQ(std::string(console->consoleDirectory.text), fs::canonical(root).string());
}

// At the root neither ".." nor a link that leads out is listed, since 'd'
// would refuse them; a link to a folder inside is.
TEST_F(ConsoleTest, TheListingOffersOnlyFoldersItEnters) {
    fs::create_directory_symlink(outside, root + "/linkout");
    fs::create_directory_symlink(root + "/sub", root + "/linkin");
    enter("d");
    EXPECT_EQ(lastRows(5),
              (std::vector<std::string>{"  " + fs::canonical(root).string(), "D \\.", "D \\linkin", "D \\sub", "> _"}));
    // The stored directory is the link's resolved target, not the name it was entered by, so later
    // checks against the root work on the real place.
    enter("d linkin");
    EXPECT_EQ(std::string(console->consoleDirectory.text), fs::canonical(root + "/sub").string());
}

TEST_F(ConsoleTest, DirectoryChangesStayInsideTheRoot) {
    fs::create_directory_symlink(outside, root + "/linkout");
    fs::create_directory(tmp.file("rootsibling"));  // shares the root's name as a prefix
    spit(root + "/file.txt", "");
    enter("d sub");
    const std::string sub = console->consoleDirectory.text;
    // The words are tried from inside sub, so "../.." climbs one level above the root.
    // "../../rootsibling" would pass a check that compares leading characters without a separator
    // after "root".
    const std::string words[] = {
        "../outside", "../..", outside, "linkout", "/", "../../rootsibling", "file.txt", std::string(5000, 'n')};
    for (const std::string& word : words) {
        SCOPED_TRACE(word.substr(0, 40));
        // Typing stops after 77 characters, so the 5000-character word can reach the command whole
        // only through runCommand(), which needs the prompt in front of it.
        console->runCommand(("> d " + word).c_str());
        EXPECT_EQ(row(26), "> Directory not found.");  // printed after the open prompt
        EXPECT_EQ(std::string(console->consoleDirectory.text), sub);
        // runCommand() opens no new prompt itself, and the next word's message is expected after
        // an open one.
        console->prompt();
    }
}

TEST_F(ConsoleTest, EditorOpensAndSavesBesideTheConsoleDirectory) {
    // The last line has no newline here. It still counts as a line, and saving gives it one.
    spit(root + "/sub/notes.txt", "one\ntwo");
    enter("d sub");
    // The bare name is looked up in the console directory, set by the "d sub" before it.
    enter("e notes.txt");
    ASSERT_TRUE(console->editing);
    EXPECT_EQ(console->lines.count, 2);
    EXPECT_EQ(row(0), "one");
    EXPECT_EQ(row(1), "two");
    EXPECT_EQ(row(2), "<null>");
    key(VK_END, true);
    type("!");
    key('e', false, true);
    EXPECT_FALSE(console->editing);
    EXPECT_EQ(slurp(root + "/sub/notes.txt"), "one!\ntwo\n");
    // The console screen is as it was, with its prompt.
    EXPECT_EQ(row(27), "> _");
}

TEST_F(ConsoleTest, EmptyFileGivesOneLineAndSavesANewline) {
    spit(root + "/empty.txt", "");
    enter("e empty.txt");
    // Even zero bytes give the cursor a line to stand on. That line is written back as a lone
    // newline, so an empty file grows by one byte.
    EXPECT_EQ(console->lines.count, 1);
    EXPECT_EQ(row(0), "");
    // ALT+E works with a capital letter too.
    key('E', false, true);
    EXPECT_EQ(slurp(root + "/empty.txt"), "\n");
    // A file that does not exist opens empty too, and is made on saving.
    edit("fresh.txt", "hi");
    EXPECT_EQ(slurp(root + "/fresh.txt"), "hi\n");
}

TEST_F(ConsoleTest, LongLinesAndLineEndsRoundTrip) {
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "line " + std::to_string(i) + "\n";
    const std::string files[] = {many, "mixed\r\nends\nkept\r\n", "\xe4\xb8\x80\x01\x7f\tbytes\n",
                                 std::string(3000, 'q') + "\nshort\n", "dos\r\nlines\r\n\r\nend\r\n"};
    for (const std::string& bytes : files) {
        spit(root + "/f.txt", bytes);
        enter("e f.txt");
        // The count equals the number of newlines because each of these files ends with one;
        // "one\ntwo" would give 2 lines for 1 newline.
        EXPECT_EQ(console->lines.count, std::count(bytes.begin(), bytes.end(), '\n'));
        if (bytes.rfind("dos", 0) == 0) {
            // The carriage returns are taken out of the text in memory and come back on saving, as
            // the byte comparison below shows.
            EXPECT_EQ(std::string(console->lines.data[0]->text).find('\r'), std::string::npos);
        }
        key('e', false, true);
        EXPECT_EQ(slurp(root + "/f.txt"), bytes);
    }
    // Opening by name reads the file again and replaces the lines held: "dos", "lines", an empty
    // one and "end" make 4, not 8.
    enter("e f.txt");
    EXPECT_EQ(console->lines.count, 4);
}

// The editor's lines end at their first NUL: a file holding one is not opened,
// so it can never be saved cut short; what the editor held stays.
TEST_F(ConsoleTest, AFileWithNulBytesIsRefusedAndKeptWhole) {
    // This fills the editor first, so that the end of the test can show what a refused file leaves
    // in it.
    edit("kept.txt", "mine");
    std::string binary;
    // The first byte, at i = 0, is the NUL that makes this file binary.
    for (int i = 0; i < 200; ++i) binary += char(i * 7);
    // The length is given because a string made from the bare literal would end at the embedded
    // NUL, after 8 characters.
    const std::string files[] = {std::string("29 bytes\0of text\nwith a NUL\n", 29), binary};
    for (const std::string& bytes : files) {
        spit(root + "/nul.txt", bytes);
        enter("e nul.txt");
        EXPECT_FALSE(console->editing);
        EXPECT_EQ(row(26), "Binary file not opened.");
        EXPECT_EQ(row(27), "> _");
        key('e', false, true);  // no editor to save from
        EXPECT_EQ(slurp(root + "/nul.txt"), bytes);
    }
    // Without a name, "e" resumes the editor, and both its text and its file name are still those
    // of kept.txt.
    enter("e");
    ASSERT_TRUE(console->editing);
    EXPECT_EQ(row(0), "mine");
    EXPECT_STREQ(console->fileName.text, "kept.txt");
}

TEST_F(ConsoleTest, EditorNeverWritesOutsideTheRootOrThroughALink) {
    spit(outside + "/secret.txt", "secret\n");
    fs::create_symlink(outside + "/secret.txt", root + "/link.txt");
    // A hard link cannot be told from an ordinary file by its path, so the outside file is at risk
    // through this name unless saving creates a new file.
    fs::create_hard_link(outside + "/secret.txt", root + "/hard.txt");
    fs::create_directory_symlink(outside, root + "/linkdir");

    // Names whose folder lies outside, or that name no file: one empty line, nothing saved.
    const std::string refused[] = {
        "../outside/secret.txt", outside + "/secret.txt", "linkdir/secret.txt", "linkdir/new.txt", ".", "..", "sub/",
        std::string(5000, 'n')};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name.substr(0, 40));
        enter("e " + name);
        EXPECT_EQ(console->lines.count, 1);
        EXPECT_EQ(row(0), "");
        type("overwritten");
        key('e', false, true);
        EXPECT_EQ(slurp(outside + "/secret.txt"), "secret\n");
    }
    // "linkdir/new.txt" names nothing that exists, so the check has to be on the folder: looking
    // at the file alone would find no link.
    EXPECT_FALSE(fs::exists(outside + "/new.txt"));

    // A link at the name is not read through, and saving replaces the link itself.
    edit("link.txt", "mine");
    EXPECT_FALSE(fs::is_symlink(root + "/link.txt"));
    EXPECT_EQ(slurp(root + "/link.txt"), "mine\n");
    // Saving a hard link gives the name a file of its own.
    edit("hard.txt", "x");
    EXPECT_EQ(slurp(root + "/hard.txt"), "xsecret\n");
    EXPECT_EQ(slurp(outside + "/secret.txt"), "secret\n");
    // No temporary file is left behind.
    int entries = 0;
    // The comparison counts as 1 for a name that starts with a dot, which an unfinished save would
    // have left here.
    for (auto& e : fs::directory_iterator(root)) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);
}

TEST_F(ConsoleTest, AFailedSaveKeepsTheOldFile) {
    spit(root + "/sub/kept.txt", "old\n");
    enter("e sub/kept.txt");
    type("new");
    // Write permission is taken from the folder, not the file: a save that puts a new file in
    // place fails there, while the old file could still be opened for writing.
    fs::permissions(root + "/sub", fs::perms::owner_read | fs::perms::owner_exec);
    key('e', false, true);
    // Given back before the checks, so that the temporary folder can be removed whatever they
    // find.
    fs::permissions(root + "/sub", fs::perms::owner_all);
    EXPECT_FALSE(console->editing);
    // Permission bits do not stop the superuser, whose save may succeed, so the content is checked
    // for other users.
    if (::geteuid() != 0) {
        EXPECT_EQ(slurp(root + "/sub/kept.txt"), "old\n");
    }
}

TEST_F(ConsoleTest, EditorKeysMoveAndEditAtTheEnds) {
    spit(root + "/five.txt", "a\nbb\nccc\ndddd\neeeee\n");
    enter("e five.txt");
    // Page Down stops at the last line, index 4, and shows it on the bottom text row, 26, so
    // topLine becomes 4 - 26 = -22. Screen row r shows line topLine + r: row 21 would be line -1,
    // hence null. Row 27 belongs to the status line.
    key(VK_NEXT, true);
    EXPECT_EQ(console->cursorRow, 4);
    EXPECT_EQ(console->topLine, -22);
    EXPECT_EQ(row(21), "<null>");
    EXPECT_EQ(row(26), "eeeee");
    key(VK_END, true);
    key(VK_DELETE, true);  // end of the last line
    key(VK_RIGHT, true);
    EXPECT_EQ(console->cursorColumn, 5);
    key(VK_PRIOR, true);
    EXPECT_EQ(console->cursorRow, 0);
    EXPECT_EQ(console->topLine, 0);
    EXPECT_EQ(console->cursorColumn, 1);  // clamped to "a"
    key(VK_HOME, true);
    key(VK_BACK, true);  // start of the first line
    key(VK_LEFT, true);
    key(VK_UP, true);
    EXPECT_EQ(console->lines.count, 5);
    EXPECT_EQ(console->cursorRow, 0);
    EXPECT_EQ(console->cursorColumn, 0);

    // Enter splits, Backspace at column 0 joins, Delete at a line's end joins.
    key(VK_DOWN, true);
    key(VK_RIGHT, true);
    // The cursor stands between the two letters of "bb", so both halves are "b" and it moves to
    // the start of the second.
    key(13);
    EXPECT_EQ(row(1), "b");
    EXPECT_EQ(row(2), "b");
    EXPECT_EQ(console->cursorRow, 2);
    key(8);
    EXPECT_EQ(row(1), "bb");
    // After the join the cursor stands at the seam, not at the end of the joined line.
    EXPECT_EQ(console->cursorColumn, 1);
    key(VK_END, true);
    key(VK_DELETE, true);
    EXPECT_EQ(row(1), "bbccc");
    EXPECT_EQ(console->lines.count, 4);
    // Tab inserts two spaces, ALT+[ and ALT+] insert the braces, and a '[' without ALT is itself.
    // They go in at column 2, where Delete joined the lines.
    key(9);
    key('[', false, true);
    key(']', false, true);
    type("[q");
    EXPECT_EQ(row(1), "bb  {}[qccc");
    key(VK_HOME, true);
    // Left at column 0 goes to the end of the line above, which is column 1 of "a".
    key(VK_LEFT, true);
    EXPECT_EQ(console->cursorRow, 0);
    EXPECT_EQ(console->cursorColumn, 1);

    // ALT+Q leaves without saving and "e" alone resumes where it was.
    key('q', false, true);
    EXPECT_FALSE(console->editing);
    EXPECT_EQ(slurp(root + "/five.txt"), "a\nbb\nccc\ndddd\neeeee\n");
    enter("e");
    EXPECT_TRUE(console->editing);
    EXPECT_EQ(row(1), "bb  {}[qccc");
}

TEST_F(ConsoleTest, TheViewScrollsWithTheCursor) {
    std::string bytes;
    for (int i = 0; i < 60; ++i) bytes += std::to_string(i) + "\n";
    spit(root + "/many.txt", bytes);
    enter("e many.txt");
    // Rows 0 to 26 show text, so the 27th step down pushes the view by one line.
    for (int i = 0; i < 27; ++i) key(VK_DOWN, true);
    EXPECT_EQ(console->topLine, 1);
    EXPECT_EQ(row(26), "27");
    // A page is 26 lines, one less than the view shows: 27 + 26 = 53, with the top at 53 - 26 =
    // 27. Two pages up lead back to 1.
    key(VK_NEXT, true);
    EXPECT_EQ(console->cursorRow, 53);
    EXPECT_EQ(console->topLine, 27);
    key(VK_PRIOR, true);
    key(VK_PRIOR, true);
    EXPECT_EQ(console->cursorRow, 1);
    EXPECT_EQ(console->topLine, 1);
}

TEST_F(ConsoleTest, StatusLineLeavesNoDigitOfALongerNumber) {
    spit(root + "/wide.txt", std::string(120, 'w'));
    enter("e wide.txt");
    for (int i = 0; i < 100; ++i) key(VK_RIGHT, true);
    // Three digits and the blank after them reach position 19, where the bar stood.
    EXPECT_EQ(row(27).substr(0, 24), "Row: 0    |Col: 100 ALT+");
    key(VK_HOME, true);
    for (int i = 0; i < 9; ++i) key(VK_RIGHT, true);
    // Going from 100 to 9 has to blank both old zeros and bring the bar back; otherwise the column
    // would read 900.
    EXPECT_EQ(row(27), "Row: 0    |Col: 9  |ALT+Q Quit|ALT+E Exit|ALT+[] {}|File: wide.txt");
}

TEST_F(ConsoleTest, ProgramsStartInTheConsoleDirectoryAndAreReaped) {
    enter("d sub");
    // The program gets a relative name, so the place where the file appears tells which directory
    // it was started in.
    enter("g /usr/bin/touch made.txt");
    const std::string made = root + "/sub/made.txt";
    // The program runs beside the test, so its file is awaited for up to 500 steps of 10 ms.
    for (int i = 0; i < 500 && !fs::exists(made); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(made));
    // The process still waits for its own children.
    struct sigaction action;
    // A null action makes sigaction() report the current one without changing it.
    ASSERT_EQ(::sigaction(SIGCHLD, nullptr, &action), 0);
    EXPECT_NE(action.sa_handler, SIG_IGN);
    // With SIGCHLD ignored the system would discard the exit status of children, and std::system()
    // could not report the 3.
    int status = std::system("exit 3");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // A bare name is not looked up on PATH.
    enter("g touch bare.txt");
    // Nothing signals that a program did not start, so the test allows it some time before
    // looking.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(root + "/sub/bare.txt"));
}

// No fixture is used: the global object has to show its prompt without any call from here.
TEST(ConsoleObject, TheProgramConsoleIsBuiltAtStart) {
    EXPECT_EQ(std::string(gConsole.lineText(27)), "> _");
    EXPECT_FALSE(gConsole.editing);
}

}  // namespace
