// A read-only byte stream over a file of the game card ("ROM:"), read in
// windows of 64 KiB with one window read ahead. Paths may start with a drive
// letter ("L:/Main.pak"), mapped through a table of 26 folder prefixes.
#pragma once

#include <nn/fs.h>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Stream/BUStream.h"

class BUFileStream : public BUStream {
public:
    static constexpr unsigned int kDriveCount = 26;
    static constexpr unsigned int kDrivePathSize = 16;
    // Longest path, terminator included, before or after translation.
    static constexpr unsigned int kMaxPath = 260;

    // Folder prefix of each drive letter A to Z, ending in '/', or empty.
    static char szDriveMappingPaths[kDriveCount][kDrivePathSize];

    // Held around every platform file-system call; the engine knows it as
    // GEEngineMgrImp::smFileSystemCS.
    static BUCriticalSection smFileSystemCS;

    BUFileStream() = default;
    ~BUFileStream() override;

    // Opens a file for reading. False (and failed) for a null, unmapped-too-
    // long or missing path, or when the buffers cannot be allocated.
    bool Open(const char* path, Acc access);
    bool IsOpen() const { return (muiOpen & kOpenFlag) != 0; }
    void Close() override;
    int UpdateBuf(bool wait, unsigned long long position) override;
    void FlushBuf(bool wait) override;
    using BUStream::SetPos;
    void SetPos(unsigned long long position) override;

    // True when the file can be opened for reading. The path is not mapped;
    // without an archive name it is looked up under "ROM:".
    static bool Exists(const char* path, bool unused);
    // Maps a drive letter to a folder; a '/' is added when missing. Letters
    // outside A to Z, empty paths and paths too long for an entry are ignored.
    static void SetPath(char letter, const char* path);
    // Writes the mapped path to out (kMaxPath bytes). False, with out empty,
    // when the result does not fit.
    static bool TranslatePath(char* out, const char* path);

private:
    static constexpr unsigned int kBufSize = 0x10000;
    static constexpr unsigned int kBufMemSize = 0x20020;
    // Bit of muiOpen set while a file is open.
    static constexpr unsigned int kOpenFlag = 1;

    bool OpenFile(const char* translated);
    bool AllocBuffers();
    void ReadBlock(unsigned int index, unsigned long long filePos);
    void ShowBuffer(unsigned int index);
    unsigned int WindowSize(unsigned long long bufPos) const;

    unsigned int muiOpen = 0;
    unsigned char* mpBufMem = nullptr;
    unsigned char* mpBuffers[2] = {nullptr, nullptr};
    unsigned int mValid[2] = {0, 0};
    unsigned int muiCurBuf = 0;
    nn::fs::FileInputStream mFile;
};
