// A small text console with a line editor. It keeps text only: whoever shows
// it asks for each screen row (lineText) and feeds it keys (handleKey).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/DSContainers.h"

class GLRenderer;

class Console {
public:
    static constexpr int kRows = 28;
    static constexpr int kColumns = 80;
    static constexpr int kHistory = 32;

    String homeDirectory;     // the root: nothing outside it is listed, read or written
    String consoleDirectory;  // empty until a 'd' command changes directory
    String history[kHistory];
    int32_t historyRecall = -1;
    int32_t historyWrite = 0;
    bool editing = false;
    int32_t topLine = 0;
    int32_t cursorRow = 0;
    int32_t cursorColumn = 0;
    String fileName;
    String statusLine;
    DSArray<String> lines;
    char screen[kRows][kColumns + 1];
    int32_t row = 0;
    int32_t column = 0;
    char promptChar = '>';
    GLRenderer* renderer = nullptr;

    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void putChar(char c, bool typed);
    void newLine();
    void showCursor();
    void putString(const char* s);
    void putLine(const char* s);
    void prompt();
    const char* lineText(int i);
    bool runCommand(const char* line);
    void handleKey(char key, bool virtualKey, bool alt);

private:
    // Where the file being edited is saved: its resolved folder and its name
    // there; empty when the editor may not save.
    std::string editFolder_;
    std::string editName_;
    bool crlf_ = false;          // the file read had CRLF line ends: saved with them again
    std::vector<int> children_;  // started programs not yet reaped

    std::string workingDirectory() const;
    void reapChildren();
    void listDirectory(const std::string& dir);
    void changeDirectory(const std::string& word);
    void startProgram(const std::vector<std::string>& words);
    // False when the file is refused (it holds NUL bytes or does not read whole).
    bool openFile(const std::string& word);
    // The file's bytes; false when reading it broke off. A name that does not open reads as empty.
    bool readFile(int folder, const std::string& name, std::string& bytes);
    void splitLines(const std::string& bytes);
    void addLine(String* text);
    void saveFile();
    void consoleKey(char key, bool virtualKey);
    void editorKey(char key, bool virtualKey, bool alt);
    String& line(int i) { return *lines.data[i]; }
    int lastLine() const { return lines.count - 1; }
    void insertLine(int index, String* text);
    void scrollDown();
    void scrollUp();
    void clampColumn();
    void insertChar(char c);
    void refreshStatusLine();
};

// The program's console, built before the frame runs.
extern Console gConsole;
