// Bypass (0x1A) and reset bypass (0x1B) of a node's effect slots named by
// the mask, for everyone or for one game object; resets also reach every
// node changed so far, or all of them but the exceptions.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeActionExcept.h"

class CSeActionBypassFX : public CSeActionExcept {
public:
    // Every effect slot.
    static constexpr uint32_t kAllSlots = 0xFFFFFFFF;

    static CSeActionBypassFX* Create(uint16_t type, SeUniqueID id);
    CSeActionBypassFX(uint16_t type, SeUniqueID id) : CSeActionExcept(type, id) {}
    // A missing node does nothing; always SE_Success.
    SERESULT Execute(SePendingAction* pending) override;

    bool m_bIsBypass = false;
    // One bit per effect slot of the node.
    uint32_t m_uTargetMask = kAllSlots;

protected:
    // Bypass flag, 8-bit slot mask, then the exceptions.
    SERESULT SetActionParams(CSeBodyReader& reader) override;

private:
    // Bypass or reset on the element.
    void ExecOnElement(bool reset, CSeRegisteredObj* obj);
};
