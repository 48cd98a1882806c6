// Set (0x13) and reset (0x14) of a game parameter, the element, globally or
// for one game object; the reset-all operations do nothing.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActionSetValue.h"

class CSeActionSetGameParameter : public CSeActionSetValue {
public:
    static CSeActionSetGameParameter* Create(uint16_t type, SeUniqueID id);
    CSeActionSetGameParameter(uint16_t type, SeUniqueID id) : CSeActionSetValue(type, id) {}

    // The node is always null here.
    void ExecSetValue(CSeParameterNodeBase* node) override;
    void ExecSetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj) override;
    void ExecResetValue(CSeParameterNodeBase* node) override;
    void ExecResetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj) override;
    void ExecResetValueAll(CSeParameterNodeBase*) override {}
    void ExecResetValueExcept(CSeParameterNodeBase*) override {}
    void ExecResetValueExcept(CSeParameterNodeBase*, CSeRegisteredObj*) override {}

    RANGED_PARAMETER_F32 m_TargetValue = {};
    SeValueMeaning m_eValueMeaning = SeValueMeaning_Offset;

protected:
    // As pitch, volume and low-pass: curve, meaning, base, range, exceptions.
    SERESULT SetActionParams(CSeBodyReader& reader) override;
};
