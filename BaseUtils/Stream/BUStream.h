// The engine's buffered byte stream: a window onto a longer byte sequence.
// Sized reads, integers and bytes are served from the window inline; only an
// exhausted window reaches the concrete stream's virtual refill.
#pragma once

#include <cstdint>
#include <cstring>

class BUStream {
public:
    enum Acc : uint16_t { kAccNone = 0, kAccRead = 1, kAccWrite = 2 };
    enum Ori { kOriStart = 0, kOriCurrent = 1 };

    // A range of the stream that will be read next (a read-ahead hint).
    struct OffsetAndSize {
        unsigned long long offset;
        unsigned int size;
    };

    // Called after every Read that leaves the stream failed, when set.
    static void (*FailCallback)();

    BUStream() = default;
    BUStream(const BUStream&) = delete;
    BUStream& operator=(const BUStream&) = delete;
    virtual ~BUStream();

    virtual bool Fail() const;
    // Refills the window after it was used up. wait: a read is waiting for
    // bytes (false: the window was just emptied by a completed read).
    virtual int UpdateBuf(bool wait, unsigned long long position) = 0;
    // The window is full (writing) or must move on.
    virtual void FlushBuf(bool wait) = 0;
    virtual void Close() = 0;
    virtual void SetPredictedOffsets(OffsetAndSize* offsets, unsigned int count);
    // Moves the window so that it holds the position, and sets the cursor.
    virtual void SetPos(unsigned long long position) = 0;
    virtual unsigned int ReadNotInline(void* destination, unsigned int count);

    unsigned int Read(void* destination, unsigned int count)
    {
        unsigned int delivered;
        if (mTextMode != 0) {
            delivered = ReadText(destination, count);
        } else if (mBufEnd - mCursor > count) {
            std::memcpy(destination, mpBuf + mCursor, count);
            mCursor += count;
            delivered = count;
        } else {
            delivered = ReadNotInline(destination, count);
        }
        if (mFailed != 0 && FailCallback != nullptr) {
            FailCallback();
        }
        return delivered;
    }

    unsigned int Write(const void* source, unsigned int count)
    {
        if (mTextMode != 0) {
            return WriteText(source, count);
        }
        if (mBufEnd - mCursor <= count) {
            return WriteNotInline(source, count);
        }
        std::memcpy(mpBuf + mCursor, source, count);
        mCursor += count;
        RaiseSizeToCursor();
        return count;
    }

    unsigned char ReadInt8()
    {
        if (mBufEnd - mCursor > 1) {
            return mpBuf[mCursor++];
        }
        return ReadInt8NotInline();
    }

    // Little-endian, signed.
    short ReadInt16()
    {
        if (mBufEnd - mCursor > 2) {
            const unsigned char* p = mpBuf + mCursor;
            mCursor += 2;
            return static_cast<short>(p[0] | (p[1] << 8));
        }
        return ReadInt16BufEnd();
    }

    // Little-endian.
    unsigned int ReadInt32();

    void Write8(unsigned char value)
    {
        if (mBufEnd - mCursor > 1) {
            mpBuf[mCursor++] = value;
            RaiseSizeToCursor();
            return;
        }
        Write8NotInline(value);
    }

    unsigned int WriteNotInline(const void* source, unsigned int count);
    unsigned char ReadInt8NotInline();
    short ReadInt16BufEnd();
    unsigned int ReadInt32BufEnd();
    void Write8NotInline(unsigned char value);
    // Text mode: carriage returns are dropped on reading and added before a
    // bare line feed on writing.
    unsigned int ReadText(void* destination, unsigned int count);
    unsigned int WriteText(const void* source, unsigned int count);

    // Origin kOriCurrent adds the current position; a read stream clamps the
    // result to its size. Returns the new position.
    unsigned long long SetPos(unsigned long long position, Ori origin);

    unsigned long long GetSize() const { return mSize; }
    unsigned long long GetPos() const { return mBufPos + mCursor; }
    Acc GetAccess() const { return mAccess; }
    void SetTextMode(bool on) { mTextMode = on ? 1 : 0; }
    // Marks the stream broken (a reader found data that cannot be right).
    void SetFailed() { mFailed = 1; }

protected:
    static constexpr unsigned long long kCurrentPos = ~0ull;

    void RaiseSizeToCursor()
    {
        if (mSizeFollowsWrites == 1 && mBufPos + mCursor > mSize) {
            mSize = mBufPos + mCursor;
        }
    }

    unsigned long long mSize = 0;
    unsigned long long mBufPos = 0;
    unsigned char* mpBuf = nullptr;
    unsigned int mBufEnd = 0;
    unsigned int mCursor = 0;
    Acc mAccess = kAccNone;
    uint16_t mTextMode = 0;
    uint8_t mSizeFollowsWrites = 0;
    uint8_t mFailed = 0;

private:
    bool RefillForRead();
    bool TakeByte(unsigned char& value);
    bool TakeValue(unsigned int size, unsigned int& value);
    unsigned int LoadFromWindow(unsigned int size);
    unsigned int ReadValueBufEnd(unsigned int size);
};
