/*
 * Defines the global index pointer, initialises the table of each object family, and releases
 * temporary objects from the two tables that can hold them, audio nodes and custom effects.
 */
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"

CSeAudioLibIndex* g_pIndex = nullptr;

void CSeAudioLibIndex::Init()
{
    m_idxAudioNode.Init();
    m_idxCustomStates.Init();
    m_idxEvents.Init();
    m_idxActions.Init();
    m_idxLayers.Init();
    m_idxAttenuations.Init();
    m_idxDynamicSequences.Init();
    m_idxDialogueEvents.Init();
    m_idxFxShareSets.Init();
    m_idxFxCustom.Init();
}

void CSeAudioLibIndex::ReleaseTempObjs()
{
    m_idxAudioNode.ReleaseTemporaryObjects();
    m_idxFxCustom.ReleaseTemporaryObjects();
}
