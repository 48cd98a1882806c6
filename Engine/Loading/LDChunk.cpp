/*
 * Walks nested chunks by absolute stream positions. Read opens an outer chunk, and repeated
 * ReadSub calls on it step through its children: the parent's mCursor marks the next header and
 * mEnd the end of the payload. Skip and Close both bring the stream to the end and mark the chunk
 * closed, but report it differently.
 */
#include "Engine/Loading/LDChunk.h"

#include "BaseUtils/Stream/BUStream.h"

bool LDChunk::ReadHeader(BUStream& stream)
{
    unsigned char header[kHeaderSize];
    if (stream.Read(header, kHeaderSize) != kHeaderSize) {
        return false;
    }
    // Little-endian, whatever the host: bytes 0x2C 0x01 0x00 0x00 give 300. The top byte is cast
    // first because shifting it as an int could reach the sign bit.
    mType = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<unsigned int>(header[3]) << 24);
    mVersion = static_cast<unsigned short>(header[4] | (header[5] << 8));
    mReserved = static_cast<unsigned short>(header[6] | (header[7] << 8));
    mSize = header[8] | (header[9] << 8) | (header[10] << 16) | (static_cast<unsigned int>(header[11]) << 24);
    return true;
}

bool LDChunk::Read(BUStream& stream)
{
    if (!ReadHeader(stream)) {
        return false;
    }
    const unsigned long long cursor = stream.GetPos();
    const unsigned long long end = cursor + mSize;
    // A payload that runs past the stream cannot be read.
    if (stream.GetSize() != 0 && end > stream.GetSize()) {
        stream.SetFailed();
        return false;
    }
    mCursor = cursor;
    mEnd = end;
    mClosed = 0;
    return true;
}

bool LDChunk::ReadSub(LDChunk& sub, BUStream& stream)
{
    unsigned long long pos = stream.GetPos();
    if (!sub.IsClosed() && pos < sub.mEnd) {
        if (stream.SetPos(sub.mEnd, BUStream::kOriStart) != sub.mEnd) {
            return false;
        }
        sub.mClosed = 1;
        pos = sub.mEnd;
    }
    if (pos != mCursor) {
        if (stream.SetPos(mCursor, BUStream::kOriStart) != mCursor) {
            return false;
        }
        pos = mCursor;
    }
    // Fewer than 12 bytes left cannot hold a header: a broken list.
    if (pos + kHeaderSize > mEnd) {
        return false;
    }
    // Read into a temporary so that a broken header does not overwrite sub.
    LDChunk next;
    if (!next.ReadHeader(stream)) {
        return false;
    }
    // A sub-chunk that claims more than its parent holds cannot be read,
    // and nothing after its header can be placed.
    const unsigned long long end = pos + kHeaderSize + next.mSize;
    if (end > mEnd) {
        return false;
    }
    next.mCursor = pos + kHeaderSize;
    next.mEnd = end;
    next.mClosed = 0;
    sub = next;
    // With a header at 100 and a size of 20, the payload runs from 112 to 132, where the next
    // header is expected.
    mCursor = end;
    return true;
}

int LDChunk::Skip(BUStream& stream)
{
    if (stream.GetPos() > mEnd) {
        mClosed = 1;
    }
    if (IsClosed()) {
        return 1;
    }
    if (stream.SetPos(mEnd, BUStream::kOriStart) != mEnd) {
        return 3;
    }
    mClosed = 1;
    return 1;
}

int LDChunk::Close(BUStream& stream)
{
    if (IsClosed()) {
        return 0;
    }
    if (stream.GetPos() == mEnd) {
        mClosed = 1;
        return 0;
    }
    // Unlike Skip, this also moves a stream back that has run past the end.
    if (stream.SetPos(mEnd, BUStream::kOriStart) != mEnd) {
        return 3;
    }
    mClosed = 1;
    return 2;
}

void LDChunk::ChangeOffset(unsigned long long from, unsigned long long to)
{
    mEnd = mEnd - from + to;
    mCursor = mCursor - from + to;
}
