/*
 * Wraps the POSIX calls for directories and child processes, reporting failure through return
 * values. The pid from starting a program is later polled to collect it.
 */
#include "platform/System.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

extern char** environ;

namespace pf {

bool changeDirectory(const char* path) { return path && ::chdir(path) == 0; }

std::string currentDirectory() {
    // Any length; a failed read gives an empty string, never a stale buffer.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return std::string();
    std::string result = cwd;
    std::free(cwd);
    return result;
}

bool listDirectory(const char* path, std::vector<DirectoryEntry>& out) {
    out.clear();
    DIR* dir = ::opendir(path && *path ? path : ".");
    if (!dir) return false;
    std::string base = path && *path ? path : ".";
    while (dirent* e = ::readdir(dir)) {
        // stat needs the full path, since names are relative to the listed directory. It follows
        // links, so a link to a directory counts as one; an entry it can't read is listed as no
        // directory.
        std::string full = base + "/" + e->d_name;
        struct stat st;
        bool isDir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back({e->d_name, isDir});
    }
    ::closedir(dir);
    return true;
}

int spawnProgram(const std::vector<std::string>& args, const std::string& directory) {
    if (args.empty() || args[0].empty()) return -1;
    // The pointers borrow from args, and the list must end in null.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    pid_t pid = -1;
    // The directory change happens in the child, so this process keeps its own.
    bool ok = directory.empty() || ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) == 0;
    if (ok) ok = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    return ok ? int(pid) : -1;
}

// Doesn't block: a child still running gives false. ECHILD means there is no such child left to
// wait for, which counts as finished.
bool reapProgram(int pid) {
    if (pid <= 0) return true;
    int status;
    pid_t r = ::waitpid(pid_t(pid), &status, WNOHANG);
    return r == pid_t(pid) || (r < 0 && errno == ECHILD);
}

}  // namespace pf
