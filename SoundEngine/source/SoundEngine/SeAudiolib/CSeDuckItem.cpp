/*
 * Applies the steps of a volume transition to one ducking offset and reports the resulting change
 * to the ducked bus. Init must set the bus before a transition runs, as each step uses it.
 */
#include "SoundEngine/SeAudiolib/CSeDuckItem.h"

#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

void CSeDuckItem::Init(CSeBus* bus)
{
    m_pBusNode = bus;
    m_pvVolumeTransition = nullptr;
    m_EffectiveVolumeOffset = 0.0f;
}

void CSeDuckItem::Term()
{
    if (m_pvVolumeTransition)
        g_pTransitionManager->RemoveTransitionUser(m_pvVolumeTransition, this);
    m_pvVolumeTransition = nullptr;
}

void CSeDuckItem::TransUpdateValue(int32_t, float value, bool done)
{
    // Measured on the bus around the store, so the notification carries the change of its whole
    // ducked volume.
    const float before = m_pBusNode->GetDuckedVolume();
    m_EffectiveVolumeOffset = value;
    const float after = m_pBusNode->GetDuckedVolume();
    // A finished transition is forgotten, so Term does not leave it again.
    if (done)
        m_pvVolumeTransition = nullptr;
    if (after != before)
        m_pBusNode->Notification(RTPC_Volume, after - before, nullptr, nullptr);
}
