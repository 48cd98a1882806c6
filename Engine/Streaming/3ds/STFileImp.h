// Platform part of the shared file: a read stream of the game card's file
// system. Every platform call runs under the engine's file-system lock, so
// that no file operation is in flight while the application is suspended.
#pragma once

#include <nn/fs.h>

#include "Engine/Streaming/STFileBC.h"

class STFileImp : public STFileBC {
public:
    explicit STFileImp(const char* path) : STFileBC(path) {}
    ~STFileImp() override;

    // Opens "ROM:" + path for reading. A missing file fails with error 5
    // when the open flags allow it to be missing; otherwise, and on a
    // failed size query, the program stops at the fatal-error display.
    uint32_t Open(uint32_t openFlags) override;
    // Reads at most size bytes at position; at the end of the file it
    // succeeds and leaves size unchanged. A failed seek is fatal.
    uint32_t Read(unsigned char* dst, uint64_t position, uint32_t& size) override;
    // The game card is read-only: error 7.
    uint32_t Write(unsigned char* src, uint64_t position, uint32_t& size) override;
    void Close() override;
    void CancelCurrentOperation() override {}
    uint32_t Flush() override;
    const void* GetLastWriteDate() const override { return nullptr; }

private:
    nn::Result OpenPlatformFile();

    nn::fs::FileInputStream mPlatformFile;
};
