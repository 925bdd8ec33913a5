// Linked into the programs the sanitized build runs (the stand-in and town
// makers): fontconfig keeps its caches to the end, which LeakSanitizer would
// report and so fail the build when no suppression file is given.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
