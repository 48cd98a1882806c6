// The unit of work of an event: the common action record (properties,
// ranges, target element, type and fade curve), read from its bank record,
// and the factory making the class of each type code. Actions are kept in
// the actions table of the index and shared by reference between the
// events listing them and the waiting copies of the audio manager.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/SePropBundle.h"
#include "SoundEngine/SeAudiolib/SePropID.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeBodyReader;
class SePendingAction;


// Type codes: the high byte is the family, the low byte the scope.
enum SeActionType : uint16_t {
    SeActionType_Stop_ALL = 0x0104,
    SeActionType_Stop_ALL_O = 0x0105,
    SeActionType_Play = 0x0403,
    SeActionType_PlayAndContinue = 0x0503,
    SeActionType_Duck = 0x1820,
};
// Families of the type codes (the high byte).
enum SeActionFamily : uint8_t {
    SeActionFamily_Stop = 0x01,
    SeActionFamily_Pause = 0x02,
    SeActionFamily_Resume = 0x03,
    SeActionFamily_Play = 0x04,
    SeActionFamily_Mute = 0x06,
    SeActionFamily_Unmute = 0x07,
    SeActionFamily_SetPitch = 0x08,
    SeActionFamily_ResetPitch = 0x09,
    SeActionFamily_SetVolume = 0x0A,
    SeActionFamily_ResetVolume = 0x0B,
    SeActionFamily_SetLPF = 0x0E,
    SeActionFamily_ResetLPF = 0x0F,
    SeActionFamily_UseState = 0x10,
    SeActionFamily_UnuseState = 0x11,
    SeActionFamily_SetState = 0x12,
    SeActionFamily_SetGameParameter = 0x13,
    SeActionFamily_ResetGameParameter = 0x14,
    SeActionFamily_SetSwitch = 0x19,
    SeActionFamily_BypassFX = 0x1A,
    SeActionFamily_ResetBypassFX = 0x1B,
    SeActionFamily_Break = 0x1C,
    SeActionFamily_Trigger = 0x1D,
    SeActionFamily_Seek = 0x1E,
};
inline constexpr uint32_t SeActionType_FamilyShift = 8;
inline constexpr uint8_t SeActionFamilyOf(uint16_t type)
{
    return static_cast<uint8_t>(type >> SeActionType_FamilyShift);
}
// Resume actions occupy this range of types.
inline constexpr uint16_t SeActionType_ResumeFirst = 0x0300;
inline constexpr uint16_t SeActionType_ResumeLast = 0x03FF;
// Bit of a type marking an action scoped to one game object.
inline constexpr uint16_t SeActionType_GameObjScope = 0x0001;
// The scope is the type's low byte.
inline constexpr uint16_t SeActionType_ScopeMask = 0x00FF;
// Scopes (bit 0: one game object).
inline constexpr uint8_t SeActionScope_Element = 0x02;
inline constexpr uint8_t SeActionScope_ElementO = 0x03;
inline constexpr uint8_t SeActionScope_All = 0x04;
inline constexpr uint8_t SeActionScope_AllO = 0x05;
inline constexpr uint8_t SeActionScope_AllExcept = 0x08;
inline constexpr uint8_t SeActionScope_AllExceptO = 0x09;
// The fade curve is the low bits of its byte in a record.
inline constexpr uint8_t SeActionFadeCurveMask = 0x1F;

struct SePropRange {
    SePropValue min;
    SePropValue max;
};

class CSeAction : public CSeIndexable {
public:
    // The class of the type's family, constructed and indexed when id is
    // not 0; null for types no class makes and without memory.
    static CSeAction* Create(uint16_t type, SeUniqueID id);

    // Reads the record from the element id on (id and type are the
    // loader's); may be re-applied to an existing action.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);

    // Under the actions table's lock; the last release unindexes and frees.
    void AddRef() override;
    void Release() override;

    uint16_t ActionType() const { return m_eActionType; }
    SeUniqueID ElementID() const { return m_ulElementID; }
    virtual void SetElementID(SeUniqueID id) { m_ulElementID = id; }
    SeCurveInterpolation FadeCurve() const { return m_eFadeCurve; }
    bool WasLoadedFromBank() const { return m_bWasLoadedFromBank; }

    // Stores the value when it changes; stores the range when min or max
    // is not 0 or the id already has one. SE_Fail without memory.
    virtual SERESULT SetSeProp(SePropID id, int32_t value, int32_t min, int32_t max);
    virtual SERESULT Execute(SePendingAction* pending) = 0;

    // Delay in sample frames, with a draw over its range.
    int32_t GetDelayTime() const;
    // Transition time in milliseconds, with a draw over its range.
    SeTimeMs GetTransitionTime() const;
    // The probability property, when present.
    bool GetProbability(float& percent) const;

    const SePropBundle<SePropValue>& Props() const { return m_props; }
    const SePropBundle<SePropRange>& Ranges() const { return m_ranges; }

    // Next action of the owning event's list.
    CSeAction* pNextLightItem = nullptr;
    // An event lists it: the link above is that event's, and no other
    // event may list the action.
    bool m_bListedByEvent = false;

    ~CSeAction() override = default;

protected:
    CSeAction(uint16_t type, SeUniqueID id);

    // The type-specific part of the record.
    virtual SERESULT SetActionParams(CSeBodyReader& reader);
    virtual SERESULT SetActionSpecificParams(CSeBodyReader& reader);
    // Adds the new action to the actions table when its id is not 0.
    static CSeAction* Indexed(CSeAction* action);

    SePropBundle<SePropValue> m_props;
    SePropBundle<SePropRange> m_ranges;
    SeUniqueID m_ulElementID = 0;
    uint16_t m_eActionType;
    uint8_t m_eFadeCurve : 5;
    uint8_t m_bWasLoadedFromBank : 1;

private:
    // The property plus, with a range, min and a draw over [0, max - min].
    int32_t GetPropWithRange(SePropID id) const;
    // Milliseconds to sample frames, truncated.
    static int32_t MsToFrames(int32_t ms);
};

// trunc(0.5 + r / 32767 x (max - min)) with a new draw r; 0 without a draw
// when max equals min.
int32_t SeRandomInRange(int32_t min, int32_t max);

// A value with a random range around it.
struct RANGED_PARAMETER_F32 {
    float m_base;
    struct {
        float m_min;
        float m_max;
    } m_rangeOffset;
};

// base + min + r / 32767 x (max - min) with a new draw r; no draw when max
// equals min.
float SeRangedValue(const RANGED_PARAMETER_F32& param);
