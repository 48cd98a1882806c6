// A composite element that shows a value against a maximum by resizing its
// window from its full size, and fires actions on reaching or leaving 0 and
// the maximum.
#pragma once

#include "BaseUtils/Math/BURect.h"
#include "Gamelogic/Common/HUD/CompositeHUDElem.h"

class CompositeHUDProgressBar : public CompositeHUDElem {
public:
    static constexpr uint32_t kMsgSetMaximum = 0xB46A6321u; // 12 f32 maximum, 16 CRC
    static constexpr uint32_t kMsgSetValue = 0xF3C955E8u;   // 12 CRC, 16 value, 20 time, 24 animate
    static constexpr uint32_t kMsgSetSize = 0x565562A6u;    // 12 CRC, 16 size
    // Values this close to an end count as at it.
    static constexpr float kEndTolerance = 0.0001f;

    CompositeHUDProgressBar(unsigned int windowCrc, unsigned int index, GameObjHandle owner, const ActionList* show,
                            const ActionList* hide, const ActionList* atMaximum, const ActionList* atZero,
                            const ActionList* leftMaximum, const ActionList* leftZero, float maximum, bool vertical,
                            bool anchored, const BaseArgs* record = nullptr);

    uint32_t HandleMessage(unsigned int id, void* payload) override;
    void SetValue(float value, float time, bool animate);

    float GetValue() const { return mfValue; }
    float GetMaximum() const { return mfMaximum; }

private:
    const ActionList* mpAtMaximum;
    const ActionList* mpAtZero;
    const ActionList* mpLeftMaximum;
    const ActionList* mpLeftZero;
    BURect mBaseRect;
    bool mbVertical;
    bool mbAnchored;
    float mfMaximum;
    // Starts empty: the first value reaching up from 0 fires the left-zero actions.
    float mfValue = 0.0f;
};
