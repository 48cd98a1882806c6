// Set and reset of a node's pitch (0x08, 0x09), volume (0x0A, 0x0B) or
// low-pass (0x0E, 0x0F) offset, for everyone or for one game object, with a
// value drawn in its range.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActionSetValue.h"
#include "SoundEngine/SeAudiolib/CSeState.h"

class CSeActionSetSeProp : public CSeActionSetValue {
public:
    static CSeActionSetSeProp* Create(uint16_t type, SeUniqueID id, SePropID prop);
    CSeActionSetSeProp(uint16_t type, SeUniqueID id, SePropID prop) : CSeActionSetValue(type, id), m_ePropID(prop) {}

    void ExecSetValue(CSeParameterNodeBase* node) override;
    void ExecSetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj) override;
    void ExecResetValue(CSeParameterNodeBase* node) override;
    void ExecResetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj) override;
    void ExecResetValueAll(CSeParameterNodeBase* node) override;
    void ExecResetValueExcept(CSeParameterNodeBase* node) override;
    void ExecResetValueExcept(CSeParameterNodeBase* node, CSeRegisteredObj* obj) override;

    RANGED_PARAMETER_F32 m_TargetValue = {};
    SeValueMeaning m_eValueMeaning = SeValueMeaning_Offset;
    SePropID m_ePropID;

protected:
    // Fade curve, value meaning, base, range, then the exceptions.
    SERESULT SetActionParams(CSeBodyReader& reader) override;
};
