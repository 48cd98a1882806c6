/*
 * Ties a playing clip to the segment context above it. Stops from the context arrive in
 * OnLastFrame, which keeps the earliest sample offset until GetAndClearStopOffset hands it out
 * once. Fades and volume automation become mute map entries told apart by their keys. A fade-in
 * start or a return from the virtual state sets the frame offset and the source position together,
 * then requests a seek.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicPBI.h"

#include "SoundEngine/SeAudiolib/SeMutedMapItem.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

namespace {

// Half an audio frame: a fade-in start past it moves on to the next frame.
constexpr int32_t kMusicPBIHalfFrame = SE_NUM_SAMPLES_PER_FRAME / 2;

} // namespace

CSeMusicPBI::CSeMusicPBI(CSeMusicCtx* parent, CSeSoundBase* sound, CSeSource* source, CSeRegisteredObj* gameObj,
                         const UserParams& userParams, const SeTrackSrc* clip, const PlayHistory& history,
                         SeUniqueID seqID, const PriorityInfoCurrent& priority, uint32_t sourceOffset,
                         CSeLimiter* amLimiter, CSeLimiter* busLimiter)
    : CSePBI(sound, source, gameObj, userParams, history, seqID, priority, sourceOffset, amLimiter, busLimiter),
      CSeChildCtx(parent), m_pSrcInfo(clip)
{
    // Other methods use both pointers unchecked and cast the parent to a segment context, so it
    // has to be one.
    BU_ASSERT(parent && clip, "a clip instance plays a clip of a segment context");
    m_bRequiresPreBuffering = false;
}

SERESULT CSeMusicPBI::Init(SePathInfo* pathInfo)
{
    Connect();
    return CSePBI::Init(pathInfo);
}

void CSeMusicPBI::Term(bool failedToInit)
{
    // The parent goes once the child leaves it: it is read first.
    auto* segment = static_cast<CSeSegmentCtx*>(m_pParentCtx);
    // A clip stopped through _Stop with an offset was ended by its segment. In other cases the
    // segment may still refer to the instance and has to forget it first.
    if (!m_bWasStoppedByUEngine)
        segment->RemoveAllReferences(this);
    // May release the segment's last reference, so the segment isn't used after this.
    segment->RemoveChild(this);
    CSePBI::Term(failedToInit);
}

void CSeMusicPBI::_Stop(uint32_t in_uStopOffset)
{
    // Set before the stop so that Term can tell this case from the others.
    m_bWasStoppedByUEngine = true;
    OnLastFrame(in_uStopOffset);
}

void CSeMusicPBI::_Stop(SePBIStopMode mode, bool isFromTransition, bool hasNotStarted)
{
    // The sample-accurate stop ends an instance the lower engine has not
    // started yet.
    if (hasNotStarted && m_ulStopOffset != kNoStopOffset)
        return;
    CSePBI::_Stop(mode, isFromTransition, hasNotStarted);
}

void CSeMusicPBI::OnLastFrame(uint32_t in_uNumSamples)
{
    SeCallTrace::Record("clip stop src=0x%x offset=%d", m_pSrcInfo->srcID,
                           in_uNumSamples == kNoStopOffset ? -1 : static_cast<int>(in_uNumSamples));
    // The offset only moves earlier: after 512, a 300 is taken and a later 400 ignored. A
    // context's kWholeFrame has the same value as kNoStopOffset, so it sets no offset here.
    if (in_uNumSamples != kNoStopOffset && in_uNumSamples < m_ulStopOffset)
        m_ulStopOffset = in_uNumSamples;
    // Without an offset, or with a fade-out curve, the clip ends with the
    // shortest fade; otherwise the lower engine cuts it at the offset.
    const bool useMinTransTime = m_ulStopOffset == kNoStopOffset || m_bNeedsFadeOut;
    CSePBI::_Stop(TransParams{0, SeCurveInterpolation_Linear}, useMinTransTime);
}

int32_t CSeMusicPBI::GetAndClearStopOffset()
{
    // A clip with a fade-out curve reports no offset, since a cut would break off the fade.
    // kNoStopOffset reaches the caller as -1.
    const uint32_t offset = m_bNeedsFadeOut ? kNoStopOffset : m_ulStopOffset;
    m_ulStopOffset = kNoStopOffset;
    return static_cast<int32_t>(offset);
}

void CSeMusicPBI::SetPBIFade(void* in_pOwner, float in_fFadeRatio)
{
    // The owner's address is the key, so a later value from the same fade updates its own entry
    // and leaves those of other fades alone.
    SetMuteMapEntry(SeMutedMapItem{reinterpret_cast<uintptr_t>(in_pOwner), false, true}, in_fFadeRatio);
}

void CSeMusicPBI::OnPaused()
{
    SeCallTrace::Record("clip pause src=0x%x", m_pSrcInfo->srcID);
    CSePBI::_Pause(true);
}

void CSeMusicPBI::OnResumed()
{
    SeCallTrace::Record("clip resume src=0x%x", m_pSrcInfo->srcID);
    CSePBI::_Resume();
    // The audible resume fade comes from the context through SetPBIFade; the instance's own ratio
    // goes to 1 so that it doesn't hold the clip down as well.
    m_fPauseResumeFadeRatio = 1.0f;
    CalculateMutedEffectiveVolume();
}

void CSeMusicPBI::SetAutomationValue(SeClipAutomationType type, float value)
{
    SeCallTrace::Record("clip auto src=0x%x type=%u value=%.2f", m_pSrcInfo->srcID, type,
                           static_cast<double>(value));
    // The low-pass curve is an offset to the filter and not a gain, so it bypasses the mute map.
    if (type == AutomationType_LPF) {
        m_LPFAutomationOffset = value;
        CalculateEffectiveLPF();
        return;
    }
    // One entry per curve type, keyed inside the instance so that no
    // other owner's key meets it.
    const uintptr_t key = reinterpret_cast<uintptr_t>(this) + type;
    // The curve's value is in dB and uses the contexts' scale: -24.075 becomes 72.225 x
    // 0.010384216 = 0.75.
    SetPBIFade(reinterpret_cast<void*>(key), (value - CSeMusicCtx::kSilenceDB) * CSeMusicCtx::kDBToRatio);
}

void CSeMusicPBI::CalcEffectiveParams()
{
    // The base class fills in the parameters first; in the other order it could overwrite the
    // pitch set below.
    CSePBI::CalcEffectiveParams();
    // Music is never pitched.
    m_EffectiveParams.Pitch = 0.0f;
}

void CSeMusicPBI::FixStartTimeForFadeIn()
{
    constexpr int32_t frame = SE_NUM_SAMPLES_PER_FRAME;
    const int32_t intoFrame = m_iFrameOffset % frame;
    int32_t shift = 0;
    // The start goes to the nearer boundary, except that it moves forward when going back would
    // need source samples from before the beginning.
    if (intoFrame > kMusicPBIHalfFrame || m_uSeekPosition < static_cast<uint32_t>(intoFrame))
        shift = frame - intoFrame;
    else if (intoFrame > 0)
        shift = -intoFrame;
    SeCallTrace::Record("clip fade-in src=0x%x", m_pSrcInfo->srcID);
    if (shift != 0) {
        m_iFrameOffset += shift;
        // The source position moves by the same amount, which keeps the clip in time. With frames
        // of 1024, offset 1324 and position 5000 become 1024 and 4700; offset 1724 would become
        // 2048 and the position 5324.
        m_uSeekPosition = static_cast<uint32_t>(static_cast<int64_t>(m_uSeekPosition) + shift);
        RequestSeek();
    }
    m_bNeedsFadeIn = true;
}

SeCtxVirtualHandlingResult CSeMusicPBI::NotifyVirtualOff(SeVirtualQueueBehavior)
{
    int32_t lookAhead = 0;
    int32_t sourceOffset = 0;
    const auto* segment = static_cast<const CSeSegmentCtx*>(m_pParentCtx);
    // The segment works out where the clip should be by now, so it comes back in step with the
    // music. If it has no position to give, the clip is to stop.
    if (!segment->GetSourceInfoForPlaybackRestart(this, lookAhead, sourceOffset))
        return VirtualHandling_ShouldStop;
    // The look-ahead is the wait before the clip sounds, and the source offset is the place from
    // which it then plays.
    m_iFrameOffset = lookAhead;
    m_uSeekPosition = static_cast<uint32_t>(sourceOffset);
    RequestSeek();
    return VirtualHandling_ResetFrameOffset;
}

void CSeMusicPBI::RequestSeek()
{
    m_bSeekDirty = true;
    // Both flags are cleared in case an earlier seek left them set: the position is absolute and
    // must be met exactly, not moved to a marker.
    m_bSeekRelativeToDuration = false;
    m_bSnapSeekToMarker = false;
}
