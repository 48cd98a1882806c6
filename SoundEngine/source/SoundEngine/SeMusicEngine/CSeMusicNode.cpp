/*
 * Loads the part of a bank item that music nodes share and answers questions that depend on the
 * node's place in the tree. The grid comes from the nearest music ancestor that overrides it,
 * while stingers are merged from the top down so that the nearer rule wins. Stop, pause and resume
 * go to the music renderer first and then to the base class. Preparing data takes the stinger
 * segments before the base class's data, and failures undo the stinger segments already taken.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicNode.h"

#include <cmath>

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"

namespace {

constexpr double kSecondsPerMinute = 60.0;
// The beat value a quarter note has.
constexpr double kQuarterNote = 4.0;

} // namespace

CSeMusicNode* CSeMusicNode::MusicParent() const
{
    CSeParameterNodeBase* parent = Parent();
    if (!parent)
        return nullptr;
    const uint8_t category = parent->NodeCategory();
    // The cast relies on the category values from segment to switch container belonging to music
    // nodes only; a new category placed between them must be one too.
    return category >= SeNodeCategory_MusicSegment && category <= SeNodeCategory_MusicSwitchCntr
               ? static_cast<CSeMusicNode*>(parent)
               : nullptr;
}

CSeMusicNode::~CSeMusicNode()
{
    SeDelete(g_DefaultPoolId, m_pStingers);
}

SERESULT CSeMusicNode::SetMusicNodeParams(CSeBodyReader& reader, bool)
{
    // The order of the reads is the layout of the bank item: each part starts where the one before
    // it stopped.
    SERESULT result = SetNodeBaseParams(reader, false);
    if (result != SE_Success)
        return result;
    uint32_t numChildren = 0;
    // The count must pass CanHold before storage is reserved for it; the loop below then reads the
    // IDs without checking each read.
    if (!reader.ReadU32(numChildren) || !reader.CanHold(numChildren, sizeof(SeUniqueID)))
        return SE_Fail;
    if (numChildren > 0 && !ReserveChildren(numChildren))
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < numChildren; ++i) {
        uint32_t childID = 0;
        reader.ReadU32(childID);
        // A failure ends the load at once and leaves the children added so far in place.
        if ((result = AddChild(childID)) != SE_Success)
            return result;
    }
    if ((result = ReadGrid(reader)) != SE_Success)
        return result;
    return ReadStingers(reader);
}

SERESULT CSeMusicNode::ReadGrid(CSeBodyReader& reader)
{
    double gridPeriod = 0.0;
    double gridOffset = 0.0;
    float tempo = 0.0f;
    uint8_t beatsPerBar = 0;
    uint8_t beatValue = 0;
    uint8_t overrideGrid = 0;
    if (!reader.ReadF64(gridPeriod) || !reader.ReadF64(gridOffset) || !reader.ReadF32(tempo) ||
        !reader.ReadU8(beatsPerBar) || !reader.ReadU8(beatValue) || !reader.ReadU8(overrideGrid))
        return SE_Fail;
    // The fields are read even when the node doesn't override the grid, because the stingers
    // follow them. Its own grid then stays as it was.
    if (!overrideGrid)
        return SE_Success;
    m_bOverrideParentGrid = true;
    // A tempo or beat value of 0 leaves no beat: the sync searches then fail
    // instead of dividing by zero.
    const bool hasBeat = tempo > 0.0f && std::isfinite(tempo) && beatValue != 0;
    // At tempo 120 a beat value of 4 gives 60 / 120 x 4 / 4 = 0.5 s, and a beat value of 8 gives
    // 0.25 s.
    m_grid.uBeatDuration =
        hasBeat ? static_cast<uint32_t>(SeMusicSecondsToSamples(kSecondsPerMinute / tempo * kQuarterNote / beatValue))
                : 0;
    // Built from the beat already cut to whole samples, so a bar is an exact multiple of it.
    // Without a beat the bar is 0 too.
    m_grid.uBarDuration = beatsPerBar * m_grid.uBeatDuration;
    m_grid.uGridDuration = static_cast<uint32_t>(SeMusicMsToSamples(gridPeriod));
    m_grid.uGridOffset = static_cast<uint32_t>(SeMusicMsToSamples(gridOffset));
    return SE_Success;
}

SERESULT CSeMusicNode::ReadStingers(CSeBodyReader& reader)
{
    uint32_t numStingers = 0;
    // A record is six fields of 4 bytes, read below in their stored order; a change to those reads
    // must change kStingerRecordSize as well.
    if (!reader.ReadU32(numStingers) || !reader.CanHold(numStingers, kStingerRecordSize))
        return SE_Fail;
    if (numStingers == 0)
        return SE_Success;
    // A temporary array: SetStingers copies the rules into the node's own list, so it is freed
    // below whether that succeeds or not.
    auto* stingers = static_cast<CSeStinger*>(SeMusicAllocArray(numStingers, sizeof(CSeStinger)));
    if (!stingers)
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < numStingers; ++i) {
        CSeStinger& stinger = stingers[i];
        uint32_t syncType = 0;
        reader.ReadU32(stinger.m_TriggerID);
        reader.ReadU32(stinger.m_SegmentID);
        // Read into a 32-bit integer first, so that the stored width doesn't depend on the enum's
        // type.
        reader.ReadU32(syncType);
        reader.ReadU32(stinger.m_uCueFilterHash);
        reader.ReadS32(stinger.m_DontRepeatTime);
        reader.ReadU32(stinger.m_numSegmentLookAhead);
        stinger.m_SyncPlayAt = static_cast<SeSyncType>(syncType);
    }
    const SERESULT result = SetStingers(stingers, numStingers);
    SE::MemoryMgr::Free(g_DefaultPoolId, stingers);
    return result;
}

SERESULT CSeMusicNode::SetStingers(const CSeStinger* stingers, uint32_t count)
{
    // The new rules replace the old ones. A count of 0 just empties the list and keeps its object.
    if (m_pStingers)
        m_pStingers->m_StingerArray.RemoveAll();
    if (count == 0)
        return SE_Success;
    // The list object is made on first need, so a null pointer means that the node never had
    // stingers.
    if (!m_pStingers && !(m_pStingers = SeNew<CSeStingers>(g_DefaultPoolId)))
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < count; ++i) {
        // When memory runs out, the rules copied so far stay in the list.
        if (!m_pStingers->m_StingerArray.AddLast(stingers[i]))
            return SE_InsufficientMemory;
    }
    return SE_Success;
}

const SeMusicGrid& CSeMusicNode::GetMusicGrid() const
{
    const CSeMusicNode* node = this;
    // The walk ends at the first override or where no music parent is left. If no node overrides,
    // the result is the top node's grid, which starts out as zeros.
    while (!node->m_bOverrideParentGrid && node->MusicParent())
        node = node->MusicParent();
    return node->m_grid;
}

void CSeMusicNode::GetStingers(CSeStingers* io)
{
    // The recursion lets the topmost ancestor write first, so each node below can replace what it
    // inherits.
    if (CSeMusicNode* parent = MusicParent())
        parent->GetStingers(io);
    if (!m_pStingers)
        return;
    auto& list = io->m_StingerArray;
    for (const CSeStinger& own : m_pStingers->m_StingerArray) {
        for (uint32_t i = 0; i < list.Length(); ++i) {
            if (list[i].m_TriggerID == own.m_TriggerID) {
                // With inherited rules for triggers 1 and 2 and an own rule for 2, the result is
                // the inherited 1 and the own 2. The search stops after the erase, as the list
                // holds a trigger once when it starts out empty.
                list.EraseSwap(i);
                break;
            }
        }
        list.AddLast(own);
    }
}

void CSeMusicNode::ForwardToRenderer(const ActionParams& params)
{
    TransParams trans = params.transParams;
    switch (params.eType) {
    case ActionParamType_Stop:
        CSeMusicRenderer::Stop(this, params.pGameObj, trans, params.playingID);
        break;
    case ActionParamType_Pause:
        CSeMusicRenderer::Pause(this, params.pGameObj, trans, params.playingID);
        break;
    case ActionParamType_Resume:
        CSeMusicRenderer::Resume(this, params.pGameObj, trans, params.bIsMasterResume, params.playingID);
        break;
    // Other actions concern the base class alone.
    default:
        break;
    }
}

SERESULT CSeMusicNode::ExecuteAction(const ActionParams& params)
{
    // Stopping contexts may drop the last other reference to this node; this one keeps it valid
    // through the base call.
    AddRef();
    ForwardToRenderer(params);
    const SERESULT result = CSeActiveParent<CSeParameterNode>::ExecuteAction(params);
    Release();
    return result;
}

SERESULT CSeMusicNode::ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions)
{
    // Held for the same reason as in ExecuteAction.
    AddRef();
    ForwardToRenderer(params);
    const SERESULT result = CSeActiveParent<CSeParameterNode>::ExecuteActionExcept(params, exceptions);
    Release();
    return result;
}

SERESULT CSeMusicNode::PrepareMusicalDependencies()
{
    if (!m_pStingers)
        return SE_Success;
    auto& stingers = m_pStingers->m_StingerArray;
    for (uint32_t i = 0; i < stingers.Length(); ++i) {
        const SERESULT result = PrepareNodeData(stingers[i].m_SegmentID);
        if (result == SE_Success)
            continue;
        // If the stinger at index 3 fails, 2, 1 and 0 are undone; the failed one is left out
        // because it was never prepared.
        while (i-- > 0)
            UnPrepareNodeData(stingers[i].m_SegmentID);
        return result;
    }
    return SE_Success;
}

void CSeMusicNode::UnPrepareMusicalDependencies()
{
    if (!m_pStingers)
        return;
    // Walks the list as it is now, so the stingers must not change between preparing and
    // unpreparing or the calls no longer pair up.
    for (const CSeStinger& stinger : m_pStingers->m_StingerArray)
        UnPrepareNodeData(stinger.m_SegmentID);
}

SERESULT CSeMusicNode::PrepareData()
{
    SERESULT result = PrepareMusicalDependencies();
    if (result != SE_Success)
        return result;
    result = CSeActiveParent<CSeParameterNode>::PrepareData();
    // The caller gets an error and won't unprepare, so the stinger segments are given back here.
    if (result != SE_Success)
        UnPrepareMusicalDependencies();
    return result;
}

void CSeMusicNode::UnPrepareData()
{
    // The reverse of the order in PrepareData.
    CSeActiveParent<CSeParameterNode>::UnPrepareData();
    UnPrepareMusicalDependencies();
}

SeMusicFade CSeMusicNode::PlayFade(const SePBIParams& params, uint32_t silentDuration)
{
    // Without transition parameters the time is 0, for which _Play starts no new fade. The silent
    // duration becomes the fade offset, so that the fade isn't spent on the silence before the
    // first sound.
    const TransParams* trans = params.pTransitionParameters;
    return SeMusicFade{trans ? trans->TransitionTime : 0, trans ? trans->eFadeCurve : SeCurveInterpolation_Linear,
                       static_cast<int32_t>(silentDuration)};
}
