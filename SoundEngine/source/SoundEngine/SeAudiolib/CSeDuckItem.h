// One bus's ducking of another, held by the ducked bus: the offset (dB) it
// currently takes off the ducked bus's volume and the transition moving it.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/ITransitionable.h"

class CSeBus;
class CSeTransition;

class CSeDuckItem : public ITransitionable {
public:
    void Init(CSeBus* bus);
    // Leaves its running transition.
    void Term();
    // Stores the offset and tells the ducked bus's instances what its
    // ducked volume changed by.
    void TransUpdateValue(int32_t target, float value, bool done) override;

    CSeBus* m_pBusNode = nullptr;
    CSeTransition* m_pvVolumeTransition = nullptr;
    float m_EffectiveVolumeOffset = 0.0f;
};
