// File-system and process calls of the text console.
#pragma once
#include <string>
#include <vector>

namespace pf {

bool changeDirectory(const char* path);
std::string currentDirectory();

struct DirectoryEntry {
    std::string name;
    bool isDirectory;
};
// Every entry of the directory, "." and ".." included; false when it cannot be read.
bool listDirectory(const char* path, std::vector<DirectoryEntry>& out);

// Starts the program without waiting and without a shell: args[0] is the program.
bool spawnProgram(const std::vector<std::string>& args);

}  // namespace pf
