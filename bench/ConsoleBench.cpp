// The console's editor opening a text file of 100,000 to 1,000,000 short
// lines, and saving it unchanged.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/Console.h"

namespace {

// A folder of its own holding lines.txt, made once per size.
class LinesFile {
public:
    explicit LinesFile(int lines) {
        char pattern[] = "/tmp/sallowmere-console-XXXXXX";
        // mkdtemp writes the name it chose over the X's, so pattern must be a writable array. When
        // it fails folder_ stays empty, which open and the destructor both test.
        if (!::mkdtemp(pattern)) return;
        folder_ = pattern;
        std::ofstream out(folder_ + "/lines.txt", std::ios::binary);
        for (int i = 0; i < lines; ++i) out << "line " << i << " of the file\n";
    }
    ~LinesFile() {
        if (folder_.empty()) return;
        // The file goes first, because rmdir removes only an empty folder.
        std::remove((folder_ + "/lines.txt").c_str());
        ::rmdir(folder_.c_str());
    }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

void open(benchmark::State& state, bool save) {
    LinesFile file(int(state.range(0)));
    char previous[4096];
    // The order matters: the current folder is noted before it is changed, so that the way back is
    // known.
    if (file.folder().empty() || !::getcwd(previous, sizeof previous) || ::chdir(file.folder().c_str()) != 0) {
        state.SkipWithError("no folder");
        return;
    }
    auto console = std::make_unique<Console>();  // rooted in the file's folder
    // Back at once, so that only the console's construction runs inside the temporary folder,
    // which file removes at the end.
    if (::chdir(previous) != 0) return;
    for (auto _ : state) {
        // Each iteration opens the file again in the same console.
        console->runCommand("> e lines.txt");
        if (save) console->handleKey('e', false, true);
        benchmark::DoNotOptimize(console->lines.count);
    }
    state.counters["lines"] = double(console->lines.count);
}

void BM_EditorOpens(benchmark::State& state) { open(state, false); }
void BM_EditorOpensAndSaves(benchmark::State& state) { open(state, true); }

BENCHMARK(BM_EditorOpens)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorOpensAndSaves)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
