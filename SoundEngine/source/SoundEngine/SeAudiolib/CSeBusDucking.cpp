// Ducking: while anything plays through a bus, the buses it ducks lose
// their duck volume; when the last play ends they recover, at once or after
// the bus's recovery time.
#include "SoundEngine/SeAudiolib/CSeActionDuck.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeDuckItem.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

// Keyed by bus, so naming a bus again replaces its settings, even when the list is full; only a
// new bus can fail, at kMaxDuckEntries or for want of memory. Nothing is ducked here: the entry
// takes effect at the next UpdateDuckedBus.
SERESULT CSeBus::AddToDuckList(SeUniqueID busID, const SeDuckInfo& info)
{
    for (ToDuckEntry& entry : m_ToDuckList) {
        if (entry.key == busID) {
            entry.info = info;
            return SE_Success;
        }
    }
    if (m_ToDuckList.Length() >= kMaxDuckEntries)
        return SE_Fail;
    return m_ToDuckList.AddLast(ToDuckEntry{busID, info}) ? SE_Success : SE_InsufficientMemory;
}

CSeDuckItem* CSeBus::FindDuckItem(SeUniqueID duckerID) const
{
    for (const DuckedEntry& entry : m_DuckedVolumeList) {
        if (entry.key == duckerID)
            return entry.pItem;
    }
    return nullptr;
}

// One item per ducking bus, so a bus ducked by two others keeps two offsets that fade
// independently and are summed in GetDuckedVolume. On null, UpdateDuckedBus skips the duck.
CSeDuckItem* CSeBus::FindOrCreateDuckItem(SeUniqueID duckerID)
{
    if (CSeDuckItem* found = FindDuckItem(duckerID))
        return found;
    if (m_DuckedVolumeList.Length() >= kMaxDuckEntries)
        return nullptr;
    auto* item = SeNew<CSeDuckItem>(g_DefaultPoolId);
    if (!item)
        return nullptr;
    // The list did not take the item, so nothing else would free it.
    if (!m_DuckedVolumeList.AddLast(DuckedEntry{duckerID, item})) {
        SeDelete(g_DefaultPoolId, item);
        return nullptr;
    }
    item->Init(this);
    return item;
}

// The offsets add up, with m_fMaxDuckVolume as the floor: offsets of -6 and -9 make -15, which a
// floor of -12 turns into -12.
float CSeBus::GetDuckedVolume() const
{
    float volume = 0.0f;
    for (const DuckedEntry& entry : m_DuckedVolumeList)
        volume += entry.pItem->m_EffectiveVolumeOffset;
    return volume < m_fMaxDuckVolume ? m_fMaxDuckVolume : volume;
}

// The offsets are tested one by one, not their sum, so several small ducks can lower the bus and
// still give null here.
CSeDuckItem* CSeBus::CheckDuck() const
{
    for (const DuckedEntry& entry : m_DuckedVolumeList) {
        if (entry.pItem->m_EffectiveVolumeOffset < kDuckThreshold)
            return entry.pItem;
    }
    return nullptr;
}

// Pushes the current m_eDuckingState to the listed buses, so callers must set the state first.
// Each node looked up carries a reference that has to be released on every way out of the loop
// body.
void CSeBus::UpdateDuckedBus()
{
    for (uint32_t i = 0; i < m_ToDuckList.Length(); ++i) {
        const ToDuckEntry entry = m_ToDuckList[i];
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(entry.key);
        if (!node)
            continue;
        // Only buses are ducked; the bank may name anything.
        if (node->NodeCategory() != kCategoryBus) {
            node->Release();
            continue;
        }
        auto* ducked = static_cast<CSeBus*>(node);
        const SeDuckInfo& info = entry.info;
        switch (m_eDuckingState) {
        case SeDuckingState_NotDucking:
            // Finds but does not create: a bus without an item from this ducker has nothing to
            // recover.
            if (CSeDuckItem* item = ducked->FindDuckItem(ID()))
                ducked->StartDuckTransitions(item, 0.0f, SeValueMeaning_Default, info.FadeCurve, info.FadeInTime);
            break;
        case SeDuckingState_Ducking:
            if (CSeDuckItem* item = ducked->FindOrCreateDuckItem(ID()))
                ducked->StartDuckTransitions(item, info.DuckVolume, SeValueMeaning_Independent, info.FadeCurve,
                                             info.FadeOutTime);
            break;
        case SeDuckingState_RecoveryPending:
            // Holds the bus where it stands: the target is its current offset and the time is 0. A
            // bus at -4 on its way to -10 stays at -4 until DuckNotif lets it recover.
            if (CSeDuckItem* item = ducked->FindDuckItem(ID()))
                ducked->StartDuckTransitions(item, item->m_EffectiveVolumeOffset, SeValueMeaning_Independent,
                                             SeCurveInterpolation_Linear, 0);
            break;
        }
        ducked->Release();
    }
}

void CSeBus::StartDuckTransitions(CSeDuckItem* item, float target, SeValueMeaning meaning, SeCurveInterpolation curve,
                                  SeTimeMs ms)
{
    const float to = meaning == SeValueMeaning_Default ? 0.0f : target;
    // A running transition is redirected instead of joined by a second one, since both would write
    // the same offset.
    if (item->m_pvVolumeTransition) {
        g_pTransitionManager->ChangeParameter(item->m_pvVolumeTransition, TransTarget_Volume, to, ms, curve,
                                              SeValueMeaning_Independent);
        return;
    }
    if (item->m_EffectiveVolumeOffset == to || ms == 0) {
        item->TransUpdateValue(TransTarget_Volume, to, true);
        return;
    }
    const TransitionParameters params{item, TransTarget_Volume, item->m_EffectiveVolumeOffset, to, ms, curve, true,
                                      true};
    item->m_pvVolumeTransition = g_pTransitionManager->AddTransitionToList(params, true, TC_Fade);
    // No transition to be had: the duck still has to happen.
    if (!item->m_pvVolumeTransition)
        item->TransUpdateValue(TransTarget_Volume, to, true);
}

// NotDucking is the fallback: if QueueRecovery cannot build its action, the state stays so and the
// update below lets the buses recover at once. If it succeeds, the same update holds them in place
// for the delay.
void CSeBus::StopDucking()
{
    m_eDuckingState = SeDuckingState_NotDucking;
    if (m_RecoveryTime != 0 && m_ToDuckList.Length() > 0)
        QueueRecovery();
    UpdateDuckedBus();
}

void CSeBus::QueueRecovery()
{
    CSeActionDuck* action = CSeActionDuck::Create(SeActionType_Duck, 0);
    if (!action)
        return;
    auto* pending = SeNew<SePendingAction>(g_DefaultPoolId, nullptr);
    if (pending && action->SetSeProp(SePropID_DelayTime, static_cast<int32_t>(m_RecoveryTime), 0, 0) == SE_Success) {
        action->SetElementID(ID());
        pending->pAction = action;
        // Set first: a delay under one frame runs the action at once.
        m_eDuckingState = SeDuckingState_RecoveryPending;
        g_pAudioMgr->EnqueueOrExecuteAction(pending);
    } else if (pending) {
        SeDelete(g_DefaultPoolId, pending);
    }
    action->Release();
}

// The state test drops a late call: if the bus has begun ducking again during the delay, the old
// recovery must not lift the new duck.
void CSeBus::DuckNotif()
{
    if (m_eDuckingState != SeDuckingState_RecoveryPending)
        return;
    m_eDuckingState = SeDuckingState_NotDucking;
    UpdateDuckedBus();
}
