#include "platform/System.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>

extern char** environ;

namespace pf {

bool changeDirectory(const char* path) { return path && ::chdir(path) == 0; }

std::string currentDirectory() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return std::string();
    return buf;
}

bool listDirectory(const char* path, std::vector<DirectoryEntry>& out) {
    out.clear();
    DIR* dir = ::opendir(path && *path ? path : ".");
    if (!dir) return false;
    std::string base = path && *path ? path : ".";
    while (dirent* e = ::readdir(dir)) {
        std::string full = base + "/" + e->d_name;
        struct stat st;
        bool isDir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back({e->d_name, isDir});
    }
    ::closedir(dir);
    return true;
}

bool spawnProgram(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return false;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Children are not waited for; let the kernel reap them.
    ::signal(SIGCHLD, SIG_IGN);
    pid_t pid;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace pf
