// Byte forms of messages and boxes, and the box files of the --system
// folder. Everything read is bounds-checked field by field.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cec_internal.h"
#include "host/host.h"

namespace nn::cec::detail {

namespace {

// Converts messages and boxes to little-endian bytes and back, and keeps each box as one file.
// Writer appends to a vector it does not own; Reader walks a borrowed buffer and latches the first
// failure, so a decoder can read a run of fields and test the outcome once. The same message form
// serves a lone message and those inside a box file, where a size precedes each one. Decoding
// fills a local object and moves it to the caller only when every check has passed, so a failed
// load leaves the caller's object as it was.
constexpr char kMessageMagic[4] = {'H', 'C', 'M', '1'};
constexpr char kBoxMagic[4] = {'H', 'C', 'B', 'X'};
constexpr uint32_t kBoxVersion = 1;

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : mOut(out) {}
    void U8(uint8_t v) { mOut.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    // Grown first, then copied into: GCC 12 misreads a range insert of a
    // small constant array at the start of an empty vector as an overflow.
    void Bytes(const void* data, size_t size)
    {
        // An empty vector may hand over a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (size == 0)
            return;
        const size_t at = mOut.size();
        mOut.resize(at + size);
        std::memcpy(mOut.data() + at, data, size);
    }
    // Takes 4 + 6 + 2 = 12 bytes; Reader::Date must read the fields in the same order.
    void Date(const CecTimestamp& d)
    {
        U32(d.year);
        U8(d.month);
        U8(d.day);
        U8(d.week);
        U8(d.hour);
        U8(d.minute);
        U8(d.second);
        U16(d.millisecond);
    }

private:
    // Lowest byte first whatever the host's byte order: 0x1234 in two bytes goes out as 34 12.
    void Le(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            mOut.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t>& mOut;
};

// Reads fail once past the end and stay failed.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool Ok() const { return mOk; }
    // Gives 0 after a failed read as well, so a zero means a fully consumed buffer only when the
    // earlier reads are known to have succeeded.
    size_t Left() const { return mOk ? mSize - mPos : 0; }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    uint64_t U64() { return Le(8); }
    bool Bytes(void* out, size_t size)
    {
        if (!Take(size))
            return false;
        std::copy(mData + mPos - size, mData + mPos, static_cast<uint8_t*>(out));
        return true;
    }
    bool Vector(std::vector<uint8_t>& out, size_t size)
    {
        if (!Take(size))
            return false;
        out.assign(mData + mPos - size, mData + mPos);
        return true;
    }
    CecTimestamp Date()
    {
        CecTimestamp d{};
        d.year = U32();
        d.month = U8();
        d.day = U8();
        d.week = U8();
        d.hour = U8();
        d.minute = U8();
        d.second = U8();
        d.millisecond = U16();
        return d;
    }

private:
    // Claims the next bytes and moves past them, which is why the callers index back from mPos.
    // Since mPos never exceeds mSize the subtraction cannot wrap, while mPos + size could for a
    // huge size.
    bool Take(size_t size)
    {
        if (!mOk || size > mSize - mPos) {
            mOk = false;
            return false;
        }
        mPos += size;
        return true;
    }
    // A failed read yields 0, which looks like a stored zero; callers have to consult Ok or a
    // later checked read before relying on the value.
    uint64_t Le(int bytes)
    {
        if (!Take(static_cast<size_t>(bytes)))
            return 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<uint64_t>(mData[mPos - static_cast<size_t>(bytes) + static_cast<size_t>(i)]) << (8 * i);
        return v;
    }

    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    bool mOk = true;
};

// The order here must match DecodeMessage. A new header field also needs kMessageHeaderSize
// raised, because the total size written comes from EncodedSize and decoding rejects a total that
// differs from the real length.
void EncodeInto(Writer& w, const MessageData& m)
{
    w.Bytes(kMessageMagic, sizeof(kMessageMagic));
    w.U32(static_cast<uint32_t>(EncodedSize(m)));
    w.U32(m.title);
    w.U32(m.groupId);
    w.U8(m.typeFlag);
    w.U8(m.sendMode);
    w.U8(m.sendCount);
    w.U8(m.propagationCount);
    w.Bytes(m.id.bytes, kMessageIdSize);
    w.U16(m.tag);
    w.U16(0);
    w.U32(m.sessionId);
    w.Date(m.creation);
    w.Date(m.sent);
    w.Date(m.received);
    w.U32(static_cast<uint32_t>(m.icon.size()));
    w.U32(static_cast<uint32_t>(m.info.size()));
    w.U32(static_cast<uint32_t>(m.body.size()));
    w.Bytes(m.icon.data(), m.icon.size());
    w.Bytes(m.info.data(), m.info.size());
    w.Bytes(m.body.data(), m.body.size());
}

bool ReadBoxHeader(Reader& r, TitleId title, Box& box)
{
    char magic[4] = {};
    if (!r.Bytes(magic, sizeof(magic)) || !std::equal(magic, magic + 4, kBoxMagic) || r.U32() != kBoxVersion)
        return false;
    box.title = r.U32();
    for (uint32_t& size : box.boxSize)
        size = r.U32();
    for (uint32_t& count : box.maxMessages)
        count = r.U32();
    box.maxMessageSize = r.U32();
    for (char16_t& c : box.name)
        c = r.U16();
    const uint32_t iconSize = r.U32();
    // Ok is tested first because a truncated header would otherwise pass as zeros. The icon has no
    // limit of its own in the file, so the largest message size bounds it.
    if (!r.Ok() || box.title != title || iconSize > box.maxMessageSize || !r.Vector(box.icon, iconSize))
        return false;
    box.nextId = r.U64();
    box.arrived = r.U32();
    return r.Ok();
}

// Reads one of the box's two lists: a count, then a size and the bytes for each message. A count
// above maxCount is refused before the list is resized.
bool ReadMessages(Reader& r, const Box& box, std::vector<MessageData>& messages, uint32_t maxCount)
{
    const uint32_t count = r.U32();
    if (!r.Ok() || count > maxCount)
        return false;
    messages.resize(count);
    for (MessageData& message : messages) {
        const uint32_t size = r.U32();
        std::vector<uint8_t> bytes;
        // The size before the message must also equal the total inside it, as DecodeMessage
        // compares that total with the length it is given.
        if (!r.Ok() || size > box.maxMessageSize || !r.Vector(bytes, size) ||
            !DecodeMessage(bytes.data(), bytes.size(), message))
            return false;
    }
    return true;
}

} // namespace

size_t EncodedSize(const MessageData& m)
{
    return kMessageHeaderSize + m.icon.size() + m.info.size() + m.body.size();
}

std::vector<uint8_t> EncodeMessage(const MessageData& m)
{
    std::vector<uint8_t> out;
    out.reserve(EncodedSize(m));
    Writer w(out);
    EncodeInto(w, m);
    return out;
}

bool DecodeMessage(const uint8_t* data, size_t size, MessageData& m)
{
    Reader r(data, size);
    char magic[4] = {};
    // The stored total must equal the buffer length: a 10-byte icon, no info and a 100-byte body
    // need exactly 84 + 10 + 0 + 100 = 194 bytes.
    if (!r.Bytes(magic, sizeof(magic)) || !std::equal(magic, magic + 4, kMessageMagic) || r.U32() != size)
        return false;
    MessageData read;
    read.title = r.U32();
    read.groupId = r.U32();
    read.typeFlag = r.U8();
    read.sendMode = r.U8();
    read.sendCount = r.U8();
    read.propagationCount = r.U8();
    r.Bytes(read.id.bytes, kMessageIdSize);
    read.tag = r.U16();
    // Steps over the padding word without checking that it is zero.
    r.U16();
    read.sessionId = r.U32();
    read.creation = r.Date();
    read.sent = r.Date();
    read.received = r.Date();
    const uint32_t iconSize = r.U32();
    const uint32_t infoSize = r.U32();
    const uint32_t bodySize = r.U32();
    // This also catches a header cut short: the sizes then read as 0, but Vector still fails
    // because the reader stays failed. Bytes left after the body are refused too.
    if (!r.Vector(read.icon, iconSize) || !r.Vector(read.info, infoSize) || !r.Vector(read.body, bodySize) ||
        r.Left() != 0)
        return false;
    // The flag is not part of the byte form, so it is set for each decoded message.
    read.created = true;
    m = std::move(read);
    return true;
}

std::string BoxPath(TitleId title)
{
    char name[32];
    // Eight upper-case hex digits, zero-padded: title 0x1A2B gives 00001A2B.box.
    std::snprintf(name, sizeof(name), "%08X.box", title);
    return host::Config().systemDir + "/cec/" + name;
}

bool LoadBox(const std::string& path, TitleId title, Box& box)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Reader r(bytes.data(), bytes.size());
    Box read;
    if (!ReadBoxHeader(r, title, read))
        return false;
    // The lists follow each other with no marker, so they must be read in the order SaveBox writes
    // them, each against its own limit.
    for (int i = 0; i < 2; ++i) {
        if (!ReadMessages(r, read, read.messages[i], read.maxMessages[i]))
            return false;
    }
    if (r.Left() != 0)
        return false;
    box = std::move(read);
    return true;
}

// Written beside and renamed, so that a box file is never half written.
bool SaveBox(const std::string& path, const Box& box)
{
    std::vector<uint8_t> out;
    Writer w(out);
    w.Bytes(kBoxMagic, sizeof(kBoxMagic));
    w.U32(kBoxVersion);
    w.U32(box.title);
    for (uint32_t size : box.boxSize)
        w.U32(size);
    for (uint32_t count : box.maxMessages)
        w.U32(count);
    w.U32(box.maxMessageSize);
    for (char16_t c : box.name)
        w.U16(c);
    w.U32(static_cast<uint32_t>(box.icon.size()));
    w.Bytes(box.icon.data(), box.icon.size());
    // Saving the counter lets a reloaded box go on from where it stopped instead of handing out
    // the same ids again.
    w.U64(box.nextId);
    w.U32(box.arrived);
    for (const std::vector<MessageData>& messages : box.messages) {
        w.U32(static_cast<uint32_t>(messages.size()));
        for (const MessageData& message : messages) {
            w.U32(static_cast<uint32_t>(EncodedSize(message)));
            EncodeInto(w, message);
        }
    }
    std::error_code error;
    // The error is not looked at here; if the folder is missing, opening the file below fails and
    // the flush check reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + ".new";
    {
        // The inner scope closes the file before the rename. Truncating discards whatever an
        // earlier attempt left under the temporary name.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        // One check covers opening, writing and flushing, since a stream that has failed stays
        // failed. Returning here leaves the previous box file in place.
        if (!file.flush())
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void RemoveBox(const std::string& path)
{
    // With an error code passed in, remove does not throw on a file system error, and a missing
    // file is not an error at all.
    std::error_code error;
    std::filesystem::remove(path, error);
}

} // namespace nn::cec::detail
