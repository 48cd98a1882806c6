// Actions changing a value rather than playback: mute, property offsets and
// game parameters, set or reset for one element, on one game object, for
// every node changed so far, or for all of them but the exceptions. Each
// family says what its seven operations do.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActionExcept.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"

class CSeRegisteredObj;

class CSeActionSetValue : public CSeActionExcept {
public:
    // Runs the operation of the type code; a missing node does nothing.
    // Always SE_Success.
    SERESULT Execute(SePendingAction* pending) override;

    // Node null for game parameters, object null for every object.
    virtual void ExecSetValue(CSeParameterNodeBase* node) = 0;
    virtual void ExecSetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj) = 0;
    virtual void ExecResetValue(CSeParameterNodeBase* node) = 0;
    virtual void ExecResetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj) = 0;
    virtual void ExecResetValueAll(CSeParameterNodeBase* node) = 0;
    virtual void ExecResetValueExcept(CSeParameterNodeBase* node) = 0;
    virtual void ExecResetValueExcept(CSeParameterNodeBase* node, CSeRegisteredObj* obj) = 0;

protected:
    CSeActionSetValue(uint16_t type, SeUniqueID id) : CSeActionExcept(type, id) {}

    // {GetTransitionTime() ms, the action's fade curve}.
    TransParams Transition() const;
    // Reads the fade curve byte.
    SERESULT ReadFadeCurve(CSeBodyReader& reader);
    // The part of property and game-parameter actions: fade curve, value
    // meaning, base, range, then the exceptions.
    SERESULT ReadRangedValueParams(CSeBodyReader& reader, SeValueMeaning& meaning, RANGED_PARAMETER_F32& value);

private:
    // Set and reset of one element, with or without the object.
    void ExecOnElement(bool set, CSeRegisteredObj* obj);
};
