// The keyframes of one animation of a material's parameters: channels of
// texture transforms, colours, scalars and four-value parameters, each with
// its keys. Read from the material's chunk; played by the animation
// subsystem's material-animation player.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Graphics/CMMaterialEnums.h"

class BUStream;
class LDChunk;

// One key: its time, its flags and five values whose meaning follows the
// channel's type. Texture transforms: rotation, translation u and v, scale
// u and v. Colours: a packed colour at value 0. Scalars: value 0. Four-value
// parameters: values 0-3.
struct MaterialKeyFrameData {
    static constexpr unsigned kValues = 5;
    // Texture-transform keys: which values the key carries.
    static constexpr uint32_t kFlagTranslation = 0x10;
    static constexpr uint32_t kFlagRotation = 0x20;
    static constexpr uint32_t kFlagScale = 0x40;
    // Texture-transform value slots.
    static constexpr unsigned kRotation = 0, kTranslationU = 1, kTranslationV = 2, kScaleU = 3, kScaleV = 4;

    union Value {
        float f;
        uint32_t u;
    };

    float mfTime;
    uint32_t muiFlags;
    Value maValues[kValues];
};
static_assert(sizeof(MaterialKeyFrameData) == 28, "key records are 28 bytes");

struct MaterialAnimChannel {
    static constexpr unsigned kTransformValues = 4;

    uint8_t mucType;
    uint32_t muiTarget;
    uint32_t muiKeyCount;
    uint32_t mauiValues[kTransformValues]; // texture-transform channels only
    MaterialKeyFrameData* mpKeys;
};

class GRMaterialAnimation {
    BU_DECLARE_POOL(GRMaterialAnimation, 16)

public:
    // Value bits: started when its material loads (either bit), looping.
    static constexpr uint32_t kValueStartOnLoad = 0x3;
    static constexpr uint32_t kValueLoop = 0x1;
    // Targets a channel may address; others become 0.
    static constexpr uint32_t kTransformTargets = 6;
    static constexpr uint32_t kOtherTargets = 4;
    // Channel-header version from which a parameter-group key has four words.
    static constexpr unsigned short kParamGroupWordsVersion = 3;

    GRMaterialAnimation() = default;
    ~GRMaterialAnimation();
    GRMaterialAnimation(const GRMaterialAnimation&) = delete;
    GRMaterialAnimation& operator=(const GRMaterialAnimation&) = delete;

    // Reads one animation from its chunk. Counts are bounded by what their
    // sub-chunks hold; a channel whose header or keys are missing has no keys.
    void Load(LDChunk& chunk, BUStream& stream);

    uint32_t GetChannelCount() const { return muiChannelCount; }
    uint32_t GetValue() const { return muiValue; }
    // The latest time of any channel's last key.
    float GetLength() const { return mfLength; }
    const MaterialAnimChannel* GetChannels() const { return mpChannels; }

private:
    void LoadChannel(MaterialAnimChannel& channel, LDChunk& channelChunk, BUStream& stream);
    static void LoadKeys(MaterialAnimChannel& channel, unsigned short version, LDChunk& keysChunk, BUStream& stream);

    void* mpNull = nullptr;
    uint32_t muiChannelCount = 0;
    uint32_t muiValue = 0;
    float mfLength = 0.0f;
    MaterialAnimChannel* mpChannels = nullptr;
};
