// Mute (0x06) and unmute (0x07): a node's mute, for everyone or for one game
// object, and the unmute of every node changed so far.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActionSetValue.h"

class CSeActionMute : public CSeActionSetValue {
public:
    static CSeActionMute* Create(uint16_t type, SeUniqueID id);
    CSeActionMute(uint16_t type, SeUniqueID id) : CSeActionSetValue(type, id) {}

    void ExecSetValue(CSeParameterNodeBase* node) override;
    void ExecSetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj) override;
    void ExecResetValue(CSeParameterNodeBase* node) override;
    void ExecResetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj) override;
    void ExecResetValueAll(CSeParameterNodeBase* node) override;
    void ExecResetValueExcept(CSeParameterNodeBase* node) override;
    void ExecResetValueExcept(CSeParameterNodeBase* node, CSeRegisteredObj* obj) override;

protected:
    // Fade curve, then the exceptions.
    SERESULT SetActionParams(CSeBodyReader& reader) override;
};
