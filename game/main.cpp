// The program entry: the command line is handed on as one string.
#include <string>

#include "core/GLApp.h"
#include "game/Kob_Draxo.h"

GLApp* createApplication(const char*) { return makeApplication(); }

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(commandLine.c_str());
}
