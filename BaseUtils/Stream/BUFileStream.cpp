/*
 * Streams a file through two 64 KiB buffers: one is the window the base class reads from, the
 * other holds the block after it. Open maps the path, opens the file, allocates the buffers and
 * loads the first blocks; UpdateBuf then swaps the buffers and refills the used one, while SetPos
 * reloads them around a new position. A block that came up short sets the failed flag only when
 * its buffer becomes the window. Platform file calls run under smFileSystemCS, which is taken for
 * short stretches and released in between.
 */
#include "BaseUtils/Stream/BUFileStream.h"

#include <nn/err.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"

char BUFileStream::szDriveMappingPaths[kDriveCount][kDrivePathSize] = {};
BUCriticalSection BUFileStream::smFileSystemCS(BU_LOCK_RANK_FILE_SYSTEM);

namespace {

constexpr char kRomPrefix[] = "ROM:";

unsigned long long RoundUp32(unsigned long long n)
{
    return (n + 31) & ~31ull;
}

// "ROM:" (unless the path names its archive) and the path, widened.
bool MakeWidePath(char16_t* out, const char* path, bool addRom)
{
    const size_t prefix = addRom ? sizeof kRomPrefix - 1 : 0;
    const size_t length = std::strlen(path);
    // The 1 is for the terminator: with the four-character prefix, a path of 255 characters just
    // fits.
    if (prefix + length + 1 > BUFileStream::kMaxPath) {
        return false;
    }
    for (size_t i = 0; i < prefix; ++i) {
        out[i] = static_cast<unsigned char>(kRomPrefix[i]);
    }
    // Runs up to and including length so that the terminator is copied too. The cast keeps bytes
    // above 127 from being sign-extended; each byte becomes one char16_t, with no decoding.
    for (size_t i = 0; i <= length; ++i) {
        out[prefix + i] = static_cast<unsigned char>(path[i]);
    }
    return true;
}

} // namespace

BUFileStream::~BUFileStream()
{
    Close();
}

bool BUFileStream::TranslatePath(char* out, const char* path)
{
    out[0] = '\0';
    const bool hasDrive = path[0] != '\0' && path[1] == ':';
    // A path without a drive letter goes through the D entry. If the entry is empty, the path is
    // copied as it came, drive letter included.
    const int drive = hasDrive ? std::toupper(static_cast<unsigned char>(path[0])) : 'D';
    const char* mapped = "";
    const char* rest = path;
    if (drive >= 'A' && drive <= 'Z' && szDriveMappingPaths[drive - 'A'][0] != '\0') {
        mapped = szDriveMappingPaths[drive - 'A'];
        // Entries end in '/', so one leading slash is dropped: with L mapped to "data/",
        // "L:/Main.pak" becomes "data/Main.pak".
        rest = hasDrive ? path + 2 : path;
        if (*rest == '/' || *rest == '\\') {
            ++rest;
        }
    }
    const size_t mappedLength = std::strlen(mapped);
    const size_t restLength = std::strlen(rest);
    if (mappedLength + restLength + 1 > kMaxPath) {
        return false;
    }
    std::memcpy(out, mapped, mappedLength);
    std::memcpy(out + mappedLength, rest, restLength + 1);
    return true;
}

void BUFileStream::SetPath(char letter, const char* path)
{
    const int index = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (index < 0 || index >= static_cast<int>(kDriveCount) || path == nullptr || path[0] == '\0') {
        return;
    }
    size_t length = std::strlen(path);
    const bool addSlash = path[length - 1] != '/';
    // Counts the added slash and the terminator: 14 characters without a final slash, or 15 with
    // one, fill the entry. A longer path leaves the old mapping in place.
    if (length + (addSlash ? 1 : 0) + 1 > kDrivePathSize) {
        return;
    }
    char* entry = szDriveMappingPaths[index];
    std::memcpy(entry, path, length);
    if (addSlash) {
        entry[length++] = '/';
    }
    entry[length] = '\0';
}

bool BUFileStream::Exists(const char* path, bool)
{
    if (path == nullptr) {
        return false;
    }
    char16_t wide[kMaxPath];
    if (!MakeWidePath(wide, path, std::strchr(path, ':') == nullptr)) {
        return false;
    }
    BUScopedLock lock(smFileSystemCS);
    nn::fs::FileInputStream file;
    const bool found = file.TryInitialize(wide).IsSuccess();
    file.Finalize();
    return found;
}

bool BUFileStream::Open(const char* path, Acc access)
{
    Close();
    // The failed flag tells of the file this stream holds: a stream reused
    // after a failed open or read starts clean with its new file.
    mFailed = 0;
    char translated[kMaxPath];
    if (path == nullptr || !TranslatePath(translated, path) || !OpenFile(translated)) {
        mFailed = 1;
        return false;
    }
    // Close does nothing until muiOpen is set, so the file opened above has to be finalized here.
    if (!AllocBuffers()) {
        {
            BUScopedLock lock(smFileSystemCS);
            mFile.Finalize();
        }
        mFailed = 1;
        return false;
    }
    muiOpen = kOpenFlag;
    int64_t fileSize = 0;
    nn::Result result;
    {
        BUScopedLock lock(smFileSystemCS);
        result = mFile.TryGetSize(&fileSize);
    }
    if (result.IsFailure()) {
        nn::err::ThrowFatalErr(result);
    }
    // Must be set before the first ReadBlock, which reads nothing at or past mSize.
    mSize = static_cast<unsigned long long>(fileSize);
    mBufPos = 0;
    muiCurBuf = 0;
    ReadBlock(0, 0);
    if (mSize > kBufSize) {
        ReadBlock(1, kBufSize);
    }
    mAccess = access;
    ShowBuffer(0);
    return true;
}

bool BUFileStream::OpenFile(const char* translated)
{
    char16_t wide[kMaxPath];
    if (!MakeWidePath(wide, translated, true)) {
        return false;
    }
    BUScopedLock lock(smFileSystemCS);
    const bool opened = mFile.TryInitialize(wide).IsSuccess();
    return opened;
}

bool BUFileStream::AllocBuffers()
{
    mpBufMem = new (std::nothrow) unsigned char[kBufMemSize];
    if (mpBufMem == nullptr) {
        return false;
    }
    // kBufMemSize is two buffers plus 32 bytes, which leaves room to move the start up by as much
    // as 31. kBufSize is a multiple of 32, so the second buffer is aligned as well. mpBufMem keeps
    // the original pointer for delete[].
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(mpBufMem) + 31) & ~uintptr_t{31};
    mpBuffers[0] = mpBufMem + (aligned - reinterpret_cast<uintptr_t>(mpBufMem));
    mpBuffers[1] = mpBuffers[0] + kBufSize;
    return true;
}

void BUFileStream::Close()
{
    if (!IsOpen()) {
        return;
    }
    {
        BUScopedLock lock(smFileSystemCS);
        mFile.Finalize();
    }
    // mFailed is not cleared here, so Fail still answers for the closed file until the next Open.
    muiOpen = 0;
    delete[] mpBufMem;
    mpBufMem = nullptr;
    mpBuffers[0] = mpBuffers[1] = nullptr;
    // No window may point into the freed buffers.
    mpBuf = nullptr;
    mBufEnd = 0;
    mCursor = 0;
    mBufPos = 0;
    mSize = 0;
    mAccess = kAccNone;
}

// Bytes of the file that a window at bufPos covers: a file of 100000 bytes gives 65536 at 0, 34464
// at 65536 and 0 from its end onwards.
unsigned int BUFileStream::WindowSize(unsigned long long bufPos) const
{
    if (bufPos >= mSize) {
        return 0;
    }
    const unsigned long long left = mSize - bufPos;
    return left < kBufSize ? static_cast<unsigned int>(left) : kBufSize;
}

// Reads the block at filePos into a buffer: 64 KiB, or the rest of the file
// rounded up to 32 bytes.
void BUFileStream::ReadBlock(unsigned int index, unsigned long long filePos)
{
    // Cleared first, so that a failed seek or read leaves the buffer counted as empty and
    // ShowBuffer can tell.
    mValid[index] = 0;
    if (filePos >= mSize) {
        return;
    }
    // A tail of 100 bytes is requested as 128. The reader still sees no more than 100, because
    // ShowBuffer takes the window's length from WindowSize.
    const unsigned long long left = RoundUp32(mSize - filePos);
    const unsigned int want = left < kBufSize ? static_cast<unsigned int>(left) : kBufSize;
    int32_t got = 0;
    {
        BUScopedLock lock(smFileSystemCS);
        if (mFile.TrySetPosition(static_cast<int64_t>(filePos)).IsSuccess()) {
            if (mFile.TryRead(&got, mpBuffers[index], want).IsFailure()) {
                got = 0;
            }
        }
    }
    mValid[index] = got > 0 ? static_cast<unsigned int>(got) : 0;
}

// Makes a buffer the window at the current buffer position. A buffer that
// holds less than the window needs means the file could not be read.
void BUFileStream::ShowBuffer(unsigned int index)
{
    muiCurBuf = index;
    mpBuf = mpBuffers[index];
    mBufEnd = WindowSize(mBufPos);
    mCursor = 0;
    if (mValid[index] < mBufEnd) {
        mBufEnd = mValid[index];
        mFailed = 1;
    }
}

int BUFileStream::UpdateBuf(bool, unsigned long long)
{
    // At the end of the file the used-up window stays as it is, which the base class's readers
    // take as no more data.
    if (!IsOpen() || mBufPos + mBufEnd >= mSize) {
        return 0;
    }
    mBufPos += mBufEnd;
    const unsigned int consumed = muiCurBuf;
    // The other buffer already holds the block at the new mBufPos, so the used one is loaded with
    // the block after that. In a file of 200000 bytes, leaving the first window moves mBufPos to
    // 65536 and reads ahead from 131072.
    const unsigned long long after = mBufPos + kBufSize;
    if (after < mSize) {
        ReadBlock(consumed, after);
    }
    ShowBuffer(1 - consumed);
    return 0;
}

void BUFileStream::FlushBuf(bool) {}

void BUFileStream::SetPos(unsigned long long position)
{
    if (!IsOpen()) {
        return;
    }
    // Windows start at multiples of kBufSize, a power of two, so the mask rounds down: position
    // 70000 gives a window at 65536 and an offset of 4464.
    mBufPos = position & ~static_cast<unsigned long long>(kBufSize - 1);
    ReadBlock(muiCurBuf, mBufPos);
    if (mBufPos + kBufSize < mSize) {
        ReadBlock(1 - muiCurBuf, mBufPos + kBufSize);
    }
    ShowBuffer(muiCurBuf);
    const unsigned long long offset = position - mBufPos;
    mCursor = offset < mBufEnd ? static_cast<unsigned int>(offset) : mBufEnd;
}
