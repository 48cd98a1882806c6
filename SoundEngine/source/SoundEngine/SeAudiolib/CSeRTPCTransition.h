// A game parameter's ramp for one game object (or the global value): each
// step of its transition becomes the parameter's value; a reset's ramp
// removes the value at its end.
#pragma once

#include "SoundEngine/SeAudiolib/ITransitionable.h"

class CSeTransition;
class CSeRegisteredObj;
struct SeRTPCEntry;

class CSeRTPCTransition : public ITransitionable {
public:
    CSeRTPCTransition(SeRTPCEntry* owner, CSeRegisteredObj* gameObj) : m_pOwner(owner), m_pGameObject(gameObj) {}

    // On the last step the ramp leaves its entry and frees itself.
    void TransUpdateValue(int32_t target, float value, bool done) override;

    CSeTransition* m_pTransition = nullptr;
    SeRTPCEntry* m_pOwner;
    CSeRegisteredObj* m_pGameObject;
    bool m_bRemoveEntryWhenDone = false;
};
