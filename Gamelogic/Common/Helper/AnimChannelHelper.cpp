/*
 * Samples animation channels stored in a binary resource. Initialize finds the resource, checks
 * its whole layout and then keeps pointers into it; the getters rely on that check and read
 * without further bounds tests on the data. A getter turns a time or a ratio into a fractional
 * frame position, FindFrames picks the channel and checks its type by stride, and Locate yields
 * the two neighbouring frames and the weight to blend them. When there is no data or no fitting
 * channel, the getters give zero or a default value.
 */
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace {

// Copies the bytes, so the address needs no particular alignment.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

// Header words after the version.
constexpr unsigned int kFrameCountWord = 0;
// These indices count from byte 4, because mpHeader points past the version: word 1 is at byte 8
// of the data.
constexpr unsigned int kFrameRateWord = 1;
constexpr unsigned int kChannelCountWord = 2;
// Channel table words.
constexpr unsigned int kIdWord = 0;
constexpr unsigned int kStrideWord = 1;
constexpr unsigned int kOffsetWord = 2;
constexpr uint32_t kWordBytes = 4;

// Zero is refused too: GetDuration divides by the frame rate, and the frame count minus one must
// not wrap.
bool InRange(uint32_t value, uint32_t max)
{
    return value >= 1 && value <= max;
}

// Every count and size in 64 bits, so that no crafted stride or offset wraps.
bool IsValid(const uint8_t* data, uint32_t size)
{
    // Has to come before the header words are read, or a short resource would be read past its
    // end.
    if (data == nullptr || size < AnimChannelHelper::kHeaderBytes)
        return false;
    const uint32_t frames = ReadU32(data + 4);
    const uint32_t channels = ReadU32(data + 12);
    if (ReadU32(data) != AnimChannelHelper::kVersion || !InRange(frames, AnimChannelHelper::kMaxFrames) ||
        !InRange(ReadU32(data + 8), AnimChannelHelper::kMaxFrameRate) ||
        !InRange(channels, AnimChannelHelper::kMaxChannels))
        return false;
    const uint64_t tableEnd = AnimChannelHelper::kHeaderBytes + uint64_t{channels} * AnimChannelHelper::kChannelBytes;
    if (tableEnd > size)
        return false;
    uint64_t total = tableEnd;
    for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t* entry = data + AnimChannelHelper::kHeaderBytes + c * AnimChannelHelper::kChannelBytes;
        const uint32_t stride = ReadU32(entry + kStrideWord * kWordBytes);
        const uint32_t offset = ReadU32(entry + kOffsetWord * kWordBytes);
        const uint64_t bytes = uint64_t{frames} * stride;
        // Frames must consist of whole words, start behind the channel table and end inside the
        // resource. For example, 10 frames with stride 12 need 120 bytes from their offset.
        if (stride == 0 || stride % kWordBytes != 0 || offset % kWordBytes != 0 || offset < tableEnd ||
            offset + bytes > size)
            return false;
        total += bytes;
    }
    // The size has to match exactly: the table end plus the frame bytes of all channels, with no
    // trailing bytes allowed.
    return total == size;
}

} // namespace

AnimChannelHelper::AnimChannelHelper(unsigned int resourceId)
{
    if (resourceId != kNoId)
        Initialize(resourceId);
}

AnimChannelHelper::~AnimChannelHelper()
{
    Clear();
}

void AnimChannelHelper::Clear()
{
    mpData = mpHeader = mpChannels = nullptr;
    mucState = STATE_NOT_INITIALIZED;
}

void AnimChannelHelper::Initialize(unsigned int resourceId)
{
    // Drops the old pointers first, so a failed lookup cannot leave the previous resource's data
    // in use.
    Clear();
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_BINARY_DATA, resourceId);
    if (resource == GLAPIResource::kNotFound) {
        mucState = STATE_NOT_FOUND;
        return;
    }
    if (!InitializeInternal(resource)) {
        // Clear resets the state as well, so STATE_INVALID has to be set after it.
        Clear();
        mucState = STATE_INVALID;
        return;
    }
    mucState = STATE_VALID;
}

bool AnimChannelHelper::InitializeInternal(ResourceHandle resource)
{
    uint32_t size = 0;
    const auto* data = static_cast<const uint8_t*>(gpAPIResource->GetBinaryData(resource, &size));
    if (!IsValid(data, size))
        return false;
    // The data is not copied; the helper is usable as long as the resource's memory stays in
    // place.
    mpData = data;
    mpHeader = data + kWordBytes;
    mpChannels = data + kHeaderBytes;
    return true;
}

uint32_t AnimChannelHelper::HeaderWord(unsigned int i) const
{
    return ReadU32(mpHeader + i * kWordBytes);
}

uint32_t AnimChannelHelper::ChannelWord(unsigned int index, unsigned int word) const
{
    return ReadU32(mpChannels + index * kChannelBytes + word * kWordBytes);
}

float AnimChannelHelper::GetDuration() const
{
    if (mpData == nullptr)
        return 0.0f;
    // Counts the intervals between frames, not the frames: 31 frames at rate 30 last 1 second.
    return static_cast<float>(HeaderWord(kFrameCountWord) - 1) / static_cast<float>(HeaderWord(kFrameRateWord));
}

int AnimChannelHelper::FindIndexById(unsigned int id) const
{
    if (mpData == nullptr)
        return -1;
    const uint32_t channels = HeaderWord(kChannelCountWord);
    // With duplicate ids the first channel wins. The -1 for a missing id, passed on as an unsigned
    // index, is past any channel count, so FindFrames refuses it.
    for (uint32_t c = 0; c < channels; ++c)
        if (ChannelWord(c, kIdWord) == id)
            return static_cast<int>(c);
    return -1;
}

bool AnimChannelHelper::FindFrames(unsigned int index, uint32_t stride, Frames& out) const
{
    // The stride stands in for the channel's type, so a float getter on a vector channel fails
    // instead of misreading it.
    if (mpData == nullptr || index >= HeaderWord(kChannelCountWord) || ChannelWord(index, kStrideWord) != stride)
        return false;
    out = Frames{mpData + ChannelWord(index, kOffsetWord), stride, HeaderWord(kFrameCountWord)};
    return true;
}

float AnimChannelHelper::FramePosition(float t) const
{
    return static_cast<float>(HeaderWord(kFrameRateWord)) * t;
}

// R x (r x (F - 1) / R), without the round trip through seconds.
float AnimChannelHelper::RatioPosition(float r) const
{
    // With 31 frames, a ratio of 0.5 gives position 15 and 1 gives 30, the last frame.
    return r * static_cast<float>(HeaderWord(kFrameCountWord) - 1);
}

void AnimChannelHelper::Locate(const Frames& frames, float f, const uint8_t*& a, const uint8_t*& b, float& w)
{
    const uint32_t last = frames.muiCount - 1;
    // A negative, non-finite or too large position takes the last frame.
    const float whole = std::floor(f);
    // With 5 frames, position 2.25 gives frame 2, next frame 3 and weight 0.25; position 4 gives
    // frame 4 alone.
    const uint32_t i = whole >= 0.0f && whole < static_cast<float>(last) ? static_cast<uint32_t>(whole) : last;
    a = b = frames.mpFirst + size_t{i} * frames.muiStride;
    w = 0.0f;
    // The last frame has no successor, so both pointers stay on it and the weight stays 0.
    if (i + 1 >= frames.muiCount)
        return;
    b = a + frames.muiStride;
    w = std::clamp(f - static_cast<float>(i), 0.0f, 1.0f);
}

bool AnimChannelHelper::Blend(unsigned int index, uint32_t stride, float f, float* out) const
{
    Frames frames;
    if (!FindFrames(index, stride, frames))
        return false;
    const uint8_t* a = nullptr;
    const uint8_t* b = nullptr;
    float w = 0.0f;
    Locate(frames, f, a, b, w);
    for (uint32_t k = 0; k < stride / kWordBytes; ++k) {
        float from;
        float to;
        std::memcpy(&from, a + k * kWordBytes, sizeof(float));
        std::memcpy(&to, b + k * kWordBytes, sizeof(float));
        // Linear per component: from 2 to 6 with weight 0.25 gives 3.
        out[k] = from + w * (to - from);
    }
    return true;
}

float AnimChannelHelper::GetByIndexFromTime(unsigned int index, float t) const
{
    float value = 0.0f;
    // mpData is tested here because FramePosition reads the header before Blend makes its own
    // check.
    if (mpData == nullptr || !Blend(index, kFloatStride, FramePosition(t), &value))
        return 0.0f;
    return value;
}

bool AnimChannelHelper::GetFloatRange(unsigned int index, float& lo, float& hi) const
{
    Frames frames{};
    if (!FindFrames(index, kFloatStride, frames) || frames.muiCount == 0)
        return false;
    // Scans the stored frames; blended values lie between neighbours, so they stay in this range.
    // On failure lo and hi are left untouched.
    std::memcpy(&lo, frames.mpFirst, sizeof(float));
    hi = lo;
    for (uint32_t i = 1; i < frames.muiCount; ++i) {
        float value;
        std::memcpy(&value, frames.mpFirst + size_t{i} * frames.muiStride, sizeof(float));
        lo = std::min(lo, value);
        hi = std::max(hi, value);
    }
    return true;
}

BXVector3 AnimChannelHelper::VectorAt(unsigned int index, float f) const
{
    float value[3] = {};
    if (!Blend(index, kVectorStride, f, value))
        return BXVector3();
    return BXVector3(value[0], value[1], value[2]);
}

template <>
void AnimChannelHelper::GetByIndexFromTime<BXVector3>(unsigned int index, float t, BXVector3& out) const
{
    out = mpData != nullptr ? VectorAt(index, FramePosition(t)) : BXVector3();
}

template <>
void AnimChannelHelper::GetByIndexFromRatio<BXVector3>(unsigned int index, float r, BXVector3& out) const
{
    out = mpData != nullptr ? VectorAt(index, RatioPosition(r)) : BXVector3();
}

template <>
void AnimChannelHelper::GetByIndexFromRatio<BXMatrix4>(unsigned int index, float r, BXMatrix4& out) const
{
    // Set first, so a missing or mismatched channel leaves a default matrix and not the caller's
    // old one.
    out = BXMatrix4();
    Frames frames;
    if (!FindFrames(index, kMatrixStride, frames))
        return;
    const uint8_t* a = nullptr;
    const uint8_t* b = nullptr;
    float w = 0.0f;
    Locate(frames, RatioPosition(r), a, b, w);
    BXMatrix4 from;
    BXMatrix4 to;
    std::memcpy(from.m, a, sizeof(from.m));
    std::memcpy(to.m, b, sizeof(to.m));
    // Equal pointers mean the last frame, which is copied exactly instead of going through Slerp.
    if (a == b)
        out = from;
    else
        out.Slerp(from, to, w);
}
