// The property values of one state, read from a bank's state object and
// shared by reference through the custom-states index.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/SePropID.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// States move the first four properties.
inline constexpr uint32_t SE_NUM_STATE_PROPS = 4;

class CSeState : public CSeIndexable {
public:
    // One reference, in the custom-states index; null without memory.
    static CSeState* Create(SeUniqueID id);
    // The last release takes it out of the index and frees it.
    void Release() override;

    // Body: u32 id, u8 count n, n property ids, n f32 values. SE_InvalidFile
    // for a body shorter than its count says, SE_InsufficientMemory without memory.
    SERESULT SetInitialValues(const void* body, uint32_t size);
    // The property's value, or fallback when the state has none.
    float GetProp(SePropID prop, float fallback) const;
    void TermNotificationSystem() { m_pParentToNotify = nullptr; }
    // The properties the state holds, in bank order.
    uint32_t NumProps() const { return Count(); }
    SePropID PropIdAt(uint32_t index) const { return m_props[1 + index]; }
    float PropValueAt(uint32_t index) const { return Values()[index]; }

    explicit CSeState(SeUniqueID id) : CSeIndexable(id) {}
    ~CSeState() override;

    // Count byte, the ids, then the values at the next multiple of 4.
    uint8_t* m_props = nullptr;
    void* m_pParentToNotify = nullptr;

private:
    uint8_t Count() const { return m_props ? m_props[0] : 0; }
    const float* Values() const;
};
