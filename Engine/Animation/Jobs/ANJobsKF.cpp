/*
 * Decodes a keyframe stream into per-bone, morph, sphere and camera keys and turns those keys into
 * a pose. JobReadKF runs ReadFrames over the input bytes, through a KFCursor that checks every
 * read, and then JobUpdateBuf evaluates the keys at the output's time and writes transforms,
 * changed bits and morph weights into the bone buffer. Keys persist between calls, because a
 * record may continue from the end key of the one before it, so records must be read in stream
 * order. JobSendMsg and JobMoveByAnim work apart from the stream: one reports the events passed,
 * the other takes the root bone's movement out of a finished pose.
 */
#include "Engine/Animation/Jobs/ANJobsKF.h"

#include <cmath>
#include <cstring>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/ANBoneKF.h"
#include "Engine/Animation/Jobs/ANJobReadKF.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "Engine/Resources/RZHAnim.h"

namespace {

// Record flags.
constexpr uint8_t kRecordSphere = 0x01;
constexpr uint8_t kRecordCamera = 0x02;
// Two groups of four floats, start and end; ReadSphere reads a ninth float after them, the end
// time.
constexpr unsigned int kSphereFloats = 8;
// Camera block: the switch word follows the mask when this bit is set.
constexpr uint32_t kCameraSwitchWord = 0x800;
constexpr uint32_t kSwitchWordB = 0x1;
constexpr uint32_t kSwitchWordA = 0x2;
constexpr unsigned int kCameraKeyBytes = 12;
// Morph weights are stored as percent + 100.
constexpr int kMorphBias = 100;
// With the bias taken off first, a stored 150 gives (150 - 100) * 0.01 = 0.5, and a stored 0 gives
// -1.
constexpr float kMorphScale = 0.01f;

// Key-flag word W of a bone record.
constexpr uint16_t kTransStart = 0x1;
constexpr uint16_t kTransEnd = 0x2;
constexpr uint16_t kTransTime = 0x4;
constexpr uint16_t kTransS16 = 0x8;
constexpr uint16_t kScaleStart = 0x10;
constexpr uint16_t kScaleEnd = 0x20;
constexpr uint16_t kScaleTime = 0x40;
constexpr uint16_t kScaleS16 = 0x80;
constexpr uint16_t kScaleStartOne = 0x100;
constexpr uint16_t kRotStart = 0x200;
constexpr uint16_t kRotEnd = 0x400;
constexpr uint16_t kRotTime = 0x800;
// Tested before kTransS16 in ReadTranslation, so it wins if both are set.
constexpr uint16_t kTransS8 = 0x2000;
constexpr uint16_t kTrans = kTransStart | kTransEnd;
constexpr uint16_t kScale = kScaleStart | kScaleEnd;
constexpr uint16_t kRot = kRotStart | kRotEnd;

// Dequantisation.
constexpr float kTransS8Scale = 1.0f / 2540.0f;
// The full int16 range covers about -10 to 10 here, while the 8-bit form above reaches only 127 /
// 2540 = 0.05, so it suits small offsets.
constexpr float kTransS16Scale = 1.0f / 3276.7f;
// 32767 comes out as about 2.
constexpr float kScaleS16Scale = 6.103888e-05f;
constexpr float kRotS16Scale = 1.0f / 32767.0f;

// Bone record types: the low two bits say which channel, the bits above
// give that channel's key flags.
constexpr uint8_t kTypeKindMask = 0x3;
constexpr uint8_t kTypeScaling = 1;
constexpr uint8_t kTypeRotation = 2;
constexpr uint8_t kTypeTranslation = 3;

// Pairs a bit of the one-byte type with its bit in the key-flag word, so compact records and
// records with a full word go through the same channel readers.
struct TypeBit {
    uint8_t type;
    uint16_t word;
};
// Type 0x0D has low bits 1, so it is scaling, and 0x04 and 0x08 turn into kScaleStart | kScaleEnd.
constexpr TypeBit kScalingBits[] = {{0x04, kScaleStart}, {0x08, kScaleEnd}, {0x10, kScaleTime}, {0x20, kScaleS16},
                                    {0x40, kScaleStartOne}};
constexpr TypeBit kRotationBits[] = {{0x04, kRotStart}, {0x08, kRotEnd}, {0x10, kRotTime}};
constexpr TypeBit kTranslationBits[] = {{0x04, kTransStart}, {0x08, kTransEnd}, {0x10, kTransTime},
                                        {0x20, kTransS16}, {0x40, kTransS8}};

// A chunk's bytes read without ever passing their end: a read that does not
// fit fails the cursor and gives zero.
class KFCursor {
public:
    // The bytes are borrowed, not copied, so they must outlive the cursor.
    KFCursor(const uint8_t* data, uint32_t size) : mpData(data), muiSize(size) {}

    uint32_t Pos() const { return muiPos; }
    // Cannot wrap below zero, since no path moves muiPos past muiSize.
    uint32_t Remaining() const { return muiSize - muiPos; }
    bool Failed() const { return mbFailed; }
    // Records start on 4-byte boundaries of the chunk, so alignment counts
    // from the cursor's start.
    void Align(uint32_t n)
    {
        // Works only for n a power of two. With n = 4, position 13 goes to 16 and position 12
        // stays where it is.
        const uint32_t aligned = (muiPos + n - 1) & ~(n - 1);
        if (aligned > muiSize)
            Fail();
        else
            muiPos = aligned;
    }
    bool Take(void* out, uint32_t n)
    {
        // Comparing n with what remains, instead of muiPos + n with the size, keeps a huge n from
        // wrapping the sum.
        if (mbFailed || n > Remaining()) {
            Fail();
            // The output is filled even on failure, so Read never returns an uninitialised value.
            std::memset(out, 0, n);
            return false;
        }
        // Copying bytes allows a value to sit at any address, whatever alignment its type would
        // want.
        std::memcpy(out, mpData + muiPos, n);
        muiPos += n;
        return true;
    }
    template <typename T>
    T Read()
    {
        T value;
        Take(&value, sizeof(T));
        return value;
    }
    void Skip(uint32_t n)
    {
        if (mbFailed || n > Remaining())
            Fail();
        else
            muiPos += n;
    }

private:
    // Failure is final: moving to the end leaves nothing remaining, so every later read of at
    // least one byte fails too and loops that test Failed or Remaining stop.
    void Fail()
    {
        mbFailed = true;
        muiPos = muiSize;
    }

    const uint8_t* mpData;
    uint32_t muiSize;
    uint32_t muiPos = 0;
    bool mbFailed = false;
};

template <size_t N>
uint16_t WordFromType(uint8_t type, const TypeBit (&bits)[N])
{
    uint16_t word = 0;
    for (const TypeBit& bit : bits)
        if (type & bit.type)
            word |= bit.word;
    return word;
}

// Gets the key-flag word in one of two ways: a type of 0 means the full word follows in the
// stream, and any other type is expanded through the table of its channel. A nonzero type whose
// low two bits are 0 gives no flags, so ReadBone reads no key data for it.
uint16_t KeyFlags(KFCursor& c, uint8_t type)
{
    if (type == 0) {
        // An 8-bit translation takes three bytes, so a record can begin at an odd offset and the
        // word needs padding before it.
        c.Align(2);
        return c.Read<uint16_t>();
    }
    switch (type & kTypeKindMask) {
    case kTypeScaling:
        return WordFromType(type, kScalingBits);
    case kTypeRotation:
        return WordFromType(type, kRotationBits);
    case kTypeTranslation:
        return WordFromType(type, kTranslationBits);
    default:
        return 0;
    }
}

void ReadS16(KFCursor& c, float* out, unsigned int n, float scale)
{
    // The padding is skipped once, before the first value; the values after it are packed.
    c.Align(2);
    for (unsigned int i = 0; i < n; ++i)
        out[i] = static_cast<float>(c.Read<int16_t>()) * scale;
}

void ReadF32(KFCursor& c, float* out, unsigned int n)
{
    c.Align(4);
    for (unsigned int i = 0; i < n; ++i)
        out[i] = c.Read<float>();
}

void ReadTranslation(KFCursor& c, uint16_t w, float* out)
{
    if (w & kTransS8) {
        for (unsigned int i = 0; i < 3; ++i)
            out[i] = static_cast<float>(c.Read<int8_t>()) * kTransS8Scale;
    } else if (w & kTransS16) {
        ReadS16(c, out, 3, kTransS16Scale);
    } else {
        ReadF32(c, out, 3);
    }
}

void ReadScaling(KFCursor& c, uint16_t w, float* out)
{
    if (w & kScaleS16)
        ReadS16(c, out, 3, kScaleS16Scale);
    else
        ReadF32(c, out, 3);
}

void ReadRotation(KFCursor& c, uint16_t, float* out)
{
    ReadS16(c, out, 4, kRotS16Scale);
}

// One channel of a bone record: the start key (or the previous end key
// when there is none and it is valid), the end key and the two times.
struct ChannelBits {
    uint16_t start;
    uint16_t end;
    uint16_t time;
    uint32_t endValid;
};

// Reads in stream order: start key, end key, then the optional time byte. Bytes are present only
// for the bits set in w, so testing a wrong bit would shift everything read after it.
template <unsigned N, typename StartFn, typename EndFn>
void ReadChannel(KFCursor& c, uint16_t w, const ChannelBits& bits, ANKFChannel<N>& channel, uint32_t& flags,
                 float t, float step, StartFn readStart, EndFn readEnd)
{
    // Must come before the end key is read, because the old end is copied from the array that the
    // new end overwrites. With neither a start bit nor a valid end, the start already held stays.
    if (w & bits.start)
        readStart(c, w, channel.mafStart);
    else if (flags & bits.endValid)
        std::memcpy(channel.mafStart, channel.mafEnd, sizeof(channel.mafStart));
    if (w & bits.end) {
        readEnd(c, w, channel.mafEnd);
        flags |= bits.endValid;
    } else {
        // Without an end key the channel is constant: the evaluators see the cleared bit and hold
        // the start.
        flags &= ~bits.endValid;
    }
    channel.mfStartTime = t;
    // The byte counts frame steps: t = 2.0, a step of 0.1 and a byte of 5 give an end time of 2.5.
    // Without the byte the segment lasts one step.
    channel.mfEndTime = t + ((w & bits.time) ? static_cast<float>(c.Read<uint8_t>()) * step : step);
}

// A unit scaling start is given by its flag alone.
void ReadScalingStart(KFCursor& c, uint16_t w, float* out)
{
    // No key bytes are consumed here.
    if (w & kScaleStartOne) {
        out[0] = out[1] = out[2] = 1.0f;
        return;
    }
    ReadScaling(c, w, out);
}

// The channels lie in the stream as scaling, translation, rotation, so these tests must keep that
// order. A full key-flag word can carry all three, a compact type only one.
void ReadBone(KFCursor& c, ANBoneKF& bone, float t, float step, uint16_t w)
{
    static constexpr ChannelBits kScaleBits{kScaleStart | kScaleStartOne, kScaleEnd, kScaleTime, ANBoneKF::kScalingEnd};
    static constexpr ChannelBits kTransBits{kTransStart, kTransEnd, kTransTime, ANBoneKF::kTranslationEnd};
    static constexpr ChannelBits kRotBits{kRotStart, kRotEnd, kRotTime, ANBoneKF::kRotationEnd};
    if (w & kScale)
        ReadChannel(c, w, kScaleBits, bone.mScaling, bone.muiFlags, t, step, ReadScalingStart, ReadScaling);
    if (w & kTrans)
        ReadChannel(c, w, kTransBits, bone.mTranslation, bone.muiFlags, t, step, ReadTranslation, ReadTranslation);
    if (w & kRot)
        ReadChannel(c, w, kRotBits, bone.mRotation, bone.muiFlags, t, step, ReadRotation, ReadRotation);
}

} // namespace

namespace {

// The decoded part of a record's header; morphs also carries the end-of-stream mark, which
// ReadFrames tests before it reads a body.
struct FrameHeader {
    float time;
    uint16_t bones;
    uint8_t flags;
    uint8_t morphs;
};

FrameHeader ReadHeader(KFCursor& c)
{
    FrameHeader header;
    header.time = c.Read<float>();
    header.bones = c.Read<uint16_t>();
    header.flags = c.Read<uint8_t>();
    header.morphs = c.Read<uint8_t>();
    // Eight bytes were read above; these four complete the kFrameHeaderBytes that ReadFrames
    // checked for.
    c.Skip(4);
    return header;
}

// Reads all nine floats even when no sphere is wanted, since the cursor must get past them to
// reach the data that follows.
void ReadSphere(KFCursor& c, float t, ANSphereKF* sphere)
{
    float values[kSphereFloats + 1];
    for (float& value : values)
        value = c.Read<float>();
    // The values are gathered first, so a record cut short leaves the previous sphere key whole.
    if (sphere == nullptr || c.Failed())
        return;
    std::memcpy(sphere->mafStart, values, sizeof(sphere->mafStart));
    std::memcpy(sphere->mafEnd, values + 4, sizeof(sphere->mafEnd));
    sphere->mfStartTime = t;
    // An absolute time from the stream, unlike the bone and morph ends, which are counted in
    // steps.
    sphere->mfEndTime = values[kSphereFloats];
    sphere->muiFlags = ANSphereKF::kPresent | ANSphereKF::kInterpolate;
}

// Stream mask bits in stream order, with the channel each one feeds; the
// key of 0x020 is passed over.
struct CameraKey {
    uint32_t mask;
    unsigned int channel;
};
// Marks a table entry that has no channel; ReadCamera tests for it before it indexes maCamera.
constexpr unsigned int kSkippedKey = ANCamera::kChannelCount;
constexpr CameraKey kCameraKeys[] = {{0x001, ANCamera::kFov},      {0x020, kSkippedKey},
                                     {0x040, ANCamera::kChannel6}, {0x080, ANCamera::kChannel1},
                                     {0x100, ANCamera::kChannel2}, {0x200, ANCamera::kChannel3},
                                     {0x400, ANCamera::kChannel4}};

// The mask says which parts follow, and the keys are packed in the order of kCameraKeys, so
// reordering that table would misread the stream.
void ReadCamera(KFCursor& c, float t, ANJobReadKF_OUT& out)
{
    const uint32_t mask = c.Read<uint32_t>();
    if (mask & kCameraSwitchWord) {
        const uint32_t word = c.Read<uint32_t>();
        // Adds either the on or the off bit, so a record without the switch word can be told from
        // one that switches off.
        out.muiFlags |= (word & kSwitchWordB) ? ANJobReadKF_OUT::kSwitchBOn : ANJobReadKF_OUT::kSwitchBOff;
        out.muiFlags |= (word & kSwitchWordA) ? ANJobReadKF_OUT::kSwitchAOn : ANJobReadKF_OUT::kSwitchAOff;
    }
    for (const CameraKey& key : kCameraKeys) {
        if ((mask & key.mask) == 0)
            continue;
        if (key.channel == kSkippedKey) {
            // The unused key has the same size as the others, three floats, and must still be
            // passed.
            c.Skip(kCameraKeyBytes);
            continue;
        }
        ANCameraKFParams& params = out.maCamera[key.channel];
        params.mfStart = c.Read<float>();
        params.mfEnd = c.Read<float>();
        params.mfStartTime = t;
        params.mfEndTime = c.Read<float>();
        out.muiFlags |= ANCamera::JobFlag(key.channel);
    }
}

// The stream's own bone index selects the key in mpBones; the bone map is used here only to tell
// whether anyone wants that bone.
void ReadBones(KFCursor& c, const FrameHeader& header, float step, ANJobReadKF_OUT& out, ANBoneKF& scratch)
{
    for (unsigned int i = 0; i < header.bones && !c.Failed(); ++i) {
        const uint8_t type = c.Read<uint8_t>();
        const uint8_t index = c.Read<uint8_t>();
        const uint16_t w = KeyFlags(c, type);
        const bool mapped = index < out.muiBoneCount && out.mpBoneMap[index] != ANJobsKF::kUnmapped;
        // The length of a record is known only by decoding it, so unwanted bones are decoded into
        // scratch and their values dropped.
        ANBoneKF& bone = mapped ? out.mpBones[index] : scratch;
        // JobUpdateBuf writes only bones with this bit.
        if (mapped)
            bone.muiFlags |= ANBoneKF::kKeyed;
        ReadBone(c, bone, header.time, step, w);
    }
    // Bone records can end at any offset, while the morph records and the next header start on a
    // 4-byte boundary.
    c.Align(4);
}

// A record is four bytes: index, length in steps, start weight, end weight. The bytes 3, 15, 100,
// 200 take morph 3 from weight 0 to 1 over 15 steps. The size is fixed, so an unwanted morph is
// simply passed over once taken.
void ReadMorphs(KFCursor& c, const FrameHeader& header, float step, ANJobReadKF_OUT& out)
{
    for (unsigned int i = 0; i < header.morphs && !c.Failed(); ++i) {
        uint8_t record[4];
        if (!c.Take(record, sizeof(record)))
            return;
        const uint8_t index = record[0];
        if (index >= out.muiMorphCount || out.mpMorphMap[index] == ANJobsKF::kUnmapped)
            continue;
        ANMorphKF& key = out.mpMorphs[index];
        key.mfStart = static_cast<float>(record[2] - kMorphBias) * kMorphScale;
        key.mfEnd = static_cast<float>(record[3] - kMorphBias) * kMorphScale;
        key.mfStartTime = header.time;
        key.mfEndTime = header.time + static_cast<float>(record[1]) * step;
        key.muiFlags = ANMorphKF::kRead;
    }
}

// The frame records up to the target time; returns the bytes consumed. A
// record cut short by the chunk's end, or a tail too short to hold one,
// counts the whole input as consumed.
int32_t ReadFrames(const ANJobReadKF_IN& in, ANJobReadKF_OUT& out)
{
    KFCursor c(in.mpData, in.muiBytes);
    ANBoneKF scratch{};
    uint32_t consumed = 0;
    while (c.Remaining() >= ANJobsKF::kFrameHeaderBytes) {
        const FrameHeader header = ReadHeader(c);
        // Breaking here leaves consumed at the end of the previous record, so this header is read
        // again on the next call.
        if (header.time > in.mfTargetTime || header.morphs == ANJobsKF::kEndOfStream)
            break;
        if (header.flags & kRecordSphere)
            ReadSphere(c, header.time, out.mpSphere);
        if (header.flags & kRecordCamera)
            ReadCamera(c, header.time, out);
        ReadBones(c, header, in.mfFrameStep, out, scratch);
        ReadMorphs(c, header, in.mfFrameStep, out);
        if (c.Failed())
            return static_cast<int32_t>(in.muiBytes);
        // Moves on only after a whole record, so the count returned from below the loop is at a
        // record boundary.
        consumed = c.Pos();
        if (c.Remaining() < ANJobsKF::kFrameHeaderBytes)
            return static_cast<int32_t>(in.muiBytes);
    }
    return static_cast<int32_t>(consumed);
}

// Tells whether time lies in the half-open segment and gives the fraction u, for example 0.5 for
// time 3 between 2 and 4. An empty segment divides by zero in u, but the time comparison then
// fails, so u may be used only when the result is true.
template <unsigned N>
bool InSegment(const ANKFChannel<N>& channel, float time, float& u)
{
    u = ANJobsKF::LinearInterpolation(time, channel.mfStartTime, channel.mfEndTime - channel.mfStartTime);
    return channel.mfStartTime <= time && time < channel.mfEndTime && u < 1.0f;
}

// A channel without a valid end holds its start, and a time outside the segment gives the end key,
// on either side.
void Evaluate3(const ANKFChannel<3>& channel, bool endValid, float time, float* out)
{
    float u;
    if (!endValid) {
        std::memcpy(out, channel.mafStart, sizeof(channel.mafStart));
    } else if (!InSegment(channel, time, u)) {
        std::memcpy(out, channel.mafEnd, sizeof(channel.mafEnd));
    } else {
        for (unsigned int i = 0; i < 3; ++i)
            out[i] = channel.mafStart[i] + (channel.mafEnd[i] - channel.mafStart[i]) * u;
    }
}

// Normalised linear blend along the shorter arc.
void EvaluateRotation(const ANKFChannel<4>& channel, bool endValid, float time, float* out)
{
    float u;
    if (!endValid) {
        std::memcpy(out, channel.mafStart, sizeof(channel.mafStart));
        return;
    }
    if (!InSegment(channel, time, u)) {
        std::memcpy(out, channel.mafEnd, sizeof(channel.mafEnd));
        return;
    }
    const float* a = channel.mafStart;
    const float* b = channel.mafEnd;
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    // q and -q are the same rotation. From w = 1 to w = -1 at u = 0.5, the flipped sign gives 0.5
    // + 0.5 = 1, where a plain blend would cancel to zero.
    const float ub = dot < 0.0f ? -u : u;
    float length = 0.0f;
    for (unsigned int i = 0; i < 4; ++i) {
        out[i] = a[i] * (1.0f - u) + b[i] * ub;
        length += out[i] * out[i];
    }
    // A zero quaternion cannot be normalised; returning here avoids the division by zero.
    if (length <= 0.0f)
        return;
    const float inverse = 1.0f / std::sqrt(length);
    for (unsigned int i = 0; i < 4; ++i)
        out[i] *= inverse;
}

float MorphWeight(const ANMorphKF& key, float time)
{
    if ((key.muiFlags & ANMorphKF::kEndValid) == 0)
        return key.mfStart;
    const float length = key.mfEndTime - key.mfStartTime;
    // The length test also protects the division; an empty segment falls through to the end
    // weight.
    if (length > 0.0f && time < key.mfEndTime)
        return key.mfStart + (key.mfEnd - key.mfStart) * (time - key.mfStartTime) / length;
    return key.mfEnd;
}

void ClearChanged(ANAnimBuffer& buffer, uint32_t bone)
{
    // One bit per bone, eight to a byte: bone 10 is bit 2 of byte 1.
    buffer.mpChanged[bone >> 3] &= static_cast<uint8_t>(~(1u << (bone & 7)));
}

} // namespace

float ANJobsKF::Interpolate(float time, float start, float end, float from, float to)
{
    if (end - start <= 0.0f || time >= end)
        return to;
    return from + (to - from) * (time - start) / (end - start);
}

// With a null input the keys already held are evaluated again at out's time and miConsumed is left
// alone. The output needs a buffer unless kNoBufferWrite is set.
void ANJobsKF::JobReadKF(const ANJobReadKF_IN* in, ANJobReadKF_OUT& out)
{
    if (in != nullptr)
        out.miConsumed = ReadFrames(*in, out);
    if ((out.muiFlags & ANJobReadKF_OUT::kNoBufferWrite) == 0)
        JobUpdateBuf(out);
    out.muiFlags |= ANJobReadKF_OUT::kDone;
}

void ANJobsKF::JobUpdateBufBone(ANJobReadKF_OUT&, float time, ANBoneKF* key, CMTransforms& transform, unsigned int)
{
    Evaluate3(key->mTranslation, key->muiFlags & ANBoneKF::kTranslationEnd, time, transform.mafTranslation);
    EvaluateRotation(key->mRotation, key->muiFlags & ANBoneKF::kRotationEnd, time, transform.mafRotation);
    Evaluate3(key->mScaling, key->muiFlags & ANBoneKF::kScalingEnd, time, transform.mafScale);
}

// The key arrays go by the stream's index i and the buffer by the mapped index b; mixing the two
// would pose the wrong bones.
void ANJobsKF::JobUpdateBuf(ANJobReadKF_OUT& out)
{
    ANAnimBuffer& buffer = *out.mpBuffer;
    if (out.mpBoneMap != nullptr) {
        buffer.muiState |= ANAnimBuffer::kStateWritten;
        uint32_t lowest = out.muiBoneCount;
        uint32_t highest = 0;
        for (uint32_t i = 0; i < out.muiBoneCount; ++i) {
            const uint32_t b = out.mpBoneMap[i];
            if (b == kUnmapped || b >= buffer.muiBoneCount)
                continue;
            ANBoneKF& key = out.mpBones[i];
            // A mapped bone that has had no key yet has no pose to give, so its bit is cleared
            // even if the buffer held a pose for it before.
            if ((key.muiFlags & ANBoneKF::kKeyed) == 0) {
                ClearChanged(buffer, b);
                continue;
            }
            JobUpdateBufBone(out, out.mfTime, &key, buffer.mpTransforms[b], b);
            buffer.SetChanged(b);
            lowest = b < lowest ? b : lowest;
            highest = b > highest ? b : highest;
        }
        // A pose already there (a follower starts from its source's) keeps
        // its bones: the range only grows.
        buffer.muiFirstChanged = lowest < buffer.muiFirstChanged ? lowest : buffer.muiFirstChanged;
        buffer.muiLastChanged = highest > buffer.muiLastChanged ? highest : buffer.muiLastChanged;
    }
    if (out.mpMorphMap != nullptr) {
        buffer.muiState |= ANAnimBuffer::kStateWritten;
        for (uint32_t i = 0; i < out.muiMorphCount; ++i) {
            const uint32_t m = out.mpMorphMap[i];
            // A target the buffer does not have is passed over.
            if (m == kUnmapped || m >= buffer.muiMorphCount)
                continue;
            buffer.mpMorphs[m] = MorphWeight(out.mpMorphs[i], out.mfTime);
        }
    }
}

void ANJobsKF::JobSendMsg(const ANJobReadKF_SendMsg& job)
{
    const RZHAnim::Event* events = job.mpAnim->GetEvents();
    for (uint32_t i = 0; i < job.mpAnim->GetEventCount(); ++i) {
        const RZHAnim::Event& event = events[i];
        // The window excludes the previous time and includes the current one, so an event on the
        // boundary of two updates is sent once. A previous time of 0 lifts the lower limit, or an
        // event at time 0 would never be sent.
        if (event.mfTime > job.mfCurrent || (event.mfTime <= job.mfPrevious && job.mfPrevious > 0.0f))
            continue;
        if (job.mbSkipping && (event.muiFlags & kEventNotWhenSkipping))
            continue;
        // Carries the time reached, not the event's own time. The message is a local, so a
        // receiver must not keep its address.
        AnimEvent_MsgData message{job.mpAnim->GetHandle(), event.muiId, 0, event.mpParams, job.mfCurrent};
        job.mpHandler->SendMessage(kMsgAnimEvent, &message);
    }
}

namespace {

// Below this a delta rotation's w counts as the other hemisphere, and this
// close to 1 the weighting is linear.
constexpr float kRotationEpsilon = 0.0001f;

BUQuaternion Conjugate(const BUQuaternion& q)
{
    return BUQuaternion(-q.x, -q.y, -q.z, q.w);
}

// v turned by the inverse of q (conjugate over squared norm).
BUVector3 RotateByInverse(const BUQuaternion& q, const BUVector3& v)
{
    const float norm = q.Dot(q);
    // A zero quaternion has no inverse; the vector is returned unturned.
    if (norm <= 0.0f)
        return v;
    const BUQuaternion c = Conjugate(q);
    const BUQuaternion inverse(c.x / norm, c.y / norm, c.z / norm, c.w / norm);
    const BUQuaternion turned = inverse * BUQuaternion(v.x, v.y, v.z, 0.0f) * q;
    return BUVector3(turned.x, turned.y, turned.z);
}

// The rotation a fraction w of the way from the identity to delta.
BUQuaternion WeightRotation(const BUQuaternion& delta, float w)
{
    // delta.w is the dot product with the identity, which makes it the cosine of the angle to
    // interpolate over.
    float d = delta.w;
    float sign = 1.0f;
    if (d < -kRotationEpsilon) {
        d = -d;
        sign = -1.0f;
    }
    float identityFactor;
    float deltaFactor;
    // Near the identity sin(theta) goes to zero, so the factors are linear instead of being
    // divided by it.
    if (1.0f - d <= kRotationEpsilon) {
        identityFactor = 1.0f - w;
        deltaFactor = w * sign;
    } else {
        const float theta = std::acos(d);
        const float sinTheta = std::sin(theta);
        // A half turn has w = 0 and theta = pi/2; at weight 0.5 both factors are about 0.707,
        // which gives a quarter turn.
        identityFactor = std::sin((1.0f - w) * theta) / sinTheta;
        deltaFactor = sign * std::sin(w * theta) / sinTheta;
    }
    const float rw = std::fmin(std::fmax(identityFactor + delta.w * deltaFactor, -1.0f), 1.0f);
    return BUQuaternion(delta.x * deltaFactor, delta.y * deltaFactor, delta.z * deltaFactor, rw);
}

} // namespace

// Compares the root bone's pose with the one kept in the job's record and then stores the new pose
// there for the next call. A bone the buffer lacks or has not changed counts as unrotated at the
// origin.
void ANJobsKF::JobMoveByAnim(ANJobMoveByAnim& job, const ANAnimBuffer* buffer)
{
    ANRootMotion& record = job.mRecord;
    const uint32_t bone = record.muiBone;
    if (buffer != nullptr && bone < buffer->muiBoneCount && buffer->IsChanged(bone)) {
        const CMTransforms& transform = buffer->mpTransforms[bone];
        record.mCurrent = BUVector3(transform.mafTranslation[0], transform.mafTranslation[1], transform.mafTranslation[2]);
        record.mCurrentRotation = BUQuaternion(transform.mafRotation[0], transform.mafRotation[1],
                                               transform.mafRotation[2], transform.mafRotation[3]);
    } else {
        record.mCurrent = BUVector3(0.0f, 0.0f, 0.0f);
        record.mCurrentRotation = BUQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    }
    const BUVector3 displacement = record.mCurrent - record.mPrevious;
    BUQuaternion delta(0.0f, 0.0f, 0.0f, 1.0f);
    // The conjugate stands in for the inverse, which holds for unit rotations. Without rotation
    // the delta stays the identity at any weight.
    if (job.mbRotation)
        delta = Conjugate(record.mPreviousRotation) * record.mCurrentRotation;
    // Turned into the frame of the previous rotation, so it must be computed before the record's
    // previous values are replaced below.
    job.mDisplacement = RotateByInverse(record.mPreviousRotation, displacement) * job.mfWeight;
    record.mPrevious = record.mCurrent;
    record.mPreviousRotation = record.mCurrentRotation;
    job.mDeltaRotation = WeightRotation(delta, job.mfWeight);
}
