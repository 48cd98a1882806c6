/*
 * Creates actions by the family of their type, loads the part of their data that is common to
 * them, and answers property queries. SetInitialValues fills the fixed values and the random
 * ranges, then hands the same reader to SetActionParams for the rest. The getters later add a draw
 * from the range to the fixed value. Reference counts belong to the global action index, whose
 * lock guards AddRef.
 */
#include "SoundEngine/SeAudiolib/CSeAction.h"

#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeActionActive.h"
#include "SoundEngine/SeAudiolib/CSeActionBypassFX.h"
#include "SoundEngine/SeAudiolib/CSeActionMute.h"
#include "SoundEngine/SeAudiolib/CSeActionPlay.h"
#include "SoundEngine/SeAudiolib/CSeActionSeek.h"
#include "SoundEngine/SeAudiolib/CSeActionSetGameParameter.h"
#include "SoundEngine/SeAudiolib/CSeActionSetSeProp.h"
#include "SoundEngine/SeAudiolib/CSeActionSetState.h"
#include "SoundEngine/SeAudiolib/CSeActionSetSwitch.h"
#include "SoundEngine/SeAudiolib/CSeActionTrigger.h"
#include "SoundEngine/SeAudiolib/CSeActionUseState.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

// Gives the offset above min, not a value in the range, so the caller adds min itself. For 100 to
// 300, a draw at half of kRandomMax gives 0.5 + 100, cut to 100. Equal bounds return 0 without
// using up a random number. The span is taken in double because max - min can overflow 32 bits.
int32_t SeRandomInRange(int32_t min, int32_t max)
{
    if (max == min)
        return 0;
    const double r = SERANDOM::Rand();
    return static_cast<int32_t>(0.5 + r / SERANDOM::kRandomMax * (static_cast<double>(max) - min));
}

// Unlike SeRandomInRange, this returns the finished value, with base and min included: base 1 with
// offsets -0.5 to 0.5 and a draw at half gives 0.5 + 0.5 = 1.
float SeRangedValue(const RANGED_PARAMETER_F32& param)
{
    const float min = param.m_rangeOffset.m_min;
    const float max = param.m_rangeOffset.m_max;
    float value = param.m_base + min;
    if (max != min)
        value += static_cast<float>(SERANDOM::Rand()) / SERANDOM::kRandomMax * (max - min);
    return value;
}

CSeAction::CSeAction(uint16_t type, SeUniqueID id)
    : CSeIndexable(id), m_eActionType(type), m_eFadeCurve(SeCurveInterpolation_Linear), m_bWasLoadedFromBank(0)
{}

CSeAction* CSeAction::Indexed(CSeAction* action)
{
    // An action with id 0 is not indexed, and null passes through, so a failed creation can be
    // handed straight in.
    if (action && action->ID() != 0)
        g_pIndex->m_idxActions.SetIDToPtr(action);
    return action;
}

CSeAction* CSeAction::Create(uint16_t type, SeUniqueID id)
{
    // Opposite families such as mute and unmute share a class; the full type is passed on so that
    // they can still be told apart.
    switch (SeActionFamilyOf(type)) {
    case SeActionFamily_Play:
        return CSeActionPlay::Create(type, id);
    case SeActionFamily_Stop:
        return CSeActionStop::Create(type, id);
    case SeActionFamily_Pause:
        return CSeActionPause::Create(type, id);
    case SeActionFamily_Resume:
        return CSeActionResume::Create(type, id);
    case SeActionFamily_Break:
        return CSeActionBreak::Create(type, id);
    case SeActionFamily_Seek:
        return CSeActionSeek::Create(type, id);
    case SeActionFamily_Mute:
    case SeActionFamily_Unmute:
        return CSeActionMute::Create(type, id);
    // Pitch, volume and LPF share one class, so the property is given as an argument.
    case SeActionFamily_SetPitch:
    case SeActionFamily_ResetPitch:
        return CSeActionSetSeProp::Create(type, id, SePropID_Pitch);
    case SeActionFamily_SetVolume:
    case SeActionFamily_ResetVolume:
        return CSeActionSetSeProp::Create(type, id, SePropID_Volume);
    case SeActionFamily_SetLPF:
    case SeActionFamily_ResetLPF:
        return CSeActionSetSeProp::Create(type, id, SePropID_LPF);
    case SeActionFamily_UseState:
    case SeActionFamily_UnuseState:
        return CSeActionUseState::Create(type, id);
    case SeActionFamily_SetState:
        return CSeActionSetState::Create(type, id);
    case SeActionFamily_SetGameParameter:
    case SeActionFamily_ResetGameParameter:
        return CSeActionSetGameParameter::Create(type, id);
    case SeActionFamily_SetSwitch:
        return CSeActionSetSwitch::Create(type, id);
    case SeActionFamily_BypassFX:
    case SeActionFamily_ResetBypassFX:
        return CSeActionBypassFX::Create(type, id);
    case SeActionFamily_Trigger:
        return CSeActionTrigger::Create(type, id);
    default:
        // Play-and-continue and duck are made by their owners; the other
        // families have no class.
        return nullptr;
    }
}

void CSeAction::AddRef()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxActions.m_IndexLock);
    ++m_lRef;
}

void CSeAction::Release()
{
    // True means this was the last reference. The action may be gone once Release returns, so a
    // caller must not touch it afterwards.
    if (g_pIndex->m_idxActions.ReleaseRef(this))
        SeDelete<CSeAction>(g_DefaultPoolId, this);
}

SERESULT CSeAction::SetInitialValues(const uint8_t* data, uint32_t size)
{
    // Emptied first, so a second load replaces the old properties instead of adding to them.
    m_props.Free();
    m_ranges.Free();
    // Id and type come first; the loader has read them.
    constexpr uint32_t kElementOffset = 6;
    // One reader runs through the whole body: element, property count and properties, range count
    // and ranges, then the action's own part. Each read starts where the last one ended, so the
    // order of the calls is the data layout.
    CSeBodyReader reader(data, size);
    uint32_t element = 0;
    uint8_t count = 0;
    if (!reader.Skip(kElementOffset) || !reader.ReadU32(element) || !reader.ReadU8(count))
        return SE_InvalidFile;
    SetElementID(element);
    SERESULT result = SE_Success;
    if (!m_props.Read(reader, count, result))
        return result;
    // From here on, each failure also frees what was already read, so no half-loaded lists remain.
    if (!reader.ReadU8(count)) {
        m_props.Free();
        return SE_InvalidFile;
    }
    if (!m_ranges.Read(reader, count, result)) {
        m_props.Free();
        return result;
    }
    result = SetActionParams(reader);
    if (result != SE_Success) {
        m_props.Free();
        m_ranges.Free();
        return result;
    }
    // Delays are kept in sample frames.
    if (SePropValue* delay = m_props.FindProp(SePropID_DelayTime))
        delay->iValue = MsToFrames(delay->iValue);
    // Both ends are converted too, because GetPropWithRange adds them to the fixed delay and the
    // units must match.
    if (SePropRange* range = m_ranges.FindProp(SePropID_DelayTime)) {
        range->min.iValue = MsToFrames(range->min.iValue);
        range->max.iValue = MsToFrames(range->max.iValue);
    }
    return result;
}

int32_t CSeAction::MsToFrames(int32_t ms)
{
    // Multiplied in 64 bits, since a long delay times the sample rate can pass 32. Dividing last
    // loses only the fraction of a frame.
    return static_cast<int32_t>(static_cast<int64_t>(ms) * SE_CORE_SAMPLERATE / SE_MS_PER_SECOND);
}

// Stores the numbers as given: a delay set here is not converted from milliseconds as
// SetInitialValues does.
SERESULT CSeAction::SetSeProp(SePropID id, int32_t value, int32_t min, int32_t max)
{
    // An absent property counts as 0.
    SePropValue* current = m_props.FindProp(id);
    // Setting 0 on an absent property adds no entry, as it would read back as 0 anyway.
    if (current ? current->iValue != value : value != 0) {
        current = m_props.Add(id);
        if (!current)
            return SE_Fail;
        current->iValue = value;
    }
    // A zero range is not worth a new entry, but an existing one has to be overwritten or its old
    // randomness would remain.
    if (min == 0 && max == 0 && !m_ranges.FindProp(id))
        return SE_Success;
    SePropRange* range = m_ranges.Add(id);
    if (!range)
        return SE_Fail;
    range->min.iValue = min;
    range->max.iValue = max;
    return SE_Success;
}

// A value of 1000 with a range of -200 to 300 gives 1000 - 200 plus a draw from 0 to 500, so 800
// to 1300. Each call draws again when the bounds differ, so a caller that needs one steady result
// must keep it.
int32_t CSeAction::GetPropWithRange(SePropID id) const
{
    const SePropValue* value = m_props.FindProp(id);
    int32_t result = value ? value->iValue : 0;
    if (const SePropRange* range = m_ranges.FindProp(id))
        result += range->min.iValue + SeRandomInRange(range->min.iValue, range->max.iValue);
    return result;
}

int32_t CSeAction::GetDelayTime() const
{
    // In sample frames for a loaded action, and drawn anew on each call.
    return GetPropWithRange(SePropID_DelayTime);
}

SeTimeMs CSeAction::GetTransitionTime() const
{
    // Loading converts only the delay, so this stays in the unit it was stored in.
    return GetPropWithRange(SePropID_TransitionTime);
}

// percent is written in both cases; the result tells whether the action has its own value or the
// default table supplied it. No random range is applied.
bool CSeAction::GetProbability(float& percent) const
{
    const SePropValue* value = m_props.FindProp(SePropID_Probability);
    percent = value ? value->fValue : g_SePropDefault[SePropID_Probability].fValue;
    return value != nullptr;
}

// Reads nothing and succeeds, so an action with no data of its own still loads through
// SetInitialValues.
SERESULT CSeAction::SetActionParams(CSeBodyReader&)
{
    return SE_Success;
}

// Likewise leaves the reader where it was.
SERESULT CSeAction::SetActionSpecificParams(CSeBodyReader&)
{
    return SE_Success;
}
