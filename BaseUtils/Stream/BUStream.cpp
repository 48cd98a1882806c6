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
    unsigned char value = 0;
    TakeByte(value);
    return value;
}

// Refills an empty window, waiting; false, with the stream failed, when
// nothing came.
bool BUStream::RefillForRead()
{
    UpdateBuf(true, kCurrentPos);
    if (mCursor >= mBufEnd) {
        mFailed = 1;
        return false;
    }
    return true;
}

// One byte at the window's end: the last byte of a window is taken and the
// next window asked for ahead; an empty window is refilled first.
bool BUStream::TakeByte(unsigned char& value)
{
    if (mCursor >= mBufEnd && !RefillForRead()) {
        return false;
    }
    value = mpBuf[mCursor++];
    if (mCursor == mBufEnd) {
        UpdateBuf(false, kCurrentPos);
    }
    return true;
}

// A value that straddles windows, little-endian, byte by byte: each window
// gives what it holds, so only the end of the data makes it fail.
bool BUStream::TakeValue(unsigned int size, unsigned int& value)
{
    value = 0;
    for (unsigned int i = 0; i < size; ++i) {
        unsigned char byte = 0;
        if (!TakeByte(byte)) {
            value = 0;
            return false;
        }
        value |= static_cast<unsigned int>(byte) << (8 * i);
    }
    return true;
}

// The window holds at least size bytes: loads them and asks for the next
// window ahead when that empties it.
unsigned int BUStream::LoadFromWindow(unsigned int size)
{
    const unsigned char* p = mpBuf + mCursor;
    unsigned int value = 0;
    for (unsigned int i = 0; i < size; ++i) {
        value |= static_cast<unsigned int>(p[i]) << (8 * i);
    }
    mCursor += size;
    if (mCursor == mBufEnd) {
        UpdateBuf(false, kCurrentPos);
    }
    return value;
}

unsigned int BUStream::ReadValueBufEnd(unsigned int size)
{
    if (mCursor >= mBufEnd && !RefillForRead()) {
        return 0;
    }
    if (mBufEnd - mCursor >= size) {
        return LoadFromWindow(size);
    }
    unsigned int value = 0;
    TakeValue(size, value);
    return value;
}

short BUStream::ReadInt16BufEnd()
{
    return static_cast<short>(ReadValueBufEnd(2));
}

unsigned int BUStream::ReadInt32()
{
    if (mCursor < mBufEnd && mBufEnd - mCursor >= 4) {
        return LoadFromWindow(4);
    }
    return ReadInt32BufEnd();
}

unsigned int BUStream::ReadInt32BufEnd()
{
    return ReadValueBufEnd(4);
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
