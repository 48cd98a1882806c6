/*
 * Turns a bank item into a tree of playlist groups and segments, and starts sequence contexts that
 * play it. SetInitialValues unpacks the flat records into a temporary array, gives the first one
 * to the root, and lets AddPlaylistChildren build the rest by recursion. Play and CreateContext
 * both get their context from NewContext and differ in what they do with the reference it returns.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeSequenceCtx.h"

CSeMusicRanSeqCntr* CSeMusicRanSeqCntr::Create(SeUniqueID in_ulID)
{
    auto* container = SeNew<CSeMusicRanSeqCntr>(g_DefaultPoolId, in_ulID);
    if (container)
        container->AddToIndex();
    return container;
}

CSeMusicRanSeqCntr::~CSeMusicRanSeqCntr()
{
    FlushPlaylist();
}

// The field order is the bank's layout: 4+4+4+4+2+4+2+1+1 bytes make the 26 of
// kPlaylistRecordSize. Single reads go unchecked because SetInitialValues tests the whole count
// with CanHold first.
void CSeMusicRanSeqCntr::ReadRecord(CSeBodyReader& reader, SeMusicRanSeqPlaylistItem& out)
{
    uint32_t type = 0;
    uint16_t loop = 0;
    uint8_t usesWeight = 0;
    uint8_t shuffle = 0;
    reader.ReadU32(out.m_SegmentID);
    reader.ReadU32(out.m_playlistItemID);
    reader.ReadU32(out.m_NumChildren);
    reader.ReadU32(type);
    reader.ReadU16(loop);
    reader.ReadU32(out.m_Weight);
    reader.ReadU16(out.m_wAvoidRepeatCount);
    reader.ReadU8(usesWeight);
    reader.ReadU8(shuffle);
    // Only the low byte of the stored type counts, so 0x0102 gives 2.
    out.m_eRSType = static_cast<RSType>(type & 0xFF);
    // The raw bits are reinterpreted as signed: 0xFFFF becomes -1, and TakeGroupValues casts it
    // back to 0xFFFF.
    out.m_Loop = static_cast<int16_t>(loop);
    out.m_bIsUsingWeight = usesWeight != 0;
    out.m_bIsShuffle = shuffle != 0;
}

void CSeMusicRanSeqCntr::TakeGroupValues(CSeRSSub& group, const SeMusicRanSeqPlaylistItem& item)
{
    group.m_wAvoidRepeatCount = item.m_wAvoidRepeatCount;
    group.m_Loop = static_cast<uint16_t>(item.m_Loop);
    group.m_Weight = item.m_Weight;
    group.m_eRSType = item.m_eRSType;
    group.m_bIsShuffle = item.m_bIsShuffle;
    group.m_ID = item.m_playlistItemID;
    // Derived from the children's weights, not taken from the record.
    group.m_bIsUsingWeight = false;
}

SERESULT CSeMusicRanSeqCntr::SetInitialValues(const uint8_t* in_pData, uint32_t in_ulDataSize)
{
    CSeBodyReader reader(in_pData, in_ulDataSize);
    uint32_t itemID = 0;
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    const SERESULT result = SetMusicTransNodeParams(reader, false);
    if (result != SE_Success)
        return result;
    uint32_t count = 0;
    if (!reader.ReadU32(count) || !reader.CanHold(count, kPlaylistRecordSize))
        return SE_Fail;
    // An empty playlist returns before the flush, so a playlist already held stays.
    if (count == 0)
        return result;
    auto* items = static_cast<SeMusicRanSeqPlaylistItem*>(SeMusicAllocArray(count, sizeof(SeMusicRanSeqPlaylistItem)));
    if (!items)
        return SE_Fail;
    for (uint32_t i = 0; i < count; ++i)
        ReadRecord(reader, items[i]);
    // Flushed only once the new records are unpacked, so each failure above leaves the held
    // playlist as it was.
    FlushPlaylist();
    TakeGroupValues(m_playListRoot, items[0]);
    // The first record is the root whatever its segment ID says; the other count - 1 records are
    // its descendants.
    if (items[0].m_NumChildren > 0) {
        const SeMusicRanSeqPlaylistItem* cursor = items + 1;
        uint32_t left = count - 1;
        AddPlaylistChildren(&m_playListRoot, cursor, items[0].m_NumChildren, left);
    }
    SE::MemoryMgr::Free(g_DefaultPoolId, items);
    return result;
}

// Records lie depth first, and the cursor and remaining count are shared by all levels. For
// root(2), group(2), A, B, C the outer call takes the group, the recursion takes A and B, and the
// outer loop goes on with C while the count falls from 4 to 0.
SERESULT CSeMusicRanSeqCntr::AddPlaylistChildren(CSeRSSub* in_pParent, const SeMusicRanSeqPlaylistItem*& io_pArrayItems,
                                                 uint32_t in_ulNumItems, uint32_t& io_ulRecordsLeft)
{
    for (uint32_t i = 0; i < in_ulNumItems; ++i) {
        // A child count beyond the records stops the building.
        if (io_ulRecordsLeft == 0)
            return SE_Fail;
        const SeMusicRanSeqPlaylistItem& item = *io_pArrayItems++;
        --io_ulRecordsLeft;
        CSeRSNode* entry = nullptr;
        CSeRSSub* group = nullptr;
        // A segment ID of zero marks a group.
        if (item.m_SegmentID != 0) {
            auto* segment = SeNew<CSeRSSegment>(g_DefaultPoolId, in_pParent);
            if (!segment)
                return SE_Fail;
            segment->m_Loop = static_cast<uint16_t>(item.m_Loop);
            segment->m_Weight = item.m_Weight;
            segment->m_SegmentID = item.m_SegmentID;
            segment->m_ID = item.m_playlistItemID;
            entry = segment;
        } else {
            group = SeNew<CSeRSSub>(g_DefaultPoolId, in_pParent);
            if (!group)
                return SE_Fail;
            TakeGroupValues(*group, item);
            entry = group;
        }
        // An entry that could not be linked belongs to no list, so it is deleted here. Linked
        // entries stay for FlushPlaylist, which is why a group is linked before its own children
        // are built.
        if (!in_pParent->m_listChildren.AddLast(entry)) {
            SeDelete(g_DefaultPoolId, entry);
            return SE_Fail;
        }
        if (!group)
            in_pParent->WasSegmentLeafFound();
        else if (item.m_NumChildren > 0 &&
                 AddPlaylistChildren(group, io_pArrayItems, item.m_NumChildren, io_ulRecordsLeft) != SE_Success)
            return SE_Fail;
        // One child with a weight other than neutral is enough to make the whole group weighted.
        if (item.m_Weight != CSeRSNode::kNeutralWeight)
            in_pParent->m_bIsUsingWeight = true;
    }
    return SE_Success;
}

void CSeMusicRanSeqCntr::FlushPlaylist()
{
    m_playListRoot.DestroyChildren();
    m_playListRoot.Clear();
}

// The order of the tests decides the error: a child that has a parent is reported as such before
// the search among this container's own children.
SERESULT CSeMusicRanSeqCntr::CanAddChild(CSeParameterNodeBase* child)
{
    if (m_mapChildId.Length() >= kMaxChildren)
        return SE_MaxReached;
    if (child->NodeCategory() != SeNodeCategory_MusicSegment)
        return SE_NotCompatible;
    if (child->Parent())
        return SE_ChildAlreadyHasAParent;
    if (FindChild(child->ID()))
        return SE_AlreadyConnected;
    if (child->ID() == ID())
        return SE_CannotAddItseflAsAChild;
    return SE_Success;
}

SERESULT CSeMusicRanSeqCntr::ExecuteAction(const ActionParams& params)
{
    if (params.eType == ActionParamType_Seek)
        return SE_Fail;
    return CSeMusicNode::ExecuteAction(params);
}

CSeSequenceCtx* CSeMusicRanSeqCntr::NewContext(CSeMatrixAwareCtx* in_pParentCtx, CSeRegisteredObj* gameObj,
                                               UserParams& userParams)
{
    return KeepInitialisedContext(SeNew<CSeSequenceCtx>(g_DefaultPoolId, this, in_pParentCtx),
                                  [&](CSeSequenceCtx& context) { return context.Init(gameObj, userParams); });
}

CSeMatrixAwareCtx* CSeMusicRanSeqCntr::CreateContext(CSeMatrixAwareCtx* in_pParentCtx, CSeRegisteredObj* gameObj,
                                                     UserParams& userParams)
{
    CSeSequenceCtx* context = NewContext(in_pParentCtx, gameObj, userParams);
    // Gives back the reference NewContext took for its caller, so the returned pointer carries
    // none.
    if (context)
        context->Release();
    return context;
}

SERESULT CSeMusicRanSeqCntr::Play(const SePBIParams& params)
{
    // Copied because params is const while the context's Init takes the values by non-const
    // reference.
    UserParams userParams = params.userParams;
    CSeSequenceCtx* context = NewContext(nullptr, params.pGameObj, userParams);
    if (!context)
        return SE_Fail;
    context->EndInit();
    PlayTopContext(context, params);
    return SE_Success;
}
