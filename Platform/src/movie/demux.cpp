/*
 * Splits a movie, read through the caller's callbacks, into one queue of frames per stream. Each
 * ReadPacket call does one step of a phase machine: file header, stream table, then frame headers
 * and payloads in turn. Data that does not start with the movie magic is replaced by a generated
 * black movie with a timeline. Frames are copied into their queues and stay there until PopFrame
 * or Release frees them. Once the end or an error is reached, no further frames are read, but
 * queued ones remain available.
 */
#include "mw/mo/demux.h"

#include <cmath>
#include <cstring>

#include "host/host.h"
#include "movie_internal.h"
#include "mw/mo/moviefile.h"

namespace mw::mo::demux {

namespace {

// Shared by all demuxers, for the Demuxer objects as well as their frames.
internal::Allocator sAllocator;

// The placeholder: a black 400 x 240 picture at 30 pictures a second.
constexpr uint32_t kPlaceholderWidth = 400;
constexpr uint32_t kPlaceholderHeight = 240;
constexpr uint32_t kPlaceholderRate = 30;
constexpr uint8_t kBlackY = 16;
constexpr uint8_t kBlackUV = 128;

// Header and payload share one allocation, the payload starting right after the header, so freeing
// the node frees both.
struct FrameNode {
    FrameNode* next;
    uint32_t size;
    uint64_t timestampUs;
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// A first-in, first-out list: head is the oldest frame and tail the newest. Both are null when it
// is empty, and count follows each push and pop.
struct StreamState {
    StreamInfo info;
    FrameNode* head;
    FrameNode* tail;
    uint32_t count;
};

// kHeader leads to kStreams or kPlaceholder. After the table, kFrameHeader and kPayload alternate,
// and kEnded is final.
enum class Phase { kHeader, kStreams, kFrameHeader, kPayload, kPlaceholder, kEnded };

} // namespace

struct Demuxer {
    Callbacks callbacks;
    void* cookie;
    Phase phase;
    // The count claimed by the file header. knownStreams stays 0 until the table has been
    // accepted, so the getters report no streams before then.
    uint32_t declaredStreams;
    uint32_t knownStreams;
    // The file's own limit on a frame's payload, itself held to file::kMaxFramePayload.
    uint32_t maxPayload;
    // Offset of the first frame header, where a looping reader is sent back to.
    uint32_t dataStart;
    // The pending fields carry a parsed frame header over to the ReadPacket call that gets its
    // payload.
    uint32_t pendingStream;
    uint32_t pendingSize;
    uint64_t pendingTimestamp;
    uint32_t placeholderFrame;
    uint32_t placeholderFrames;
    StreamState streams[file::kMaxStreams];
};

namespace {

int End(Demuxer& d)
{
    d.phase = Phase::kEnded;
    return kResultEnd;
}

// The next size bytes at the reader's position, all of them or a result
// that says why not.
int Fetch(Demuxer& d, uint32_t size, const uint8_t*& data, uint32_t& available)
{
    // The size has to be announced before the pointer is requested. When the data has not arrived
    // the phase stays as it is, so the next ReadPacket repeats the same step.
    d.callbacks.setPacketSize(d.cookie, size);
    if (!d.callbacks.getPacketPointer(d.cookie, data))
        return d.callbacks.isEndOfData(d.cookie) ? End(d) : kResultNotReady;
    const uint32_t total = d.callbacks.getSize(d.cookie);
    const uint32_t position = d.callbacks.getPosition(d.cookie);
    // Near the end fewer bytes than requested may remain: with 10 left of a requested 16,
    // available is 10. Callers must compare it with what they need. The position test keeps the
    // subtraction from wrapping.
    available = position < total ? total - position : 0;
    if (available > size)
        available = size;
    return kResultOk;
}

bool PushFrame(Demuxer& d, uint32_t stream, const uint8_t* data, uint32_t size, uint64_t timestampUs)
{
    // Keeps header plus payload from overflowing 32 bits, which would give too small an
    // allocation.
    if (size > ~uint32_t{0} - sizeof(FrameNode))
        return false;
    FrameNode* node = static_cast<FrameNode*>(sAllocator.Alloc(static_cast<uint32_t>(sizeof(FrameNode)) + size));
    if (node == nullptr)
        return false;
    node->next = nullptr;
    node->size = size;
    node->timestampUs = timestampUs;
    if (size != 0)
        std::memcpy(node->Data(), data, size);
    // A null tail means an empty queue, so the node becomes the head; otherwise it is linked
    // behind the tail.
    StreamState& s = d.streams[stream];
    (s.tail != nullptr ? s.tail->next : s.head) = node;
    s.tail = node;
    ++s.count;
    return true;
}

void StartPlaceholder(Demuxer& d)
{
    d.phase = Phase::kPlaceholder;
    d.placeholderFrame = 0;
    const double seconds = host::Config().moviePlaceholderSeconds;
    // Rounded up to whole pictures, at least one: 0.05 seconds is 1.5 pictures and gives 2, and 0
    // seconds gives 1.
    const double frames = std::ceil(seconds * kPlaceholderRate);
    d.placeholderFrames = frames < 1.0 ? 1u : static_cast<uint32_t>(frames);
    // Stream 0 is the video and stream 1 the timeline; ReadPlaceholder pushes to these fixed
    // numbers.
    d.streams[0].info = {file::kStreamVideo, file::kCodecBlockVideo, kPlaceholderWidth, kPlaceholderHeight, 0, 0};
    d.streams[1].info = {file::kStreamTimeline, file::kCodecNone, 0, 0, 0, 0};
    d.knownStreams = 2;
}

// A black picture in the block codec: every block flat.
bool PushBlackPicture(Demuxer& d, uint64_t timestampUs)
{
    // For 400 x 240 this is 50 * 30 = 1500 luma blocks and 25 * 15 = 375 in each chroma plane.
    // With a tag and a value per block and 4 bytes of picture size, that makes 4 + 2 * 2250 = 4504
    // bytes.
    const uint32_t lumaBlocks = (kPlaceholderWidth / 8) * (kPlaceholderHeight / 8);
    const uint32_t chromaBlocks = ((kPlaceholderWidth / 2 + 7) / 8) * ((kPlaceholderHeight / 2 + 7) / 8);
    const uint32_t size = 4 + 2 * (lumaBlocks + 2 * chromaBlocks);
    uint8_t* picture = static_cast<uint8_t*>(sAllocator.Alloc(size));
    if (picture == nullptr)
        return false;
    // Width and height, low byte first, as the mobiclip decoder checks them.
    picture[0] = kPlaceholderWidth & 0xFF;
    picture[1] = kPlaceholderWidth >> 8;
    picture[2] = kPlaceholderHeight & 0xFF;
    picture[3] = kPlaceholderHeight >> 8;
    for (uint32_t block = 0; block < lumaBlocks + 2 * chromaBlocks; ++block) {
        picture[4 + 2 * block] = file::kBlockFlat;
        // Blocks are stored plane by plane, luma first, so the index alone tells which value
        // applies.
        picture[5 + 2 * block] = block < lumaBlocks ? kBlackY : kBlackUV;
    }
    const bool pushed = PushFrame(d, 0, picture, size, timestampUs);
    // PushFrame made its own copy, so the scratch picture goes whether or not the push worked.
    sAllocator.Free(picture);
    return pushed;
}

int ReadPlaceholder(Demuxer& d)
{
    if (d.placeholderFrame == d.placeholderFrames)
        return End(d);
    // Computed from the picture number so that rounding does not add up: picture 3 is at 100000,
    // where three steps of 33333 would give 99999.
    const uint64_t timestamp = uint64_t{d.placeholderFrame} * 1000000u / kPlaceholderRate;
    if (d.placeholderFrame == 0) {
        // One timeline frame goes out with the first picture. Its first 8 bytes stay zero and the
        // last 8 hold the duration in microseconds, low byte first.
        uint8_t timeline[16] = {};
        const uint64_t duration = uint64_t{d.placeholderFrames} * 1000000u / kPlaceholderRate;
        for (int i = 0; i < 8; ++i)
            timeline[8 + i] = static_cast<uint8_t>(duration >> (8 * i));
        if (!PushFrame(d, 1, timeline, sizeof timeline, 0))
            return End(d);
    }
    if (!PushBlackPicture(d, timestamp))
        return End(d);
    ++d.placeholderFrame;
    return kResultOk;
}

int ReadFileHeader(Demuxer& d)
{
    const uint8_t* data = nullptr;
    uint32_t available = 0;
    const int result = Fetch(d, file::kFileHeaderSize, data, available);
    if (result != kResultOk)
        return result;
    // Tested before the full header size, so short data without the magic also gets the
    // placeholder, while a movie cut off inside its header ends.
    if (available < sizeof file::kMagic || std::memcmp(data, file::kMagic, sizeof file::kMagic) != 0) {
        StartPlaceholder(d);
        // Run at once, so this same call already queues the first picture.
        return ReadPlaceholder(d);
    }
    if (available < file::kFileHeaderSize)
        return End(d);
    const uint32_t streams = internal::ReadU16(data + 6);
    const uint32_t maxPayload = internal::ReadU32(data + 8);
    // These limits must hold before the values are kept: the stream count bounds the table's size
    // and the index into streams.
    if (internal::ReadU16(data + 4) != file::kVersion || streams == 0 || streams > file::kMaxStreams ||
        maxPayload == 0 || maxPayload > file::kMaxFramePayload)
        return End(d);
    d.declaredStreams = streams;
    d.maxPayload = maxPayload;
    // The reader moves on only after the header has been accepted.
    d.callbacks.packetBytesRead(d.cookie, file::kFileHeaderSize);
    d.phase = Phase::kStreams;
    return kResultOk;
}

bool ReadStreamRecord(const uint8_t* record, StreamInfo& info)
{
    info = {};
    info.type = record[0];
    info.codec = record[1];
    // The two numbers mean width and height for video, sample rate and channel count for audio,
    // and are ignored for a timeline. A video without an area or an unknown type is refused.
    const uint32_t a = internal::ReadU32(record + 4);
    const uint32_t b = internal::ReadU32(record + 8);
    switch (info.type) {
    case file::kStreamVideo:
        info.width = a;
        info.height = b;
        return a != 0 && b != 0;
    case file::kStreamAudio:
        info.sampleRate = a;
        info.channelCount = b;
        return true;
    case file::kStreamTimeline:
        return true;
    default:
        return false;
    }
}

int ReadStreamTable(Demuxer& d)
{
    const uint32_t size = d.declaredStreams * file::kStreamRecordSize;
    const uint8_t* data = nullptr;
    uint32_t available = 0;
    const int result = Fetch(d, size, data, available);
    if (result != kResultOk)
        return result;
    if (available < size)
        return End(d);
    for (uint32_t i = 0; i < d.declaredStreams; ++i) {
        // Records before a bad one are already stored, but knownStreams is still 0, so they stay
        // hidden.
        if (!ReadStreamRecord(data + i * file::kStreamRecordSize, d.streams[i].info))
            return End(d);
    }
    d.callbacks.packetBytesRead(d.cookie, size);
    d.dataStart = file::kFileHeaderSize + size;
    d.knownStreams = d.declaredStreams;
    d.phase = Phase::kFrameHeader;
    return kResultOk;
}

int ReadFrameHeader(Demuxer& d)
{
    const uint8_t* data = nullptr;
    uint32_t available = 0;
    int result = Fetch(d, file::kFrameHeaderSize, data, available);
    if (result != kResultOk)
        return result;
    // A looping reader starts again at the file header: skip it.
    if (d.callbacks.getPosition(d.cookie) == 0) {
        if (!d.callbacks.setPosition(d.cookie, d.dataStart))
            return End(d);
        // The phase is unchanged, so the next call reads the first frame header at dataStart.
        return kResultNotReady;
    }
    if (available < file::kFrameHeaderSize)
        return End(d);
    const uint32_t stream = data[0];
    const uint32_t size = internal::ReadU32(data + 4);
    // PushFrame uses the stream number as an index without testing it, so it is checked here.
    if (stream >= d.knownStreams || size > d.maxPayload)
        return End(d);
    d.pendingStream = stream;
    d.pendingSize = size;
    d.pendingTimestamp = internal::ReadU64(data + 8);
    d.callbacks.packetBytesRead(d.cookie, file::kFrameHeaderSize);
    d.phase = Phase::kPayload;
    return kResultOk;
}

int ReadPayload(Demuxer& d)
{
    const uint8_t* data = nullptr;
    // Preset so that an empty payload skips Fetch and still passes the size test; PushFrame then
    // queues a frame of size 0 without touching the null data.
    uint32_t available = d.pendingSize;
    if (d.pendingSize != 0) {
        const int result = Fetch(d, d.pendingSize, data, available);
        if (result != kResultOk)
            return result;
    }
    if (available < d.pendingSize || !PushFrame(d, d.pendingStream, data, d.pendingSize, d.pendingTimestamp))
        return End(d);
    d.callbacks.packetBytesRead(d.cookie, d.pendingSize);
    d.phase = Phase::kFrameHeader;
    return kResultOk;
}

bool IsValid(const Callbacks* c)
{
    // Create refuses a table with a gap, so the read steps call the callbacks without testing
    // them.
    return c != nullptr && c->setPacketSize != nullptr && c->getPacketSize != nullptr &&
           c->getPacketPointer != nullptr && c->packetBytesRead != nullptr && c->getSize != nullptr &&
           c->getPosition != nullptr && c->setPosition != nullptr && c->isEndOfData != nullptr;
}

} // namespace

bool Initialize(AllocFn alloc, FreeFn free)
{
    return sAllocator.Initialize(alloc, free);
}

void Finalize()
{
    sAllocator.Finalize();
}

Demuxer* Create(const Callbacks* callbacks, void* cookie)
{
    if (!IsValid(callbacks))
        return nullptr;
    Demuxer* d = static_cast<Demuxer*>(sAllocator.Alloc(sizeof(Demuxer)));
    if (d == nullptr)
        return nullptr;
    // No constructor runs on this memory; zeroing it is what makes the queues empty and the counts
    // 0.
    std::memset(static_cast<void*>(d), 0, sizeof(Demuxer));
    // The table is copied, so the caller's need not outlive this call. The cookie is only passed
    // back and must stay usable.
    d->callbacks = *callbacks;
    d->cookie = cookie;
    d->phase = Phase::kHeader;
    return d;
}

void Release(Demuxer* demuxer)
{
    if (demuxer == nullptr)
        return;
    for (uint32_t stream = 0; stream < file::kMaxStreams; ++stream) {
        while (demuxer->streams[stream].head != nullptr)
            PopFrame(demuxer, stream);
    }
    sAllocator.Free(demuxer);
}

// kResultOk means a step was done, not that a frame was queued; kResultNotReady asks for another
// call later.
int ReadPacket(Demuxer* demuxer)
{
    if (demuxer == nullptr)
        return kResultEnd;
    switch (demuxer->phase) {
    case Phase::kHeader:
        return ReadFileHeader(*demuxer);
    case Phase::kStreams:
        return ReadStreamTable(*demuxer);
    case Phase::kFrameHeader:
        return ReadFrameHeader(*demuxer);
    case Phase::kPayload:
        return ReadPayload(*demuxer);
    case Phase::kPlaceholder:
        return ReadPlaceholder(*demuxer);
    case Phase::kEnded:
        break;
    }
    return kResultEnd;
}

uint32_t GetStreamCount(const Demuxer* demuxer)
{
    return demuxer != nullptr ? demuxer->knownStreams : 0;
}

bool GetStreamInfo(const Demuxer* demuxer, uint32_t stream, StreamInfo& info)
{
    if (demuxer == nullptr || stream >= demuxer->knownStreams)
        return false;
    info = demuxer->streams[stream].info;
    return true;
}

uint32_t GetFrameCount(const Demuxer* demuxer, uint32_t stream)
{
    return demuxer != nullptr && stream < demuxer->knownStreams ? demuxer->streams[stream].count : 0;
}

bool GetOldestFrame(const Demuxer* demuxer, uint32_t stream, const void*& data, uint32_t& size, uint64_t& timestampUs)
{
    if (demuxer == nullptr || stream >= demuxer->knownStreams || demuxer->streams[stream].head == nullptr)
        return false;
    FrameNode* node = demuxer->streams[stream].head;
    // The data still belongs to the queue and is valid until this frame is popped or the demuxer
    // released.
    data = node->Data();
    size = node->size;
    timestampUs = node->timestampUs;
    return true;
}

void PopFrame(Demuxer* demuxer, uint32_t stream)
{
    if (demuxer == nullptr || stream >= file::kMaxStreams)
        return;
    StreamState& s = demuxer->streams[stream];
    FrameNode* node = s.head;
    if (node == nullptr)
        return;
    s.head = node->next;
    // Without this, the next PushFrame would link its node behind a freed one.
    if (s.head == nullptr)
        s.tail = nullptr;
    --s.count;
    sAllocator.Free(node);
}

} // namespace mw::mo::demux
