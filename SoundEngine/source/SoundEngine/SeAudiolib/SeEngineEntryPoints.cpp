/*
 * Adapts the sound engine to the table of plain functions through which the audio layer calls it.
 * Calls going down convert the layer's vectors, enums and settings to the engine's types and
 * forward to SoundEngine, MusicEngine, StreamMgr or MemoryMgr. Calls coming back up, for event
 * notifications and audio input, arrive in wrappers that load the layer's callback from an atomic,
 * translate the structures and pass them on. EngineEntryPoints gathers the functions into one
 * static table.
 */
#include "SoundEngine/SeAudiolib/SeEngineEntryPoints.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Plugins/SeAudioInput/CSeFXSrcAudioInput.h"
#include "Plugins/SeAudioInput/CSeFxSrcAudioInputParams.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSDelay.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSDelayParams.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSReverb.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSReverbParams.h"
#include "SoundEngine/Plugins/Sources/SeSilenceSource/CSeFXSrcSilence.h"
#include "SoundEngine/Plugins/Sources/SeSilenceSource/CSeFxSrcSilenceParams.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/MusicEngine.h"
#include "StreamManager/CSeStreamMgr.h"

namespace SE {

namespace {

namespace Api = ADSoundEngine;

// The plug-ins the program registers, by kind and number (company 0).
struct EntryPluginFactory {
    uint32_t kind;
    uint32_t id;
    SeCreatePluginCallback create;
    SeCreateParamCallback createParams;
};

// Each row pairs a plug-in's creator with the creator of its parameter object, because
// registration needs both.
constexpr EntryPluginFactory kEntryPluginFactories[] = {
    {SePluginTypeEffect, SE_PLUGIN_REVERB, &Create3DSReverb, &Create3DSReverbFXParams},
    {SePluginTypeEffect, SE_PLUGIN_DELAY, &Create3DSDelay, &Create3DSDelayFXParams},
    {SePluginTypeSource, SE_PLUGIN_AUDIO_INPUT, &CreateAudioInputSource, &CreateAudioInputSourceParams},
    {SePluginTypeSource, SE_PLUGIN_SILENCE, &CreateSilenceSource, &CreateSilenceSourceParams},
};

// The audio layer's callbacks: its event callback (one function for every
// post) and the audio-input producer's three. Written on the main thread,
// read on the audio thread.
std::atomic<Api::SeCallbackFunc> sEntryEventCallback{nullptr};
std::atomic<Api::AudioInputExecuteCallback> sEntryInputExecute{nullptr};
std::atomic<Api::AudioInputFormatCallback> sEntryInputFormat{nullptr};
std::atomic<Api::AudioInputGainCallback> sEntryInputGain{nullptr};

// The planes the audio layer fills, one after the other, before they are
// copied to the source's own planes (audio thread only).
constexpr uint32_t kEntryMaxInputPlanes = 2;
constexpr uint32_t kEntryMaxInputFrames = 4096;
// One buffer of 2 * 4096 = 8192 samples serves every audio-input source in turn: its contents are
// valid only until the next EntryInputExecute call.
int16_t sEntryInputScratch[kEntryMaxInputPlanes * kEntryMaxInputFrames];

::SeVector EntryVector(const Api::SeVector& v)
{
    // Both sides have a type named SeVector; the leading :: picks the engine's, Api:: the audio
    // layer's.
    return ::SeVector{v.x, v.y, v.z};
}

// Translates an engine notification into the audio layer's structure, which lives on this stack
// frame, so the callback must copy whatever it wants to keep.
void EntryEventCallback(SeCallbackType type, SeCallbackInfo* info)
{
    // Acquire pairs with the release store in EntryPostEvent, so what the posting thread wrote
    // before installing the callback is visible here.
    const Api::SeCallbackFunc callback = sEntryEventCallback.load(std::memory_order_acquire);
    if (callback == nullptr || info == nullptr)
        return;
    Api::SeCallbackInfo out;
    out.pCookie = info->pCookie;
    out.gameObjID = info->gameObjID;
    // The ids are filled before the switch because all three forwarded kinds carry them; each case
    // then adds its own field, if it has one.
    const auto* event = static_cast<const SeEventCallbackInfo*>(info);
    out.playingID = event->playingID;
    out.eventID = event->eventID;
    switch (type) {
    case SE_EndOfEvent:
        callback(Api::SE_EndOfEvent, &out);
        break;
    case SE_Marker:
        out.strLabel = static_cast<const SeMarkerCallbackInfo*>(info)->strLabel;
        callback(Api::SE_Marker, &out);
        break;
    case SE_Duration:
        out.fDuration = static_cast<const SeDurationCallbackInfo*>(info)->fDuration;
        callback(Api::SE_Duration, &out);
        break;
    default:
        // The audio layer asks for no other notification.
        break;
    }
}

// Lets the audio layer fill the scratch planes, then copies them to the source's separate plane
// pointers and reports the frame count and state back through buffer.
void EntryInputExecute(SePlayingID playingID, ::SeAudioBuffer* buffer)
{
    const Api::AudioInputExecuteCallback execute = sEntryInputExecute.load(std::memory_order_acquire);
    if (execute == nullptr || buffer == nullptr) {
        // With no producer installed the source is told that its data has ended.
        if (buffer != nullptr)
            buffer->eState = SE_NoMoreData;
        return;
    }
    Api::SeAudioBuffer request;
    request.pData = sEntryInputScratch;
    request.uChannelMask = buffer->uChannelMask;
    // Caps the request at what one scratch plane holds: a buffer of 8192 frames asks for 4096, one
    // of 1024 asks for 1024.
    request.uMaxFrames = std::min<uint16_t>(buffer->uMaxFrames, kEntryMaxInputFrames);
    const uint32_t planes = request.NumChannels();
    // The source has room for two planes: a wider mask is refused.
    if (planes > kEntryMaxInputPlanes) {
        buffer->uValidFrames = 0;
        buffer->eState = SE_Fail;
        return;
    }
    execute(playingID, &request);
    // The producer's count is not taken as it stands: if it reports 2000 frames for a request of
    // 1024, only 1024 are copied and reported.
    const uint16_t valid = std::min(request.uValidFrames, request.uMaxFrames);
    for (uint32_t plane = 0; plane < planes; ++plane) {
        // A plane without a destination is skipped; the others are still copied.
        if (buffer->arData[plane] != nullptr)
            std::memcpy(buffer->arData[plane], request.GetChannel(plane), size_t(valid) * sizeof(int16_t));
    }
    buffer->uValidFrames = valid;
    // The state crosses by number, so the values the audio layer uses must equal the engine's
    // SERESULT values.
    buffer->eState = static_cast<SERESULT>(request.eState);
}

// The format travels both ways: the source's current values are offered first, so a field the
// callback leaves alone comes back with the value it was given.
void EntryInputFormat(SePlayingID playingID, ::SeAudioFormat& format)
{
    const Api::AudioInputFormatCallback getFormat = sEntryInputFormat.load(std::memory_order_acquire);
    // Without a callback the source keeps the format it came with.
    if (getFormat == nullptr)
        return;
    Api::SeAudioFormat asked;
    asked.uSampleRate = format.uSampleRate;
    asked.uChannelMask = format.uChannelMask;
    asked.uBitsPerSample = uint16_t(format.uBitsPerSample);
    asked.uBlockAlign = uint16_t(format.uBlockAlign);
    asked.uTypeID = uint8_t(format.uTypeID);
    asked.uInterleaveID = uint8_t(format.uInterleaveID);
    getFormat(playingID, asked);
    format.uSampleRate = asked.uSampleRate;
    format.uChannelMask = asked.uChannelMask;
    format.uBitsPerSample = asked.uBitsPerSample;
    format.uBlockAlign = asked.uBlockAlign;
    format.uTypeID = asked.uTypeID;
    format.uInterleaveID = asked.uInterleaveID;
}

float EntryInputGain(SePlayingID playingID)
{
    const Api::AudioInputGainCallback gain = sEntryInputGain.load(std::memory_order_acquire);
    // The gain callback is optional, unlike the other two; without one the input plays at unity
    // gain.
    return gain != nullptr ? gain(playingID) : 1.0f;
}

int EntryMemoryMgrInit(unsigned maxPools)
{
    SeMemSettings settings;
    settings.uMaxNumPools = maxPools;
    return MemoryMgr::Init(&settings);
}

int EntryStreamMgrCreate()
{
    SeStreamMgrSettings settings;
    StreamMgr::GetDefaultSettings(settings);
    // Only success or failure is returned; the later calls reach the manager through static
    // members instead of a pointer kept here.
    return StreamMgr::Create(settings) != nullptr ? SE_Success : SE_Fail;
}

void EntryStreamMgrDestroy()
{
    // The check makes this call harmless when no stream manager exists.
    if (ISeStreamMgr::m_pStreamMgr != nullptr)
        ISeStreamMgr::m_pStreamMgr->Destroy();
}

int32_t EntryCreateDevice(const SeDeviceSettings& settings, ISeIOHookDeferred* hook)
{
    return StreamMgr::CreateDevice(settings, hook);
}

SERESULT EntryDestroyDevice(int32_t deviceID)
{
    return StreamMgr::DestroyDevice(uint32_t(deviceID));
}

ISeFileLocationResolver* EntryGetFileLocationResolver()
{
    return CSeStreamMgr::m_pFileLocationResolver;
}

// Starts from the engine's default settings and replaces just the three sizes the caller chooses,
// so all other settings keep their defaults.
int EntryInit(uint32_t defaultPoolSize, uint32_t commandQueueSize, uint32_t lowerEnginePoolSize)
{
    SeInitSettings settings;
    SoundEngine::GetDefaultInitSettings(settings);
    settings.uDefaultPoolSize = defaultPoolSize;
    settings.uCommandQueueSize = commandQueueSize;
    SePlatformInitSettings platform;
    SoundEngine::GetDefaultPlatformInitSettings(platform);
    platform.uLEngineDefaultPoolSize = lowerEnginePoolSize;
    return SoundEngine::Init(&settings, &platform);
}

void EntryTerm()
{
    SoundEngine::Term();
    // Cleared after the engine has stopped, so a notification sent during Term still reaches the
    // audio layer; from here on EntryEventCallback returns at once.
    sEntryEventCallback.store(nullptr, std::memory_order_release);
}

int EntryMusicEngineInit()
{
    SeMusicSettings settings;
    MusicEngine::GetDefaultInitSettings(settings);
    return MusicEngine::Init(&settings);
}

// Looks up the creators by kind and number; company plays no part in the match and is passed on as
// given. A pair absent from the table gives SE_Fail and registers nothing.
int EntryRegisterPlugin(uint32_t kind, uint32_t company, uint32_t id)
{
    for (const EntryPluginFactory& factory : kEntryPluginFactories) {
        if (factory.kind == kind && factory.id == id)
            return SoundEngine::RegisterPlugin(SePluginType(kind), company, id, factory.create, factory.createParams);
    }
    return SE_Fail;
}

void EntrySetAudioInputCallbacks(Api::AudioInputExecuteCallback execute, Api::AudioInputFormatCallback format,
                                 Api::AudioInputGainCallback gain)
{
    // Execute and format are needed together. Both null removes the engine's callbacks; just one
    // null changes nothing, so the previous set stays in force.
    if (execute == nullptr || format == nullptr) {
        if (execute == nullptr && format == nullptr)
            CSeFXSrcAudioInput::ClearCallbacks();
        return;
    }
    // The three targets are stored before the wrappers are registered, so a wrapper called right
    // after registration already finds them.
    sEntryInputExecute.store(execute, std::memory_order_release);
    sEntryInputFormat.store(format, std::memory_order_release);
    sEntryInputGain.store(gain, std::memory_order_release);
    SetAudioInputCallbacks(&EntryInputExecute, &EntryInputFormat, &EntryInputGain);
}

int EntryGetSourcePlayPosition(Api::SePlayingID id, Api::SeTimeMs* position, bool extrapolate)
{
    return SoundEngine::GetSourcePlayPosition(id, position, extrapolate);
}

int EntryLoadSingleMedia(uint32_t codec, uint32_t fileId, uint32_t nameCRC, unsigned char* image, uint32_t size,
                         bool fromBank, bool prefetch, bool sixChannels)
{
    return SoundEngine::GESndLoadSingleMedia(codec, fileId, nameCRC, image, size, fromBank, prefetch, sixChannels);
}

// Media is released by the nameCRC given to EntryLoadSingleMedia, not by its fileId.
void EntryReleaseSingleMedia(uint32_t nameCRC)
{
    SoundEngine::GESndReleaseSingleMedia(nameCRC);
}

int EntryLoadBank(const unsigned char* image, uint32_t size, uint32_t& bankId)
{
    return SoundEngine::LoadBank(image, size, bankId);
}

int EntryUnloadBank(uint32_t bankId)
{
    return SoundEngine::UnloadBank(bankId, nullptr);
}

int EntryRegisterGameObj(Api::SeGameObjectID object)
{
    return SoundEngine::RegisterGameObj(object);
}

int EntryUnregisterGameObj(Api::SeGameObjectID object)
{
    return SoundEngine::UnregisterGameObj(object);
}

Api::SePlayingID EntryPostEvent(uint32_t eventId, Api::SeGameObjectID object, uint32_t callbackFlags,
                                Api::SeCallbackFunc callback, void* cookie)
{
    // With nobody to call, the callback bits are masked out of the flags while the remaining bits
    // still reach the engine.
    if (callback == nullptr)
        return SoundEngine::PostEvent(eventId, object, callbackFlags & ~SE_CallbackBits);
    // Stored before the post, since the audio thread may deliver a notification before PostEvent
    // returns. The slot is shared, so a new callback also receives the notifications of events
    // posted earlier; the cookie stays with its own post.
    sEntryEventCallback.store(callback, std::memory_order_release);
    return SoundEngine::PostEvent(eventId, object, callbackFlags, &EntryEventCallback, cookie);
}

// The action and curve arrive as plain numbers and are cast unchecked, so the caller must pass
// values of the engine's own enums.
int EntryExecuteActionOnEvent(uint32_t eventId, uint32_t action, Api::SeGameObjectID object, int fadeMs, uint32_t curve,
                              Api::SePlayingID playingId)
{
    return SoundEngine::ExecuteActionOnEvent(eventId, SeActionOnEventAction(action), object, fadeMs,
                                             SeCurveInterpolation(curve), playingId);
}

int EntryStopAll(Api::SeGameObjectID object)
{
    return SoundEngine::StopAll(object);
}

int EntrySetRTPCValue(uint32_t id, float value, Api::SeGameObjectID object, int rampMs, uint32_t curve)
{
    return SoundEngine::SetRTPCValue(id, value, object, rampMs, SeCurveInterpolation(curve));
}

int EntrySetSwitch(uint32_t group, uint32_t state, Api::SeGameObjectID object)
{
    return SoundEngine::SetSwitch(group, state, object);
}

int EntrySetState(uint32_t group, uint32_t state)
{
    return SoundEngine::SetState(group, state);
}

int EntrySetPosition(Api::SeGameObjectID object, const Api::SeVector& position, const Api::SeVector& orientation,
                     uint32_t listeners)
{
    const SeSoundPosition place{EntryVector(position), EntryVector(orientation)};
    return SoundEngine::SetPosition(object, place, listeners);
}

int EntrySetListenerPosition(uint32_t index, const Api::SeVector& position, const Api::SeVector& front,
                             const Api::SeVector& top)
{
    // The engine's structure is filled in the order front, top, position, while the parameters
    // come as position, front, top. All three have the same type, so a mix-up would still compile.
    const SeListenerPosition place{EntryVector(front), EntryVector(top), EntryVector(position)};
    return SoundEngine::SetListenerPosition(place, index);
}

int EntrySetActiveListeners(Api::SeGameObjectID object, uint32_t mask)
{
    return SoundEngine::SetActiveListeners(object, mask);
}

int EntrySetObstructionAndOcclusion(Api::SeGameObjectID object, uint32_t listener, float obstruction, float occlusion)
{
    return SoundEngine::SetObjectObstructionAndOcclusion(object, listener, obstruction, occlusion);
}

void EntryRenderAudio()
{
    SoundEngine::RenderAudio();
}

// Copies the engine's list into a vector the caller owns. A failed query gives an empty vector,
// which the caller cannot tell from a query that found no objects.
std::vector<Api::SeRadius> EntryGetMaxRadius()
{
    std::vector<Api::SeRadius> out;
    SeGameObjDstArray list;
    if (SoundEngine::Query::GetMaxRadius(list) != SE_Success)
        return out;
    out.reserve(list.Length());
    for (uint32_t i = 0; i < list.Length(); ++i)
        out.push_back(Api::SeRadius{list[i].m_gameObjID, list[i].m_dst});
    return out;
}

} // namespace

const ADSoundEngine::EntryPoints& EngineEntryPoints()
{
    // Filled by position, so the order must follow the members of EntryPoints. The compiler
    // catches a swap only where signatures differ: EntryRegisterGameObj, EntryUnregisterGameObj
    // and EntryStopAll share one and could trade places unnoticed. The table is built on the first
    // call, and the returned reference stays valid until the program exits.
    static const ADSoundEngine::EntryPoints sEntryPoints = {
        &EntryMemoryMgrInit,
        &MemoryMgr::Term,
        &EntryStreamMgrCreate,
        &EntryStreamMgrDestroy,
        &StreamMgr::GetDefaultDeviceSettings,
        &EntryCreateDevice,
        &EntryDestroyDevice,
        &StreamMgr::SetFileLocationResolver,
        &EntryGetFileLocationResolver,
        &EntryInit,
        &EntryTerm,
        &EntryMusicEngineInit,
        &MusicEngine::Term,
        &EntryRegisterPlugin,
        &EntrySetAudioInputCallbacks,
        &EntryGetSourcePlayPosition,
        &EntryLoadSingleMedia,
        &EntryReleaseSingleMedia,
        &EntryLoadBank,
        &EntryUnloadBank,
        &EntryRegisterGameObj,
        &EntryUnregisterGameObj,
        &EntryPostEvent,
        &EntryExecuteActionOnEvent,
        &EntryStopAll,
        &EntrySetRTPCValue,
        &EntrySetSwitch,
        &EntrySetState,
        &EntrySetPosition,
        &EntrySetListenerPosition,
        &EntrySetActiveListeners,
        &EntrySetObstructionAndOcclusion,
        &EntryRenderAudio,
        &EntryGetMaxRadius,
    };
    return sEntryPoints;
}

} // namespace SE
