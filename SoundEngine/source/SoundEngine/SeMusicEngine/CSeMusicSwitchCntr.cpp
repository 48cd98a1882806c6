/*
 * Maps the value of a switch or state group to child music and makes the contexts that play it.
 * SetInitialValues reads the rules, the group and the table from the item body; later lookups go
 * through FindAssoc, with the default switch as fallback when music is chosen. With game sync
 * preparation enabled, PrepareData and UnPrepareData count their calls and load only children
 * whose switch is prepared, while ModifyActiveState adjusts single children in between. These
 * three share m_uPreparationCount, so prepare and unprepare calls have to be paired.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCntr.h"

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCtx.h"

CSeMusicSwitchCntr* CSeMusicSwitchCntr::Create(SeUniqueID in_ulID)
{
    auto* container = SeNew<CSeMusicSwitchCntr>(g_DefaultPoolId, in_ulID);
    if (container)
        container->AddToIndex();
    return container;
}

CSeMusicSwitchCntr::~CSeMusicSwitchCntr()
{
    // The pairs hold plain ids, so dropping the array is enough and no node is released here.
    m_arSwitchNode.Term();
}

SERESULT CSeMusicSwitchCntr::SetInitialValues(const uint8_t* in_pData, uint32_t in_ulDataSize)
{
    CSeBodyReader reader(in_pData, in_ulDataSize);
    uint32_t itemID = 0;
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    const SERESULT result = SetMusicTransNodeParams(reader, false);
    if (result != SE_Success)
        return result;
    uint32_t groupType = 0;
    uint8_t continuePlayback = 0;
    uint32_t count = 0;
    // CanHold weighs the count against the bytes left before anything is allocated: 3 pairs need
    // 24 bytes. That is why the pair reads further down go unchecked.
    if (!reader.ReadU32(groupType) || !reader.ReadU32(m_ulGroupID) || !reader.ReadU32(m_ulDefaultSwitch) ||
        !reader.ReadU8(continuePlayback) || !reader.ReadU32(count) || !reader.CanHold(count, kAssocRecordSize))
        return SE_Fail;
    m_eGroupType = static_cast<SeGroupType>(groupType & 0xFF);
    m_bIsContinuePlayback = continuePlayback != 0;
    if (count == 0)
        return result;
    auto* pairs = static_cast<SeMusicSwitchAssoc*>(SeMusicAllocArray(count, sizeof(SeMusicSwitchAssoc)));
    if (!pairs)
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < count; ++i) {
        reader.ReadU32(pairs[i].switchID);
        reader.ReadU32(pairs[i].nodeID);
    }
    // The pairs are copied by value into the container's own array, so the temporary block can be
    // freed right after.
    SetSwitchAssocs(count, pairs);
    SE::MemoryMgr::Free(g_DefaultPoolId, pairs);
    return result;
}

// Linear search. SetSwitchAssocs keeps switch values unique, so the first match is the only one.
// The pointer leads into the array and holds only until the table changes.
const SeMusicSwitchAssoc* CSeMusicSwitchCntr::FindAssoc(SeUniqueID switchID) const
{
    for (const SeMusicSwitchAssoc& assoc : m_arSwitchNode) {
        if (assoc.switchID == switchID)
            return &assoc;
    }
    return nullptr;
}

SERESULT CSeMusicSwitchCntr::SetSwitchAssocs(uint32_t in_uNumAssocs, const SeMusicSwitchAssoc* in_pAssocs)
{
    m_arSwitchNode.RemoveAll();
    for (uint32_t i = 0; i < in_uNumAssocs; ++i) {
        // Overwriting in place keeps one entry per switch: the pairs (5, 10) and (5, 20) leave the
        // single entry 5 with node 20, at the position of the first.
        if (auto* existing = const_cast<SeMusicSwitchAssoc*>(FindAssoc(in_pAssocs[i].switchID))) {
            existing->nodeID = in_pAssocs[i].nodeID;
            continue;
        }
        if (!m_arSwitchNode.AddLast(in_pAssocs[i]))
            return SE_Fail;
    }
    return SE_Success;
}

SERESULT CSeMusicSwitchCntr::GetSwitchNode(SeUniqueID in_switchID, SeUniqueID& out_nodeID) const
{
    const SeMusicSwitchAssoc* assoc = FindAssoc(in_switchID);
    // The default switch is looked up in the same table, so a default without a pair of its own
    // still ends in node 0.
    if (!assoc)
        assoc = FindAssoc(m_ulDefaultSwitch);
    if (!assoc) {
        out_nodeID = 0;
        return SE_InvalidSwitchType;
    }
    out_nodeID = assoc->nodeID;
    return SE_Success;
}

// The first check that fails decides the code. A child that has a parent already, even this
// container, is refused before the search among the children is reached.
SERESULT CSeMusicSwitchCntr::CanAddChild(CSeParameterNodeBase* child)
{
    if (m_mapChildId.Length() >= kMaxChildren)
        return SE_MaxReached;
    const uint8_t category = child->NodeCategory();
    if (category != SeNodeCategory_MusicSegment && category != SeNodeCategory_MusicRanSeqCntr &&
        category != SeNodeCategory_MusicSwitchCntr)
        return SE_NotCompatible;
    if (child->Parent())
        return SE_ChildAlreadyHasAParent;
    if (FindChild(child->ID()))
        return SE_AlreadyConnected;
    if (child->ID() == ID())
        return SE_CannotAddItseflAsAChild;
    return SE_Success;
}

SERESULT CSeMusicSwitchCntr::ExecuteAction(const ActionParams& params)
{
    if (params.eType == ActionParamType_Seek)
        return SE_Fail;
    return CSeMusicNode::ExecuteAction(params);
}

CSeMusicSwitchCtx* CSeMusicSwitchCntr::NewContext(CSeMatrixAwareCtx* in_pParentCtx, CSeRegisteredObj* gameObj,
                                                  UserParams& userParams)
{
    return KeepInitialisedContext(
        SeNew<CSeMusicSwitchCtx>(g_DefaultPoolId, this, in_pParentCtx),
        [&](CSeMusicSwitchCtx& context) { return context.Init(gameObj, userParams, m_ulGroupID, m_eGroupType); });
}

CSeMatrixAwareCtx* CSeMusicSwitchCntr::CreateContext(CSeMatrixAwareCtx* in_pParentCtx, CSeRegisteredObj* gameObj,
                                                     UserParams& userParams)
{
    CSeMusicSwitchCtx* context = NewContext(in_pParentCtx, gameObj, userParams);
    // The creation reference can go because Init took another one, which the context keeps until
    // OnStopped.
    if (context)
        context->Release();
    return context;
}

SERESULT CSeMusicSwitchCntr::Play(const SePBIParams& params)
{
    UserParams userParams = params.userParams;
    CSeMusicSwitchCtx* context = NewContext(nullptr, params.pGameObj, userParams);
    if (!context)
        return SE_Fail;
    context->EndInit();
    PlayTopContext(context, params);
    return SE_Success;
}

void CSeMusicSwitchCntr::UnPrepareAssocs(const CSePreparedContent& content, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        // Asks the content again instead of remembering what was loaded, so it must give the same
        // answers as when the children were prepared.
        if (content.Find(m_arSwitchNode[i].switchID) >= 0)
            UnPrepareNodeData(m_arSwitchNode[i].nodeID);
    }
}

SERESULT CSeMusicSwitchCntr::PrepareData()
{
    if (!SE::SoundEngine::g_settings.bEnableGameSyncPreparation)
        return CSeMusicNode::PrepareData();
    // Only the first call loads anything; later ones just raise the count that UnPrepareData
    // lowers.
    if (m_uPreparationCount > 0) {
        ++m_uPreparationCount;
        return SE_Success;
    }
    SERESULT result = PrepareMusicalDependencies();
    if (result != SE_Success)
        return result;
    CSePreparedContent* content = GetPreparedContent(m_ulGroupID, m_eGroupType);
    if (!content) {
        UnPrepareMusicalDependencies();
        return SE_InsufficientMemory;
    }
    for (uint32_t i = 0; i < m_arSwitchNode.Length(); ++i) {
        if (content->Find(m_arSwitchNode[i].switchID) < 0)
            continue;
        result = PrepareNodeData(m_arSwitchNode[i].nodeID);
        if (result != SE_Success) {
            // Undoes only the entries before the failed one: a failure at index 2 releases the
            // matching children among 0 and 1.
            UnPrepareAssocs(*content, i);
            UnPrepareMusicalDependencies();
            return result;
        }
    }
    // Raised before subscribing because ModifyActiveState ignores changes while the count is 0. If
    // the subscription fails, the count goes back to 0 and the loaded children are released.
    ++m_uPreparationCount;
    result = SubscribePrepare(m_ulGroupID, m_eGroupType);
    if (result == SE_Success)
        return SE_Success;
    UnPrepareAssocs(*content, m_arSwitchNode.Length());
    m_uPreparationCount = 0;
    UnPrepareMusicalDependencies();
    return result;
}

void CSeMusicSwitchCntr::UnPrepareData()
{
    if (!SE::SoundEngine::g_settings.bEnableGameSyncPreparation) {
        CSeMusicNode::UnPrepareData();
        return;
    }
    // An unmatched call is ignored, which also keeps the unsigned count from wrapping below 0.
    // Only the last of the paired calls goes on to release.
    if (m_uPreparationCount == 0 || --m_uPreparationCount > 0)
        return;
    if (CSePreparedContent* content = GetPreparedContent(m_ulGroupID, m_eGroupType))
        UnPrepareAssocs(*content, m_arSwitchNode.Length());
    UnsubscribePrepare(m_ulGroupID, m_eGroupType);
    UnPrepareMusicalDependencies();
}

SERESULT CSeMusicSwitchCntr::ModifyActiveState(SeUniqueID in_switchID, bool in_bSupported)
{
    if (m_uPreparationCount == 0)
        return SE_Success;
    // A value without a pair has no child to load, so the change counts as a success.
    const SeMusicSwitchAssoc* assoc = FindAssoc(in_switchID);
    if (!assoc)
        return SE_Success;
    if (in_bSupported)
        return PrepareNodeData(assoc->nodeID);
    UnPrepareNodeData(assoc->nodeID);
    return SE_Success;
}
