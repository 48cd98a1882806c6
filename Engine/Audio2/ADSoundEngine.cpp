/*
 * Forwards each sound-engine call through a table of function pointers held in one shared atomic
 * pointer. Install publishes the table, Entry picks the wanted member from it, and the wrapper
 * runs that function with the caller's arguments. With no table or a null member, wrappers built
 * on CallOrFail answer kResultFail, those on CallIfAny do nothing, and the others return a failure
 * or empty value of their own type. Nothing here locks or queues, so the function runs on the
 * calling thread.
 */
#include "Engine/Audio2/ADSoundEngine.h"

#include <atomic>
#include <bit>

#include "BaseUtils/Debug/BUAssert.h"

namespace ADSoundEngine {

namespace {

// Written at start-up and at the end, read by the main, radius, streaming
// and audio threads.
std::atomic<const EntryPoints*> sInstalled{nullptr};

// The installed function of a call, or null when there is none (no sound
// engine installed: every call fails or does nothing).
template <typename Fn>
Fn Entry(Fn EntryPoints::*member)
{
    // The acquire load pairs with the release store in Install, so a thread that sees the pointer
    // also sees the table's contents. Loading once keeps the null test and the member read on the
    // same table even if Install runs in between.
    const EntryPoints* entryPoints = sInstalled.load(std::memory_order_acquire);
    return entryPoints != nullptr ? entryPoints->*member : nullptr;
}

template <typename Fn, typename... Args>
int CallOrFail(Fn EntryPoints::*member, Args&&... args)
{
    const Fn fn = Entry(member);
    // The arguments go on as lvalues, so a reference parameter such as LoadBank's bankId binds to
    // the caller's own variable.
    return fn != nullptr ? fn(args...) : kResultFail;
}

template <typename Fn, typename... Args>
void CallIfAny(Fn EntryPoints::*member, Args&&... args)
{
    if (const Fn fn = Entry(member))
        fn(args...);
}

} // namespace

uint32_t SeAudioBuffer::NumChannels() const
{
    // One channel per set bit, wherever it stands: kChannelMaskStereo (3) gives two,
    // kChannelMaskCentre (4) gives one.
    return uint32_t(std::popcount(uChannelMask));
}

void* SeAudioBuffer::GetChannel(uint32_t channel) const
{
    // The index counts planes, not mask bits, so with mask 4 only channel 0 is valid; an empty
    // mask gives null for every channel.
    if (pData == nullptr || channel >= NumChannels())
        return nullptr;
    // Planes lie uMaxFrames apart however few frames are valid: with uMaxFrames 1024, channel 1
    // starts at 1 * 1024 * 2 = 2048 bytes.
    return static_cast<unsigned char*>(pData) + size_t(channel) * uMaxFrames * kBytesPerSample;
}

// Accepts a first table, the same one again, or null; to change tables, install null in between.
void Install(const EntryPoints* entryPoints)
{
    // One sound engine at a time: a second one replaces nothing unnoticed.
    BU_ASSERT(entryPoints == nullptr || sInstalled.load(std::memory_order_acquire) == nullptr ||
                  sInstalled.load(std::memory_order_acquire) == entryPoints,
              "a sound engine is installed over another");
    // Only the address is kept, so the table must be filled in before this store publishes it to
    // the other threads.
    sInstalled.store(entryPoints, std::memory_order_release);
}

const EntryPoints* Installed()
{
    return sInstalled.load(std::memory_order_acquire);
}

int MemoryMgrInit(unsigned maxPools)
{
    return CallOrFail(&EntryPoints::MemoryMgrInit, maxPools);
}

void MemoryMgrTerm()
{
    CallIfAny(&EntryPoints::MemoryMgrTerm);
}

int StreamMgrCreate()
{
    return CallOrFail(&EntryPoints::StreamMgrCreate);
}

void StreamMgrDestroy()
{
    CallIfAny(&EntryPoints::StreamMgrDestroy);
}

int Init(uint32_t defaultPoolSize, uint32_t commandQueueSize, uint32_t lowerEnginePoolSize)
{
    return CallOrFail(&EntryPoints::Init, defaultPoolSize, commandQueueSize, lowerEnginePoolSize);
}

void Term()
{
    CallIfAny(&EntryPoints::Term);
}

int MusicEngineInit()
{
    return CallOrFail(&EntryPoints::MusicEngineInit);
}

void MusicEngineTerm()
{
    CallIfAny(&EntryPoints::MusicEngineTerm);
}

int RegisterPlugin(uint32_t kind, uint32_t company, uint32_t id)
{
    return CallOrFail(&EntryPoints::RegisterPlugin, kind, company, id);
}

void SetAudioInputCallbacks(AudioInputExecuteCallback execute, AudioInputFormatCallback format,
                            AudioInputGainCallback gain)
{
    CallIfAny(&EntryPoints::SetAudioInputCallbacks, execute, format, gain);
}

void GetDefaultDeviceSettings(SeDeviceSettings& out)
{
    // Resetting first leaves the caller with SeDeviceSettings' own defaults when no function is
    // there to fill them in.
    out = SeDeviceSettings{};
    CallIfAny(&EntryPoints::GetDefaultDeviceSettings, out);
}

int32_t CreateDevice(const SeDeviceSettings& settings, ISeIOHookDeferred* hook)
{
    const auto fn = Entry(&EntryPoints::CreateDevice);
    // The answer is a device id, not a result code, so kResultFail (2) could be mistaken for a
    // device.
    return fn != nullptr ? fn(settings, hook) : SE_INVALID_DEVICE_ID;
}

SERESULT DestroyDevice(int32_t deviceID)
{
    const auto fn = Entry(&EntryPoints::DestroyDevice);
    // CallOrFail returns int, which does not convert implicitly to SERESULT, hence the separate
    // lookup.
    return fn != nullptr ? fn(deviceID) : SE_Fail;
}

void SetFileLocationResolver(ISeFileLocationResolver* resolver)
{
    CallIfAny(&EntryPoints::SetFileLocationResolver, resolver);
}

ISeFileLocationResolver* GetFileLocationResolver()
{
    const auto fn = Entry(&EntryPoints::GetFileLocationResolver);
    return fn != nullptr ? fn() : nullptr;
}

// Without an installed function *position is left unwritten, so read it only after kResultSuccess.
int GetSourcePlayPosition(SePlayingID id, SeTimeMs* position, bool extrapolate)
{
    return CallOrFail(&EntryPoints::GetSourcePlayPosition, id, position, extrapolate);
}

// kResultFail and kResultMediaRefused are both 2, so with no sound engine the media counts as
// refused and the image stays with the caller.
int GESndLoadSingleMedia(uint32_t codec, uint32_t fileId, uint32_t nameCRC, unsigned char* image, uint32_t size,
                         bool fromBank, bool prefetch, bool sixChannels)
{
    return CallOrFail(&EntryPoints::GESndLoadSingleMedia, codec, fileId, nameCRC, image, size, fromBank, prefetch,
                      sixChannels);
}

void GESndReleaseSingleMedia(uint32_t nameCRC)
{
    CallIfAny(&EntryPoints::GESndReleaseSingleMedia, nameCRC);
}

// bankId is not touched when no function is installed.
int LoadBank(const unsigned char* image, uint32_t size, uint32_t& bankId)
{
    return CallOrFail(&EntryPoints::LoadBank, image, size, bankId);
}

int UnloadBank(uint32_t bankId)
{
    return CallOrFail(&EntryPoints::UnloadBank, bankId);
}

int RegisterGameObj(SeGameObjectID object)
{
    return CallOrFail(&EntryPoints::RegisterGameObj, object);
}

int UnregisterGameObj(SeGameObjectID object)
{
    return CallOrFail(&EntryPoints::UnregisterGameObj, object);
}

SePlayingID PostEvent(uint32_t eventId, SeGameObjectID object, uint32_t callbackFlags, SeCallbackFunc callback,
                      void* cookie)
{
    const auto fn = Entry(&EntryPoints::PostEvent);
    // A 2 from CallOrFail would read as a playing id, so failure has to be kInvalidPlayingID (0)
    // here.
    return fn != nullptr ? fn(eventId, object, callbackFlags, callback, cookie) : kInvalidPlayingID;
}

int ExecuteActionOnEvent(uint32_t eventId, uint32_t action, SeGameObjectID object, int fadeMs, uint32_t curve,
                         SePlayingID playingId)
{
    return CallOrFail(&EntryPoints::ExecuteActionOnEvent, eventId, action, object, fadeMs, curve, playingId);
}

int StopAll(SeGameObjectID object)
{
    return CallOrFail(&EntryPoints::StopAll, object);
}

int SetRTPCValue(uint32_t id, float value, SeGameObjectID object, int rampMs, uint32_t curve)
{
    return CallOrFail(&EntryPoints::SetRTPCValue, id, value, object, rampMs, curve);
}

int SetSwitch(uint32_t group, uint32_t state, SeGameObjectID object)
{
    return CallOrFail(&EntryPoints::SetSwitch, group, state, object);
}

int SetState(uint32_t group, uint32_t state)
{
    return CallOrFail(&EntryPoints::SetState, group, state);
}

int SetPosition(SeGameObjectID object, const SeVector& position, const SeVector& orientation, uint32_t listeners)
{
    return CallOrFail(&EntryPoints::SetPosition, object, position, orientation, listeners);
}

int SetListenerPosition(uint32_t index, const SeVector& position, const SeVector& front, const SeVector& top)
{
    return CallOrFail(&EntryPoints::SetListenerPosition, index, position, front, top);
}

int SetActiveListeners(SeGameObjectID object, uint32_t mask)
{
    return CallOrFail(&EntryPoints::SetActiveListeners, object, mask);
}

int SetObjectObstructionAndOcclusion(SeGameObjectID object, uint32_t listener, float obstruction, float occlusion)
{
    return CallOrFail(&EntryPoints::SetObjectObstructionAndOcclusion, object, listener, obstruction, occlusion);
}

void RenderAudio()
{
    CallIfAny(&EntryPoints::RenderAudio);
}

std::vector<SeRadius> GetMaxRadius()
{
    const auto fn = Entry(&EntryPoints::GetMaxRadius);
    // An empty list reads as no object sounding, so a caller can loop over it without a check.
    return fn != nullptr ? fn() : std::vector<SeRadius>{};
}

} // namespace ADSoundEngine
