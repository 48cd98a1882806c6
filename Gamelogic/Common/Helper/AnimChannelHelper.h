// Sampled curves from an animation-channel resource: channels of floats,
// vectors or 4x4 matrices, all with the same frame count at one frame rate,
// read by time or by ratio of the resource's length with linear blending
// (matrices through BXMatrix4::Slerp). The data is validated once; a
// missing or malformed resource answers every query with its fallback.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class BXMatrix4;
class BXVector3;

class AnimChannelHelper {
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;

    enum State_e : uint8_t {
        STATE_NOT_INITIALIZED = 0,
        STATE_VALID = 1,
        STATE_NOT_FOUND = 2,
        STATE_INVALID = 3,
    };

    // Layout of the data: version, frame count, frame rate, channel count,
    // then a table of {id, frame stride, frames' offset} per channel.
    static constexpr uint32_t kVersion = 3;
    static constexpr uint32_t kHeaderBytes = 16;
    static constexpr uint32_t kChannelBytes = 12;
    static constexpr uint32_t kMaxFrames = 64999;
    static constexpr uint32_t kMaxFrameRate = 99;
    static constexpr uint32_t kMaxChannels = 127;
    // Frame strides of the three channel kinds.
    static constexpr uint32_t kFloatStride = 4;
    static constexpr uint32_t kVectorStride = 12;
    static constexpr uint32_t kMatrixStride = 64;

    // resourceId -1 leaves the helper not initialised.
    explicit AnimChannelHelper(unsigned int resourceId = kNoId);
    ~AnimChannelHelper();
    AnimChannelHelper(const AnimChannelHelper&) = default;
    AnimChannelHelper& operator=(const AnimChannelHelper&) = default;

    // From the animation-channel resource with that name id.
    void Initialize(unsigned int resourceId);
    // True when the resource's data is valid; the helper then points at it.
    bool InitializeInternal(ResourceHandle resource);

    State_e GetState() const { return static_cast<State_e>(mucState); }
    // Seconds from the first frame to the last; 0 when not valid.
    float GetDuration() const;
    // The first channel with that id, -1 when none.
    int FindIndexById(unsigned int id) const;

    // A float channel at t seconds; 0 when the channel holds no floats.
    float GetByIndexFromTime(unsigned int index, float t) const;
    // The smallest and largest sample of a float channel; false (lo and hi
    // left alone) when the channel holds no floats.
    bool GetFloatRange(unsigned int index, float& lo, float& hi) const;
    // Vector channels give (0, 0, 0) and matrix channels the default
    // BXMatrix4 when the channel does not hold that kind.
    template <class T>
    void GetByIndexFromTime(unsigned int index, float t, T& out) const;
    // At ratio r (0 first frame, 1 last frame) of the length.
    template <class T>
    void GetByIndexFromRatio(unsigned int index, float r, T& out) const;

private:
    struct Frames {
        const uint8_t* mpFirst;
        uint32_t muiStride;
        uint32_t muiCount;
    };

    void Clear();
    uint32_t HeaderWord(unsigned int i) const;
    uint32_t ChannelWord(unsigned int index, unsigned int word) const;
    // The channel's frames when it exists and has that stride.
    bool FindFrames(unsigned int index, uint32_t stride, Frames& out) const;
    // Frames i and i + 1 (or i twice) around position f, and the weight of
    // the second.
    static void Locate(const Frames& frames, float f, const uint8_t*& a, const uint8_t*& b, float& w);
    // Frame positions of a time and of a ratio; the helper must be valid.
    float FramePosition(float t) const;
    float RatioPosition(float r) const;
    // Blends the floats of a channel of that stride at position f into out;
    // false when there is no such channel.
    bool Blend(unsigned int index, uint32_t stride, float f, float* out) const;
    // A vector channel at position f, (0, 0, 0) without one.
    BXVector3 VectorAt(unsigned int index, float f) const;

    // The resource's data; null when not initialised.
    const uint8_t* mpData = nullptr;
    // Frame count, frame rate and channel count.
    const uint8_t* mpHeader = nullptr;
    const uint8_t* mpChannels = nullptr;
    uint8_t mucState = STATE_NOT_INITIALIZED;
};

template <>
void AnimChannelHelper::GetByIndexFromTime<BXVector3>(unsigned int index, float t, BXVector3& out) const;
template <>
void AnimChannelHelper::GetByIndexFromRatio<BXVector3>(unsigned int index, float r, BXVector3& out) const;
template <>
void AnimChannelHelper::GetByIndexFromRatio<BXMatrix4>(unsigned int index, float r, BXMatrix4& out) const;
