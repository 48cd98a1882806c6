/*
 * Fills the Audio table with constant answers, so that game code can call any slot without a sound
 * being played here. InitAPI points 18 of the 89 slots at small functions that answer -1, 1.0, 1,
 * the fixed audio mode or cleared times, chosen where a plain zero would mislead the caller. These
 * functions keep no state and look at none of the objects, handles or cues passed to them.
 */
#include "Engine/GameLogic/GLAPIAudio.h"

#include <initializer_list>

APIAudio* gpAPIAudio = nullptr;

namespace {

constexpr int32_t kNoHandleOrIndex = -1;
constexpr float kUnitValue = 1.0f;

// Answers -1 (no handle, no index) whatever the arguments.
template <class R, class... A>
R NoHandle(A...)
{
    // The cast fits -1 to the slot's type: int32_t keeps -1, while a uint32_t handle such as
    // ADInterleavedStreamsHandle becomes 0xFFFFFFFF.
    return static_cast<R>(kNoHandleOrIndex);
}

// Answers 1.0 (a neutral pitch or volume factor).
template <class... A>
float Unit(A...)
{
    return kUnitValue;
}

// Answers 1 whatever the arguments, which reads as a count of one for uint32_t and as true for
// bool.
template <class R, class... A>
R One(A...)
{
    return static_cast<R>(1);
}

AudioModes_e GetAudioMode()
{
    // SetAudioMode is left to the stubs, so setting a mode never changes this answer.
    return GLAPIAudio::kAudioMode;
}

uint32_t GetHandleTimeInfos(AudioHandle, uint32_t, float* duration, float* time, float* cumulative)
{
    // Each output pointer is tested on its own, so a caller may pass null for the times it does
    // not want; the others are still cleared rather than left uninitialised.
    for (float* out : {duration, time, cumulative}) {
        if (out)
            *out = 0.0f;
    }
    return 0;
}

} // namespace

// The slots left empty do nothing and answer 0, false or 0.0 through the
// stubs of the frame.
void GLAPIAudio::InitAPI()
{
    mAPI.PlayCue = &NoHandle<AudioHandle, GameObjHandle, GetObjParams*, uint32_t, PlayCue3dModes_e>;
    mAPI.PlayCueEx = &NoHandle<AudioHandle, GameObjHandle, GetObjParams*, uint32_t, const PlayCueExParams*>;
    mAPI.GetHandleAtObject = &NoHandle<AudioHandle, GameObjHandle, GetObjParams*, uint32_t>;
    mAPI.GetCategoryAtHandle = &NoHandle<int32_t, AudioHandle>;
    mAPI.PrepareCue = &NoHandle<AudioHandle, GameObjHandle, GetObjParams*, uint32_t>;
    mAPI.GetListener = &NoHandle<GameObjHandle>;
    // Naming const BUVector3& explicitly keeps the parameter a reference, so the function has
    // exactly the slot's signature; deduced from an argument, it would have become a by-value
    // copy.
    mAPI.PlayCueOnceAtPosition = &NoHandle<AudioHandle, uint32_t, const BUVector3&>;
    mAPI.AudioOcclusionMaterialFindIndexFromCRC = &NoHandle<int32_t, uint32_t>;
    mAPI.PlayInterleavedStreams = &NoHandle<ADInterleavedStreamsHandle, uint32_t>;
    mAPI.InterleavedStreamsFindTrackIndexFromCRC = &NoHandle<int32_t, ADInterleavedStreamsHandle, uint32_t>;

    mAPI.GetMusicPitch = &Unit<>;
    mAPI.GetAmbiancePitch = &Unit<>;
    mAPI.GetSFXPitch = &Unit<>;
    mAPI.GetAPICategoryVolume = &Unit<uint32_t>;

    mAPI.MultistreamsGetStreamCount = &One<uint32_t, AudioHandle>;
    // True here means every cue is reported as empty, whatever its identifier.
    mAPI.IsCueResourceEmpty = &One<bool, uint32_t>;

    mAPI.GetAudioMode = &GetAudioMode;
    mAPI.GetHandleTimeInfos = &GetHandleTimeInfos;
}
