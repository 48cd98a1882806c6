// The property values actions set on a node at run time, for one game
// object or for all (no game object), each with the transition moving it,
// and the node's effect-bypass bits for that scope. Every step of a
// transition is stored and pushed to the node as a change (or, for the
// mute ratio, as a ratio). Audio thread only, under g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/SePropBundle.h"

class CSeRegisteredObj;
class CSeTransition;
class CSeParameterNodeBase;

struct SeSISValue {
    float fValue;
    CSeTransition* pTransition;
};
using SeSISValues = SePropBundle<SeSISValue>;

class CSeSIS : public ITransitionable {
public:
    CSeSIS(CSeParameterNodeBase* node, CSeRegisteredObj* gameObj, uint8_t bitsFXBypass)
        : m_pParamNode(node), m_pGameObj(gameObj), m_bitsFXBypass(bitsFXBypass)
    {}
    CSeSIS(const CSeSIS&) = delete;
    CSeSIS& operator=(const CSeSIS&) = delete;
    // Leaves every running transition.
    ~CSeSIS() override;

    // target's low byte is the property; the mute ratio is stored as a
    // ratio, every other property as the value.
    void TransUpdateValue(int32_t target, float value, bool done) override;

    CSeParameterNodeBase* m_pParamNode;
    CSeRegisteredObj* m_pGameObj;
    SeSISValues m_values;
    uint8_t m_bitsFXBypass;
};
