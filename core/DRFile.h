// Files on disk, opened for reading in binary mode. A data file is read whole
// into a memory block.
#pragma once
#include <cstdio>

#include "core/Void.h"

class DRMemoryFile;

class DRFile : public virtual Void {
public:
    char* name;  // owned; must come from malloc (strdup)
    std::FILE* file;

    explicit DRFile(char* name);
    ~DRFile() override;
    DRFile(const DRFile&) = delete;
    DRFile& operator=(const DRFile&) = delete;

    bool open();
    void close();
};

class DRDataFile : public DRFile {
public:
    explicit DRDataFile(char* name);

    // A new owning block of the bytes read, or null when the file will not open.
    DRMemoryFile* readAll();
};
