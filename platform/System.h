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

// Starts args[0] as the path of the program (no PATH search, no shell) in the
// directory, without waiting. Returns the child's id, or -1. The caller reaps
// it with reapProgram; nothing changes how the process treats SIGCHLD.
int spawnProgram(const std::vector<std::string>& args, const std::string& directory);
// Reaps the child when it has ended; true then. Never blocks.
bool reapProgram(int pid);

}  // namespace pf
