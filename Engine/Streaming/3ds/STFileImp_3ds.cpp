/*
 * Reads a file of the game card through a platform stream, with the file-system lock held around
 * the platform file calls. Open builds the wide path, opens the stream and records the size; Read
 * then seeks only when the requested position differs from the tracked one. mPlatformPosition must
 * mirror the stream's own position, so each seek and each successful read updates it.
 */
#include "Engine/Streaming/3ds/STFileImp.h"

#include <nn/err.h>

#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/3ds/GEEngineMgrImp.h"
#include "Engine/Streaming/STStreamMgrBC.h"

namespace {

constexpr char kRomPrefix[] = "ROM:";

// "ROM:" and the path, widened; false when it does not fit.
bool MakeRomPath(char16_t* out, const char* path)
{
    const size_t prefix = sizeof kRomPrefix - 1;
    const size_t length = std::strlen(path);
    // The + 1 counts the terminator: after the 4-character prefix a path may have at most kMaxPath
    // - 5 characters.
    if (prefix + length + 1 > STFileBC::kMaxPath)
        return false;
    for (size_t i = 0; i < prefix; ++i)
        out[i] = static_cast<unsigned char>(kRomPrefix[i]);
    // The <= copies the terminator too. Going through unsigned char keeps bytes above 127 from
    // being sign-extended.
    for (size_t i = 0; i <= length; ++i)
        out[prefix + i] = static_cast<unsigned char>(path[i]);
    return true;
}

} // namespace

STFileImp::~STFileImp()
{
    Close();
}

// Called under the file-system lock.
nn::Result STFileImp::OpenPlatformFile()
{
    mPlatformFile.Finalize();
    char16_t wide[kMaxPath];
    // A path that is too long counts as not found, so Open treats it like a missing file.
    if (!MakeRomPath(wide, mszPath))
        return nn::fs::ResultNotFound();
    return mPlatformFile.TryInitialize(wide);
}

uint32_t STFileImp::Open(uint32_t openFlags)
{
    int64_t size = 0;
    {
        BUScopedLock lock(GEEngineMgrImp::smFileSystemCS);
        nn::Result result = OpenPlatformFile();
        if (result.IsFailure() && (openFlags & STStreamMgrBC::kOpenMayBeMissing) != 0)
            return SetError(STIOERROR_MISSING_FILE);
        if (result.IsSuccess())
            result = mPlatformFile.TryGetSize(&size);
        if (result.IsFailure())
            nn::err::ThrowFatalErr(result);
    }
    mSize = static_cast<uint64_t>(size);
    mPlatformPosition = 0;
    return SetError(STIOERROR_NONE);
}

uint32_t STFileImp::Read(unsigned char* dst, uint64_t position, uint32_t& size)
{
    int32_t got = 0;
    nn::Result result;
    {
        BUScopedLock lock(GEEngineMgrImp::smFileSystemCS);
        if (position != mPlatformPosition) {
            const nn::Result seek = mPlatformFile.TrySetPosition(static_cast<int64_t>(position));
            if (seek.IsFailure())
                nn::err::ThrowFatalErr(seek);
            mPlatformPosition = position;
        }
        if (position >= mSize)
            return SetError(STIOERROR_NONE);
        const uint64_t left = mSize - position;
        // Clips the read to the end of the file: with mSize 1000, position 900 and size 256, left
        // is 100 and 100 bytes are requested. The narrowing is exact because left is then below a
        // 32-bit value.
        const uint32_t wanted = left < size ? static_cast<uint32_t>(left) : size;
        result = mPlatformFile.TryRead(&got, dst, wanted);
        if (result.IsSuccess())
            mPlatformPosition += static_cast<uint64_t>(got);
    }
    size = result.IsSuccess() ? static_cast<uint32_t>(got) : 0;
    return SetError(result.IsSuccess() ? STIOERROR_NONE : STIOERROR_READ_FAILED);
}

uint32_t STFileImp::Write(unsigned char*, uint64_t, uint32_t& size)
{
    size = 0;
    return SetError(STIOERROR_NOT_SUPPORTED);
}

void STFileImp::Close()
{
    BUScopedLock lock(GEEngineMgrImp::smFileSystemCS);
    mPlatformFile.Finalize();
}

uint32_t STFileImp::Flush()
{
    return SetError(STIOERROR_NONE);
}
