// The sound engine's object index: every loaded object, event and action
// found by its id, one table per family.
#pragma once

#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeAttenuation.h"
#include "SoundEngine/SeAudiolib/CSeDialogueEvent.h"
#include "SoundEngine/SeAudiolib/CSeEvent.h"
#include "SoundEngine/SeAudiolib/CSeFxCustom.h"
#include "SoundEngine/SeAudiolib/CSeFxShareSet.h"
#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"

class CSeAudioLibIndex {
public:
    // Empties every table.
    void Init();
    // Releases the objects the engine made for itself (bit 31 ids).
    void ReleaseTempObjs();

    CSeIndexItem<CSeParameterNodeBase> m_idxAudioNode;
    CSeIndexItem<CSeIndexable> m_idxCustomStates;
    CSeIndexItem<CSeEvent> m_idxEvents;
    CSeIndexItem<CSeAction> m_idxActions;
    CSeIndexItem<CSeIndexable> m_idxLayers;
    CSeIndexItem<CSeAttenuation> m_idxAttenuations;
    CSeIndexItem<CSeIndexable> m_idxDynamicSequences;
    CSeIndexItem<CSeDialogueEvent> m_idxDialogueEvents;
    CSeIndexItem<CSeFxShareSet> m_idxFxShareSets;
    CSeIndexItem<CSeFxCustom> m_idxFxCustom;
};

extern CSeAudioLibIndex* g_pIndex;
