#include "BaseUtils/Stream/BUStream.h"

#include <algorithm>

void (*BUStream::FailCallback)() = nullptr;

BUStream::~BUStream() = default;

bool BUStream::Fail() const
{
    return mFailed != 0;
}

void BUStream::SetPredictedOffsets(OffsetAndSize*, unsigned int) {}

unsigned int BUStream::ReadNotInline(void* destination, unsigned int count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    unsigned int delivered = 0;
    if (mCursor == mBufEnd) {
        UpdateBuf(true, kCurrentPos);
    }
    while (delivered < count) {
        if (mCursor >= mBufEnd) {
            // A refill that brought nothing before the end is a failure;
            // reaching the end of the sequence is not.
            if (GetPos() < mSize) {
                mFailed = 1;
            }
            break;
        }
        const unsigned int n = std::min(mBufEnd - mCursor, count - delivered);
        std::memcpy(out + delivered, mpBuf + mCursor, n);
        mCursor += n;
        delivered += n;
        if (mCursor == mBufEnd) {
            UpdateBuf(delivered < count, kCurrentPos);
        }
    }
    return delivered;
}

unsigned int BUStream::WriteNotInline(const void* source, unsigned int count)
{
    const unsigned char* in = static_cast<const unsigned char*>(source);
    unsigned int written = 0;
    while (written < count) {
        if (mCursor >= mBufEnd) {
            FlushBuf(true);
            if (mCursor >= mBufEnd) {
                mFailed = 1;
                break;
            }
        }
        const unsigned int n = std::min(mBufEnd - mCursor, count - written);
        std::memcpy(mpBuf + mCursor, in + written, n);
        mCursor += n;
        written += n;
        RaiseSizeToCursor();
    }
    return written;
}

unsigned char BUStream::ReadInt8NotInline()
{
    if (mCursor < mBufEnd) {
        const unsigned char value = mpBuf[mCursor++];
        UpdateBuf(false, kCurrentPos);
        return value;
    }
    UpdateBuf(true, kCurrentPos);
    if (mCursor >= mBufEnd) {
        mFailed = 1;
        return 0;
    }
    return mpBuf[mCursor++];
}

short BUStream::ReadInt16BufEnd()
{
    if (mCursor >= mBufEnd) {
        UpdateBuf(true, kCurrentPos);
        if (mCursor >= mBufEnd || mBufEnd - mCursor < 2) {
            mFailed = 1;
            return 0;
        }
        const unsigned char* p = mpBuf + mCursor;
        const short value = static_cast<short>(p[0] | (p[1] << 8));
        mCursor += 2;
        if (mCursor == mBufEnd) {
            UpdateBuf(false, kCurrentPos);
        }
        return value;
    }
    const bool wasFailed = mFailed != 0;
    const unsigned int low = ReadInt8();
    const unsigned int high = ReadInt8();
    if (!wasFailed && mFailed != 0) {
        return 0;
    }
    return static_cast<short>(low | (high << 8));
}

unsigned int BUStream::ReadInt32()
{
    if (mCursor < mBufEnd && mBufEnd - mCursor >= 4) {
        const unsigned char* p = mpBuf + mCursor;
        const unsigned int value = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned int>(p[3]) << 24);
        mCursor += 4;
        if (mCursor == mBufEnd) {
            UpdateBuf(false, kCurrentPos);
        }
        return value;
    }
    return ReadInt32BufEnd();
}

unsigned int BUStream::ReadInt32BufEnd()
{
    if (mCursor >= mBufEnd) {
        UpdateBuf(true, kCurrentPos);
        if (mCursor >= mBufEnd || mBufEnd - mCursor < 4) {
            mFailed = 1;
            return 0;
        }
        return ReadInt32();
    }
    const bool wasFailed = mFailed != 0;
    const unsigned int low = static_cast<unsigned short>(ReadInt16BufEnd());
    const unsigned int high = static_cast<unsigned short>(ReadInt16BufEnd());
    if (!wasFailed && mFailed != 0) {
        return 0;
    }
    return low | (high << 16);
}

void BUStream::Write8NotInline(unsigned char value)
{
    if (mCursor < mBufEnd) {
        mpBuf[mCursor++] = value;
        RaiseSizeToCursor();
        FlushBuf(false);
        return;
    }
    FlushBuf(true);
    if (mCursor >= mBufEnd) {
        mFailed = 1;
        return;
    }
    mpBuf[mCursor++] = value;
    RaiseSizeToCursor();
}

unsigned int BUStream::ReadText(void* destination, unsigned int count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    unsigned int stored = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned char byte = ReadInt8();
        if (byte != '\r') {
            out[stored++] = byte;
        }
    }
    return stored;
}

unsigned int BUStream::WriteText(const void* source, unsigned int count)
{
    const unsigned char* in = static_cast<const unsigned char*>(source);
    unsigned int added = 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) {
            Write8('\r');
            ++added;
        }
        Write8(in[i]);
    }
    return count + added;
}

unsigned long long BUStream::SetPos(unsigned long long position, Ori origin)
{
    if (origin == kOriCurrent) {
        position += GetPos();
    }
    if (mAccess == kAccRead && mSize != 0 && position > mSize) {
        position = mSize;
    }
    if (position >= mBufPos && position < mBufPos + mBufEnd) {
        mCursor = static_cast<unsigned int>(position - mBufPos);
    } else {
        SetPos(position);
    }
    return GetPos();
}
