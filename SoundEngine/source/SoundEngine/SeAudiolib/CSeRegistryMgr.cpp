/*
 * Maps game object ids to reference-counted objects through a fixed table of linked buckets, and
 * forwards per-object settings to the object found. Registering creates an object whose first
 * reference belongs to the table; unregistering unlinks the entry and drops that reference, which
 * destroys the object only if nobody else holds one. Init has to run before use, since it creates
 * object 0, and Term is the counterpart that removes it along with the rest.
 */
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace {

// A listener index travels as 5 signed bits; anything else means none.
constexpr uint32_t kMaxListenerIndex = 15;
constexpr int8_t kNoListenerIndex = -1;

} // namespace

SERESULT CSeRegistryMgr::Init()
{
    if (!m_listModifiedNodes.Reserve(kPreallocatedNodes))
        return SE_InsufficientMemory;
    CSeRegisteredObj* origin = RegisterObject(SE_DEFAULT_GAME_OBJECT);
    if (!origin)
        return SE_InsufficientMemory;
    const SeSoundPosition zero = {};
    origin->SetPosition(&zero, 1, MultiPositionType_SingleSource, 0);
    // SetPosition returns nothing, so the stored count is what tells whether the position array
    // could be allocated.
    return origin->m_PosKeep.m_uNumPos == 1 ? SE_Success : SE_InsufficientMemory;
}

void CSeRegistryMgr::Term()
{
    // Object 0 has to go by id, because UnregisterAll passes over it and the count checked below
    // would stay at 1.
    UnregisterObject(SE_DEFAULT_GAME_OBJECT);
    UnregisterAll();
    BU_ASSERT(m_uNumItems == 0, "registered objects left at termination");
    m_listModifiedNodes.Term();
}

CSeRegisteredObj* CSeRegistryMgr::Find(SeGameObjectID id) const
{
    // Ids that share a remainder share a chain: with 193 buckets, ids 7 and 200 both land in
    // bucket 7, so the full id is compared.
    for (MapItem* item = m_mapRegisteredObj[id % kNumBuckets]; item; item = item->pNextItem) {
        if (item->id == id)
            return item->pObj;
    }
    return nullptr;
}

CSeRegisteredObj* CSeRegistryMgr::RegisterObject(SeGameObjectID id, void*)
{
    // Registering an id twice returns the same object and adds no reference, so a single
    // UnregisterObject undoes both calls.
    if (CSeRegisteredObj* existing = Find(id))
        return existing;
    CSeRegisteredObj* obj = SeNew<CSeRegisteredObj>(g_DefaultPoolId, id);
    if (!obj)
        return nullptr;
    auto* item = static_cast<MapItem*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(MapItem)));
    if (!item) {
        // The new object starts with one reference, so this Release destroys it and nothing leaks
        // when the table entry can't be allocated.
        obj->Release();
        return nullptr;
    }
    MapItem*& bucket = m_mapRegisteredObj[id % kNumBuckets];
    *item = MapItem{bucket, id, obj};
    // The entry becomes the head of its chain; its next pointer was filled from the old head just
    // above.
    bucket = item;
    ++m_uNumItems;
    return obj;
}

// link is the pointer that leads to the entry, either the bucket head or the previous entry's next
// field, so the head needs no special case.
void CSeRegistryMgr::Remove(MapItem** link)
{
    MapItem* item = *link;
    *link = item->pNextItem;
    BU_ASSERT(m_uNumItems > 0, "registered object count below zero");
    --m_uNumItems;
    CSeRegisteredObj* obj = item->pObj;
    SE::MemoryMgr::Free(g_DefaultPoolId, item);
    // Released last, when the table no longer refers to the object: this may run its destructor,
    // which calls into nodes.
    obj->Release();
}

void CSeRegistryMgr::UnregisterObject(SeGameObjectID id)
{
    for (MapItem** link = &m_mapRegisteredObj[id % kNumBuckets]; *link; link = &(*link)->pNextItem) {
        if ((*link)->id == id) {
            Remove(link);
            return;
        }
    }
}

void CSeRegistryMgr::UnregisterAll()
{
    for (MapItem*& bucket : m_mapRegisteredObj) {
        MapItem** link = &bucket;
        // Remove makes *link point to the following entry, so link advances only past object 0;
        // advancing after a removal would skip an entry.
        while (*link) {
            if ((*link)->id == SE_DEFAULT_GAME_OBJECT)
                link = &(*link)->pNextItem;
            else
                Remove(link);
        }
    }
}

CSeRegisteredObj* CSeRegistryMgr::GetObjAndAddref(SeGameObjectID id)
{
    CSeRegisteredObj* obj = Find(id);
    if (obj)
        obj->AddRef();
    return obj;
}

SERESULT CSeRegistryMgr::SetPosition(SeGameObjectID id, const SeSoundPosition* positions, uint32_t count, uint8_t type,
                                     uint32_t listenerIndex)
{
    CSeRegisteredObj* obj = Find(id);
    // The object stores its count in 16 bits; without this limit 65536 positions would be cut to
    // 0.
    if (!obj || count > UINT16_MAX)
        return SE_Fail;
    // Indexes 0 to 15 fit the signed 5-bit field; 16 and above are stored as -1.
    const int8_t index = listenerIndex <= kMaxListenerIndex ? static_cast<int8_t>(listenerIndex) : kNoListenerIndex;
    obj->SetPosition(positions, static_cast<uint16_t>(count), type, index);
    return SE_Success;
}

SERESULT CSeRegistryMgr::SetActiveListeners(SeGameObjectID id, uint32_t mask)
{
    CSeRegisteredObj* obj = id == SE_DEFAULT_GAME_OBJECT ? nullptr : Find(id);
    if (!obj)
        return SE_Fail;
    // Only the low eight bits are kept, one for each of the eight possible listeners.
    obj->m_PosKeep.m_uListenerMask = static_cast<uint8_t>(mask);
    return SE_Success;
}

SERESULT CSeRegistryMgr::SetGameObjectEnvironmentsValues(SeGameObjectID id, const SeEnvironmentValue* values,
                                                         uint32_t count)
{
    CSeRegisteredObj* obj = Find(id);
    return obj ? obj->SetGameObjectEnvironmentsValues(values, count) : SE_Fail;
}

SERESULT CSeRegistryMgr::SetObjectObstructionAndOcclusion(SeGameObjectID id, uint32_t listener, float obstruction,
                                                          float occlusion)
{
    CSeRegisteredObj* obj = Find(id);
    return obj ? obj->SetObjectObstructionAndOcclusion(listener, obstruction, occlusion) : SE_Fail;
}

SERESULT CSeRegistryMgr::SetGameObjectDryLevelValue(SeGameObjectID id, float value)
{
    CSeRegisteredObj* obj = Find(id);
    if (!obj)
        return SE_Fail;
    obj->m_fDryLevelValue = value;
    return SE_Success;
}

SERESULT CSeRegistryMgr::SetGameObjectScalingFactor(SeGameObjectID id, float value)
{
    CSeRegisteredObj* obj = Find(id);
    if (!obj)
        return SE_Fail;
    obj->m_fScalingFactor = value;
    return SE_Success;
}

SERESULT CSeRegistryMgr::SetSwitchHistItem(CSeRegisteredObj* obj, SeUniqueID containerID, const SeSwitchHistItem& item)
{
    if (!obj)
        return SE_Fail;
    // An existing record is overwritten, which keeps at most one per container on an object;
    // ClearSwitchHist relies on this when it stops at the first match.
    for (CSeRegisteredObj::SwitchHistRecord& record : obj->m_SwitchHist) {
        if (record.containerID == containerID) {
            record.item = item;
            return SE_Success;
        }
    }
    return obj->m_SwitchHist.AddLast(CSeRegisteredObj::SwitchHistRecord{containerID, item}) ? SE_Success : SE_Fail;
}

SeSwitchHistItem CSeRegistryMgr::GetSwitchHistItem(const CSeRegisteredObj* obj, SeUniqueID containerID) const
{
    if (obj) {
        for (const CSeRegisteredObj::SwitchHistRecord& record : obj->m_SwitchHist) {
            if (record.containerID == containerID)
                return record.item;
        }
    }
    // A container with no history reads as zeros, the same as a stored record of zeros.
    return SeSwitchHistItem{0, 0};
}

void CSeRegistryMgr::ClearSwitchHist(SeUniqueID containerID, CSeRegisteredObj* obj)
{
    auto clear = [containerID](CSeRegisteredObj* target) {
        CSeArray<CSeRegisteredObj::SwitchHistRecord, CSeRegisteredObj::kSwitchHistGrowBy>& hist = target->m_SwitchHist;
        for (uint32_t i = 0; i < hist.Length(); ++i) {
            if (hist[i].containerID == containerID) {
                hist.Erase(i);
                return;
            }
        }
    };
    if (obj) {
        clear(obj);
        return;
    }
    // This walk reaches registered objects only; one that was unregistered but is still referenced
    // keeps its record.
    for (MapItem* bucket : m_mapRegisteredObj) {
        for (MapItem* item = bucket; item; item = item->pNextItem)
            clear(item->pObj);
    }
}

void CSeRegistryMgr::SetNodeIDAsModified(const CSeParameterNodeBase* node)
{
    if (m_listModifiedNodes.Find(node->ID()) < 0)
        m_listModifiedNodes.AddLast(node->ID());
}
