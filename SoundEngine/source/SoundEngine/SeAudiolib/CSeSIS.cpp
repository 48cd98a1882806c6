/*
 * Applies each step of a run-time property transition to the node and remembers the result. The
 * stored value is the base for the next step's change, and the stored transition pointer tells the
 * destructor which transitions still have this object as a user.
 */
#include "SoundEngine/SeAudiolib/CSeSIS.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMutedMapItem.h"

namespace {

// A transition's target carries the property in its low byte.
constexpr uint32_t kPropMask = 0xFF;

} // namespace

CSeSIS::~CSeSIS()
{
    for (uint32_t i = 0; i < m_values.Count(); ++i) {
        SeSISValue& value = m_values.ValueAt(i);
        // A transition left registered would go on calling TransUpdateValue on a destroyed object.
        if (value.pTransition)
            g_pTransitionManager->RemoveTransitionUser(value.pTransition, this);
        value.pTransition = nullptr;
    }
}

void CSeSIS::TransUpdateValue(int32_t target, float value, bool done)
{
    const auto prop = static_cast<SePropID>(static_cast<uint32_t>(target) & kPropMask);
    SeSISValue* slot = m_values.FindProp(prop);
    BU_ASSERT(slot, "run-time value moved without its slot");
    if (prop == SePropID_MuteRatio) {
        // Maps kMinDecibel to 0 and 0 dB to 1, linearly in decibels; half of kMinDecibel gives
        // 0.5.
        const float ratio = (value - SeMath::kMinDecibel) / -SeMath::kMinDecibel;
        const SeMutedMapItem item{reinterpret_cast<uintptr_t>(m_pParamNode), m_pGameObj == nullptr, false};
        if (m_pGameObj)
            m_pParamNode->MuteNotification(ratio, m_pGameObj, item, false);
        else
            m_pParamNode->MuteNotification(ratio, item, false);
        slot->fValue = ratio;
    } else {
        BU_ASSERT(prop < SE_NUM_PROPS, "run-time value of an unknown property");
        // The node receives the difference, so the old value must still be in the slot here:
        // moving from 4 to 6 sends 2.
        m_pParamNode->Notification(g_SePropRTPCID[prop], value - slot->fValue, m_pGameObj, nullptr);
        slot->fValue = value;
    }
    // With the pointer cleared, the destructor doesn't try to leave a finished transition.
    if (done)
        slot->pTransition = nullptr;
}
