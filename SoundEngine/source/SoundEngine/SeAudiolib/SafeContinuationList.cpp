/*
 * Pins the continuation list named in the play parameters for one scope: the constructor takes a
 * reference and hands the list to the node, and the destructor drops that reference.
 */
#include "SoundEngine/SeAudiolib/SafeContinuationList.h"

#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"

SafeContinuationList::SafeContinuationList(const SePBIParams& params, CSeMultiPlayNode* node)
{
    // Leaving here keeps the member null, so the destructor has nothing to release.
    if (params.eType == SePBIType_Plain || !params.pContinuousParams || !params.pContinuousParams->spContList)
        return;
    m_spBackupContinuationList = params.pContinuousParams->spContList;
    m_spBackupContinuationList->AddRef();
    node->ContRefList(m_spBackupContinuationList);
}

SafeContinuationList::~SafeContinuationList()
{
    if (m_spBackupContinuationList)
        m_spBackupContinuationList->Release();
}
