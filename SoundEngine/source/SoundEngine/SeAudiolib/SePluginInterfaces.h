// What plug-ins and the engine see of each other: ids, the allocator, the
// plug-in, parameter and context interfaces in their slot order, and the
// buffer a source plug-in fills.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeSpeakerMix.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

enum SePluginType : uint8_t {
    SePluginTypeNone = 0,
    SePluginTypeCodec = 1,
    SePluginTypeSource = 2,
    SePluginTypeEffect = 3,
    SePluginTypeMotionDevice = 4,
    SePluginTypeMotionSource = 5,
    SePluginTypeMask = 15,
};

// Plug-in id: (number << 16) | (company << 4) | (type & 0xF).
inline constexpr uint32_t SE_PLUGINID_NUMBER_SHIFT = 16;
inline constexpr uint32_t SE_PLUGINID_COMPANY_SHIFT = 4;
constexpr uint32_t SeMakePluginID(uint32_t type, uint32_t companyID, uint32_t pluginID)
{
    return pluginID << SE_PLUGINID_NUMBER_SHIFT | companyID << SE_PLUGINID_COMPANY_SHIFT | (type & SePluginTypeMask);
}

// Plug-in numbers of this program (company 0).
inline constexpr uint32_t SE_PLUGIN_SILENCE = 101;
inline constexpr uint32_t SE_PLUGIN_AUDIO_INPUT = 200;
inline constexpr uint32_t SE_PLUGIN_REVERB = 133;
inline constexpr uint32_t SE_PLUGIN_DELAY = 134;

// A stream's sample format: the rate, then bit fields from the least
// significant bit.
struct SeAudioFormat {
    uint32_t uSampleRate;
    uint32_t uChannelMask : 18;
    uint32_t uBitsPerSample : 6;
    // Bytes per sample frame.
    uint32_t uBlockAlign : 5;
    // 0 integer, 1 float.
    uint32_t uTypeID : 2;
    // 0 interleaved, 1 one plane per channel.
    uint32_t uInterleaveID : 1;
};

struct SePluginInfo {
    SePluginType eType;
    bool bIsInPlace;
    bool bIsAsynchronous;
};

// Samples a source plug-in writes: one plane per channel.
struct SeAudioBuffer {
    void* arData[2];
    SeChannelMask uChannelMask;
    // The plug-in answers SE_DataReady, SE_NoMoreData or a failure.
    SERESULT eState;
    uint16_t uMaxFrames;
    uint16_t uValidFrames;
};

namespace SE {

class ISePluginMemAlloc {
public:
    virtual ~ISePluginMemAlloc() = default;
    virtual void* Malloc(uint32_t size) = 0;
    virtual void Free(void* block) = 0;
};

class ISePluginParam {
public:
    virtual ~ISePluginParam() = default;
    virtual SERESULT SetParam(uint16_t paramID, const void* value, uint32_t size) = 0;
    virtual ISePluginParam* Clone(ISePluginMemAlloc* allocator) = 0;
    virtual SERESULT Init(ISePluginMemAlloc* allocator, const void* block, uint32_t size) = 0;
    virtual SERESULT Term(ISePluginMemAlloc* allocator) = 0;
    virtual SERESULT SetParamsBlock(const void* block, uint32_t size) = 0;
};

// What a source plug-in may ask of the instance it plays for.
class ISeSourcePluginContext {
public:
    virtual ~ISeSourcePluginContext() = default;
    // The instance's loop count, 0 = forever.
    virtual uint16_t GetNumLoops() const = 0;
    // The instance's playing id, 0 without an instance.
    virtual SePlayingID GetPlayingID() const = 0;
};

// What an effect plug-in may ask of the bus it runs on.
class ISeEffectPluginContext {
public:
    virtual ~ISeEffectPluginContext() = default;
};

class ISePlugin {
public:
    virtual ~ISePlugin() = default;
    virtual SERESULT Term(ISePluginMemAlloc* allocator) = 0;
    virtual SERESULT Reset() = 0;
    virtual SERESULT GetPluginInfo(SePluginInfo& info) = 0;
};

class ISeSourcePlugin : public ISePlugin {
public:
    virtual SERESULT Init(ISePluginMemAlloc* allocator, ISeSourcePluginContext* context, ISePluginParam* params,
                          SeAudioFormat& format) = 0;
    // Milliseconds.
    virtual uint32_t GetDuration() const = 0;
    virtual SERESULT StopLooping() = 0;
    virtual SERESULT Seek(uint32_t frame)
    {
        (void)frame;
        return SE_Success;
    }
    // SE_NotImplemented: the engine runs Execute instead.
    virtual SERESULT TimeSkip(uint32_t& frames)
    {
        (void)frames;
        return SE_NotImplemented;
    }
    virtual void Execute(SeAudioBuffer* buffer) = 0;
};

// Effects on an environmental bus: the DSP runs them; the plug-in sets
// them up and says how long their tail lasts.
class ISeInPlaceEffectPlugin : public ISePlugin {
public:
    virtual SERESULT Init(ISePluginMemAlloc* allocator, ISeEffectPluginContext* context, ISePluginParam* params,
                          SeAudioFormat& format) = 0;
    // Milliseconds.
    virtual uint32_t GetTailTime() const = 0;
};

} // namespace SE

// Make a plug-in, or its parameter object, with the allocator given.
using SeCreatePluginCallback = SE::ISePlugin* (*)(SE::ISePluginMemAlloc* allocator);
using SeCreateParamCallback = SE::ISePluginParam* (*)(SE::ISePluginMemAlloc* allocator);
