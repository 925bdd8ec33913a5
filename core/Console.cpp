/*
 * Runs a text console and a small text editor behind one key handler and one row reader, with
 * editing choosing between them. In console mode characters go into a ring of screen rows, and
 * Enter passes the finished row to runCommand, which lists or changes folders, starts programs or
 * opens a file. In the editor, keys change lines held in memory, and Alt+E writes them out through
 * saveFile. Changing folder, opening and saving all turn a path into its canonical form with
 * resolve before inside compares it with homeDirectory, and that order must stay.
 */
#include "core/Console.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/Keys.h"
#include "platform/System.h"

// Constructed at namespace scope, so homeDirectory is fixed at program start and a later change of
// the process's directory does not move it.
Console gConsole;

namespace {

// refreshStatusLine writes numbers at fixed offsets into this text, so a change to the wording
// before "Col:" must be matched there.
const char kStatusFields[] = "Row:      |Col:    |ALT+Q Quit|ALT+E Exit|ALT+[] {}|File: ";
// The editor gives its bottom row to the status line; scrolling and paging count only the rows
// above it.
constexpr int kTextRows = Console::kRows - 1;
constexpr int kMaxProgramWords = 15;

// Accepts 32 to 126, so control characters, DEL (127) and bytes of 128 and up are refused. The
// casts make the test the same whether char is signed or not.
bool printable(char c) { return (unsigned char)c >= 32 && (unsigned char)c < 127; }

// The canonical path of word taken relative to base, or empty when it does not exist.
std::string resolve(const std::string& base, const std::string& word) {
    // An absolute word ignores base, so the result can lie anywhere in the file system; callers
    // that need the limit test it with inside.
    std::string full = !word.empty() && word[0] == '/' ? word : base + "/" + word;
    // With a null buffer realpath allocates the result, which has to be released with free.
    char* real = ::realpath(full.c_str(), nullptr);
    if (!real) return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

// Whether a canonical path lies in the root, component by component.
bool inside(const std::string& root, const std::string& path) {
    // An empty root contains nothing, so an unknown home directory refuses all paths instead of
    // matching them all.
    if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
    // A matching prefix is not enough: for the root /home/a, the path /home/ab matches 7
    // characters but has 'b' where a '/' must follow. A root that itself ends in '/', such as "/",
    // has already matched its separator.
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

// Loops because write may take only part of the bytes. An interrupted call is repeated, while a
// result of 0 counts as failure so that the loop cannot spin without progress.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// The buffer starts with one empty line because the editor keys index the line at cursorRow
// without testing for an empty list. No folder is set for "untitled.txt", so saveFile returns
// without writing until openFile has accepted a path.
Console::Console() : fileName("untitled.txt"), statusLine(kStatusFields), lines(1) {
    homeDirectory.assign(pf::currentDirectory().c_str());
    statusLine.append(fileName.text);
    addLine(new String(""));
    std::memset(screen, 0, sizeof screen);
    putString("\nType 'h' for help.\n");
    putChar('\n', false);
    prompt();
}

Console::~Console() { reapChildren(); }

// ---- screen ---------------------------------------------------------------

void Console::putChar(char c, bool typed) {
    // Columns 0 and 1 hold the prompt character and its blank, so erasing stops at column 2. The
    // erased character needs no clearing: showCursor writes the cursor over it.
    if (c == 8) {
        if (column > 2) {
            --column;
            showCursor();
        }
        return;
    }
    if (c == 9) c = ' ';
    if (c == '\n') {
        newLine();
        showCursor();
        return;
    }
    // Typed text stops one column short of the edge, so a command stays within one row and Enter
    // can read it from there. Program output passes typed as false and wraps instead.
    if (typed && column >= kColumns - 1) return;
    screen[row][column++] = c;
    if (column >= kColumns) newLine();
    showCursor();
}

// Ends the row at the cursor, which also removes the '_' drawn there, then steps round the ring
// onto the oldest row. That row keeps its old text until something is written at its start.
void Console::newLine() {
    screen[row][column] = 0;
    row = (row + 1) % kRows;
    column = 0;
}

// The cursor is part of the row's text, so code that reads a row before newLine has to leave out
// its last character. The terminator after it hides whatever the row held further right.
void Console::showCursor() {
    screen[row][column] = '_';
    screen[row][column + 1] = 0;
}

void Console::putString(const char* s) {
    for (; s && *s; ++s) putChar(*s, false);
}

void Console::putLine(const char* s) {
    putString(s);
    putChar('\n', false);
}

void Console::prompt() {
    // A column of 0 means the row is free. Key handling relies on this: it sets column to 0 first
    // to redraw the prompt over the current row.
    if (column != 0) putChar('\n', false);
    putChar(promptChar, false);
    putChar(' ', false);
}

const char* Console::lineText(int i) {
    if (i < 0 || i >= kRows) return nullptr;
    // Row i = 0 is the one after the current row, the oldest in the ring; i = kRows - 1 gives (row
    // + kRows) % kRows, the current row, at the bottom.
    if (!editing) return screen[(row + i + 1) % kRows];
    if (i == kRows - 1) {
        refreshStatusLine();
        return statusLine.text;
    }
    // Yields null for rows past the last line, and also for those before the first when Page Down
    // in a short file has put topLine below 0.
    int index = topLine + i;
    return index >= 0 && index < lines.count ? lines.data[index]->text : nullptr;
}

void Console::refreshStatusLine() {
    // The fixed fields come back each time, so a shorter number leaves no digit behind.
    std::string s = std::string(kStatusFields) + fileName.text;
    // Overwrites in place, so the text after a field does not shift. The blank appended to the
    // number separates it from what follows.
    auto put = [&s](size_t at, int value) {
        std::string number = std::to_string(value) + " ";
        if (s.size() < at + number.size()) s.resize(at + number.size(), ' ');
        s.replace(at, number.size(), number);
    };
    // Offsets 5 and 16 each lie one blank after the colon of "Row:" and "Col:". The numbers shown
    // count from 0.
    put(5, cursorRow);
    put(16, cursorColumn);
    statusLine.assign(s.c_str());
}

// ---- commands -------------------------------------------------------------

std::string Console::workingDirectory() const {
    return consoleDirectory.length() ? consoleDirectory.text : homeDirectory.text;
}

// Drops the process ids for which pf::reapProgram returns true and keeps the others for the next
// call, which comes with the next command or the destructor.
void Console::reapChildren() {
    children_.erase(std::remove_if(children_.begin(), children_.end(), pf::reapProgram), children_.end());
}

bool Console::runCommand(const char* line) {
    reapChildren();
    // Two characters are required because parsing starts at line + 2; with exactly two, that is
    // the terminator and no words result.
    if (!line || line[0] != promptChar || std::strlen(line) < 2) return true;
    std::vector<std::string> words;
    for (const char* p = line + 2; *p;) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        if (p > start) words.emplace_back(start, p);
    }
    if (words.empty()) return true;
    // Only the first letter of the word counts, in either case, so "dir", "D" and "d" run the same
    // command.
    switch (std::tolower((unsigned char)words[0][0])) {
        case 'h':
            putLine("List of valid commands:");
            putLine("h            : show this list.");
            putLine("g <command>  : run external program.");
            putLine("d [dirname]  : list files/change dir.");
            putLine("e [filename] : open editor/edit file.");
            break;
        case 'g':
            if (words.size() < 2)
                putLine("Command missing.");
            else
                startProgram(words);
            break;
        case 'd':
            if (words.size() >= 2) {
                changeDirectory(words[1]);
            } else {
                putLine(("  " + workingDirectory()).c_str());
                listDirectory(workingDirectory());
            }
            break;
        // A bare 'e' returns to the buffer as it was left, including edits that were not saved.
        case 'e':
            // A file the editor could not keep whole is not opened at all.
            editing = words.size() < 2 || openFile(words[1]);
            break;
        default:
            putLine("Unknown command.");
            break;
    }
    return true;
}

void Console::changeDirectory(const std::string& word) {
    std::string dir = resolve(workingDirectory(), word);
    struct stat st;
    // The tests run in this order so that stat is reached only for a path that exists and lies
    // under the home directory. An absolute word is accepted too if it lies there.
    if (dir.empty() || !inside(homeDirectory.text, dir) || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        putLine("Directory not found.");
        return;
    }
    consoleDirectory.assign(dir.c_str());
    putLine(("  " + dir).c_str());
    listDirectory(dir);
}

void Console::listDirectory(const std::string& dir) {
    std::vector<pf::DirectoryEntry> entries;
    if (dir.empty() || !pf::listDirectory(dir.c_str(), entries)) return;
    std::sort(entries.begin(), entries.end(),
              [](const pf::DirectoryEntry& a, const pf::DirectoryEntry& b) { return a.name < b.name; });
    // Only the folders 'd' would enter: not ".." at the root, nor a link that leads out.
    for (const pf::DirectoryEntry& e : entries)
        if (e.isDirectory && inside(homeDirectory.text, resolve(dir, e.name))) putLine(("D \\" + e.name).c_str());
    for (const pf::DirectoryEntry& e : entries)
        if (!e.isDirectory) putLine(("  " + e.name).c_str());
}

void Console::startProgram(const std::vector<std::string>& words) {
    if (!homeDirectory.length()) return;
    // Skips the command letter and takes at most kMaxProgramWords words, the program's name
    // included; further words are dropped.
    std::vector<std::string> args(words.begin() + 1,
                                  words.begin() + 1 + std::min<size_t>(words.size() - 1, kMaxProgramWords));
    int pid = pf::spawnProgram(args, workingDirectory());
    if (pid > 0) children_.push_back(pid);
}

// ---- files ----------------------------------------------------------------

bool Console::openFile(const std::string& word) {
    size_t slash = word.rfind('/');
    // Splits at the last slash: "a/b.txt" gives "a" and "b.txt", "b.txt" gives "." and "b.txt",
    // and "/b.txt" keeps "/" as its folder. Only the folder is resolved, since the file itself may
    // not exist yet.
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : word.substr(0, slash);
    std::string name = slash == std::string::npos ? word : word.substr(slash + 1);
    std::string folder = homeDirectory.length() ? resolve(workingDirectory(), parent) : std::string();
    const bool allowed = !name.empty() && name != "." && name != ".." && inside(homeDirectory.text, folder);
    std::string bytes;
    // Reading and its checks come before any change to the buffer, so a refused file leaves the
    // previous text and its save target in place.
    if (allowed) {
        int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool read = true;
        if (dfd >= 0) {
            read = readFile(dfd, name, bytes);
            ::close(dfd);
        }
        // The editor's lines end at a NUL, and a file read in part would be
        // saved in part: either would lose what the file holds.
        if (!read) {
            putLine("File cannot be read.");
            return false;
        }
        if (bytes.find('\0') != std::string::npos) {
            putLine("Binary file not opened.");
            return false;
        }
    }

    fileName.assign(word.c_str());
    statusLine.assign(kStatusFields);
    statusLine.append(fileName.text);
    lines.clear();
    topLine = cursorRow = cursorColumn = 0;
    // Cleared first and set only for an allowed path. A path outside the home directory therefore
    // opens as an empty buffer that saveFile will not write, because editFolder_ is empty.
    editFolder_.clear();
    editName_.clear();
    if (allowed) {
        editFolder_ = folder;
        editName_ = name;
    }
    splitLines(bytes);
    // Restores the rule that the buffer has at least one line, which an empty or new file would
    // break.
    if (lines.count == 0) addLine(new String(""));
    return true;
}

bool Console::readFile(int folder, const std::string& name, std::string& bytes) {
    // A link at the name is not followed; a FIFO or device is not waited on.
    int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;  // no file to read: a new one
    struct stat st;
    bool whole = true;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // Zero is the end of the file; a negative result is a read error, reported as false so
            // that openFile refuses the partial text.
            if (n <= 0) {
                whole = n == 0;
                break;
            }
            bytes.append(buf, size_t(n));
        }
    }
    ::close(fd);
    return whole;
}

void Console::splitLines(const std::string& bytes) {
    // CRLF only when every line end is one; a file of mixed ends keeps its CRs in the lines.
    size_t ends = 0, crlfEnds = 0;
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        ++ends;
        crlfEnds += at > 0 && bytes[at - 1] == '\r';
    }
    // "a\r\nb\r\n" counts 2 ends and 2 CRLF ends, so the CRs are cut here and put back by
    // saveFile. "a\r\nb\n" counts 2 and 1, so the CR stays in the first line.
    crlf_ = ends > 0 && crlfEnds == ends;
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\n', at);
        size_t stop = end == std::string::npos ? bytes.size() : end;
        size_t cut = stop;
        // A last line without a newline had no CRLF counted for it, so nothing is cut from it.
        if (crlf_ && end != std::string::npos) --cut;
        addLine(new String(bytes.substr(at, cut - at).c_str()));
        // Stepping past the newline ends the loop when it was the last byte: "a\nb\n" gives two
        // lines, not a third empty one.
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
}

void Console::addLine(String* text) {
    // The list grows by doubling: a step of one would copy it whole for every line.
    if (lines.count == lines.capacity) lines.reserve(lines.capacity > INT_MAX / 2 ? INT_MAX : lines.capacity * 2);
    lines.add(text);
}

void Console::saveFile() {
    if (editFolder_.empty()) return;
    // The folder is checked again: it may have been swapped since it was opened.
    std::string folder = resolve(editFolder_, ".");
    if (!inside(homeDirectory.text, folder)) return;
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return;
    std::string bytes;
    for (int i = 0; i < lines.count; ++i) {
        bytes += lines.data[i]->text;
        bytes += crlf_ ? "\r\n" : "\n";
    }
    // The mode for a new file, before the umask narrows it; a regular file already at the name
    // supplies its own permission bits instead.
    mode_t mode = 0666;
    struct stat st;
    if (::fstatat(dfd, editName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    // Written beside the target and renamed over it: a link at the name is
    // replaced, never written through, and a failed write keeps the old file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = ".edit-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        // O_EXCL makes an existing temporary name fail with EEXIST, which moves on to the next
        // number. Any other error ends the attempt, as another name would not help.
        int fd = ::openat(dfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        bool ok = writeAll(fd, bytes);
        // Close stands first so that it runs even after a failed write, and its own result counts
        // because a write error may be reported only then.
        ok = ::close(fd) == 0 && ok;
        if (!ok || ::renameat(dfd, temp.c_str(), dfd, editName_.c_str()) != 0) ::unlinkat(dfd, temp.c_str(), 0);
        break;
    }
    ::close(dfd);
}

// ---- keys -----------------------------------------------------------------

void Console::handleKey(char key, bool virtualKey, bool alt) {
    if (editing)
        editorKey(key, virtualKey, alt);
    else
        consoleKey(key, virtualKey);
}

void Console::consoleKey(char key, bool virtualKey) {
    if (virtualKey) {
        switch ((unsigned char)key) {
            case pf::VK_BACK:
            case pf::VK_LEFT:
                putChar(8, true);
                break;
            case pf::VK_HOME:
                // With column at 0 prompt redraws on the same row, which discards the typed text.
                column = 0;
                prompt();
                break;
            case pf::VK_UP:
                // Steps back round the ring of commands, from slot 0 to kHistory - 1. A recalled
                // command came from one typed row, so it fits one row again.
                if (--historyRecall < 0) historyRecall = kHistory - 1;
                column = 0;
                prompt();
                putString(history[historyRecall].text);
                break;
            case pf::VK_DOWN:
                column = 0;
                prompt();
                if (historyRecall != historyWrite) {
                    historyRecall = (historyRecall + 1) % kHistory;
                    putString(history[historyRecall].text);
                }
                break;
            default:
                break;
        }
        return;
    }
    if (key == 13) {
        const char* text = screen[row];
        size_t len = std::strlen(text);
        // The row still holds two prompt characters in front and the cursor at the end: for "abc"
        // its length is 6, and 6 - 3 = 3 characters are taken from index 2. A length of 3 is an
        // empty command.
        std::string command = len > 3 ? std::string(text + 2, len - 3) : std::string();
        history[historyWrite].assign(command.c_str());
        historyWrite = (historyWrite + 1) % kHistory;
        historyRecall = historyWrite;
        int commandRow = row;
        // Has to come before the row is copied, since it cuts off the cursor, and before the
        // command runs, so that output starts on a fresh row.
        newLine();
        std::string whole = screen[commandRow];
        if (runCommand(whole.c_str())) prompt();
        return;
    }
    if (key == 8 || printable(key)) putChar(key, true);
}

void Console::insertLine(int index, String* text) {
    addLine(nullptr);
    // Runs from the end down so that each pointer is moved before its slot is overwritten; addLine
    // has just made the spare slot.
    for (int i = lines.count - 1; i > index; --i) lines.data[i] = lines.data[i - 1];
    lines.data[index] = text;
}

void Console::scrollDown() {
    if (cursorRow >= topLine + kTextRows) topLine = cursorRow - (kTextRows - 1);
}

void Console::scrollUp() {
    if (cursorRow < topLine) topLine = cursorRow;
}

// Needed after moves between lines, as the new line may be shorter and the column is used as an
// index into its text.
void Console::clampColumn() { cursorColumn = std::min(cursorColumn, int32_t(line(cursorRow).length())); }

void Console::insertChar(char c) { line(cursorRow).insertAt(c, cursorColumn++); }

void Console::editorKey(char key, bool virtualKey, bool alt) {
    const unsigned char k = (unsigned char)key;
    if (virtualKey) {
        switch (k) {
            case pf::VK_DOWN:
                if (cursorRow < lastLine()) {
                    ++cursorRow;
                    clampColumn();
                    scrollDown();
                }
                return;
            case pf::VK_UP:
                if (cursorRow > 0) {
                    --cursorRow;
                    clampColumn();
                    scrollUp();
                }
                return;
            case pf::VK_NEXT:
                // Moves one row less than a full page, so that neighbouring pages overlap by a
                // row.
                cursorRow += kTextRows - 1;
                if (cursorRow > lastLine()) {
                    cursorRow = lastLine();
                    topLine = cursorRow - (kTextRows - 1);
                } else {
                    scrollDown();
                }
                clampColumn();
                return;
            case pf::VK_PRIOR:
                cursorRow -= kTextRows - 1;
                if (cursorRow < 0) {
                    cursorRow = 0;
                    topLine = 0;
                } else {
                    scrollUp();
                }
                clampColumn();
                return;
            case pf::VK_LEFT:
                if (cursorColumn > 0) {
                    --cursorColumn;
                } else if (cursorRow > 0) {
                    --cursorRow;
                    cursorColumn = line(cursorRow).length();
                    scrollUp();
                }
                return;
            case pf::VK_RIGHT:
                if (cursorColumn < line(cursorRow).length()) {
                    ++cursorColumn;
                } else if (cursorRow < lastLine()) {
                    ++cursorRow;
                    cursorColumn = 0;
                    scrollDown();
                }
                return;
            case pf::VK_HOME:
                cursorColumn = 0;
                return;
            case pf::VK_END:
                cursorColumn = line(cursorRow).length();
                return;
            case pf::VK_DELETE:
                if (cursorColumn < line(cursorRow).length()) {
                    line(cursorRow).eraseAt(cursorColumn);
                } else if (cursorRow < lastLine()) {
                    // At the end of a line Delete joins the next one to it; the text must be
                    // appended before that line is removed.
                    line(cursorRow).append(line(cursorRow + 1).text);
                    lines.removeAt(cursorRow + 1);
                }
                return;
            case pf::VK_BACK:
                // Leaves the switch to reach the test for 8 below, which works because VK_BACK has
                // that same value.
                break;  // as the character
            default:
                return;
        }
    }
    if (k == 8) {
        if (cursorColumn > 0) {
            line(cursorRow).eraseAt(--cursorColumn);
        } else if (cursorRow > 0) {
            --cursorRow;
            scrollUp();
            // The column is taken before the append so that the cursor rests at the joint: joining
            // "ab" and "cd" leaves it at 2.
            cursorColumn = line(cursorRow).length();
            line(cursorRow).append(line(cursorRow + 1).text);
            lines.removeAt(cursorRow + 1);
        }
        return;
    }
    if (k == 13) {
        String& current = line(cursorRow);
        // The tail is taken before the 0 is written, which would leave it empty: "abcd" split at
        // column 2 becomes "ab" and "cd". The reference stays valid while the list grows because
        // the list holds pointers to the strings.
        insertLine(cursorRow + 1, new String(current.text + cursorColumn));
        current.text[cursorColumn] = 0;
        ++cursorRow;
        cursorColumn = 0;
        scrollDown();
        return;
    }
    if (k == 9) {
        insertChar(' ');
        insertChar(' ');
        return;
    }
    if (alt) {
        switch (k) {
            case 'e':
            case 'E':
                // Both ways out keep the lines in memory; only this one writes them to disk.
                editing = false;
                saveFile();
                return;
            case 'q':
            case 'Q':
                editing = false;
                return;
            case '[':
                insertChar('{');
                return;
            case ']':
                insertChar('}');
                return;
            default:
                break;
        }
    }
    // Alt with a key not handled above still inserts its character.
    if (printable(key)) insertChar(key);
}
