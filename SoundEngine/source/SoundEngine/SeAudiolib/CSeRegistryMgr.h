// The registered game objects by id. Object 0 is registered by Init and
// stays until Term. An unregistered object is no longer found by id but
// lives on while playing instances or nodes hold references. Audio thread
// only; no lock of its own.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegistryMgr {
public:
    static constexpr uint32_t kNumBuckets = 193;
    // Node ids the registry's list holds before it grows.
    static constexpr uint32_t kPreallocatedNodes = 8;

    CSeRegistryMgr() = default;
    CSeRegistryMgr(const CSeRegistryMgr&) = delete;
    CSeRegistryMgr& operator=(const CSeRegistryMgr&) = delete;

    // Registers object 0; SE_InsufficientMemory without memory.
    SERESULT Init();
    void Term();

    // The object of the id, registered now unless it was; null without memory.
    CSeRegisteredObj* RegisterObject(SeGameObjectID id, void* monitorData = nullptr);
    void UnregisterObject(SeGameObjectID id);
    // Every object but object 0.
    void UnregisterAll();
    // The registered object with one more reference, or null.
    CSeRegisteredObj* GetObjAndAddref(SeGameObjectID id);

    // SE_Fail for an id not registered.
    SERESULT SetPosition(SeGameObjectID id, const SeSoundPosition* positions, uint32_t count, uint8_t type,
                         uint32_t listenerIndex);
    // SE_Fail for object 0 too.
    SERESULT SetActiveListeners(SeGameObjectID id, uint32_t mask);
    SERESULT SetGameObjectEnvironmentsValues(SeGameObjectID id, const SeEnvironmentValue* values, uint32_t count);
    SERESULT SetObjectObstructionAndOcclusion(SeGameObjectID id, uint32_t listener, float obstruction, float occlusion);
    SERESULT SetGameObjectDryLevelValue(SeGameObjectID id, float value);
    SERESULT SetGameObjectScalingFactor(SeGameObjectID id, float value);

    // Switch containers' play history on an object.
    SERESULT SetSwitchHistItem(CSeRegisteredObj* obj, SeUniqueID containerID, const SeSwitchHistItem& item);
    SeSwitchHistItem GetSwitchHistItem(const CSeRegisteredObj* obj, SeUniqueID containerID) const;
    // From one object, or from every registered object when obj is null.
    void ClearSwitchHist(SeUniqueID containerID, CSeRegisteredObj* obj);

    // Remembers a node holding values specific to some game object.
    void SetNodeIDAsModified(const CSeParameterNodeBase* node);

    uint32_t NumRegistered() const { return m_uNumItems; }
    // Calls fn(object) for every registered object.
    template <class F>
    void ForEachObject(F&& fn) const
    {
        for (MapItem* bucket : m_mapRegisteredObj) {
            for (MapItem* item = bucket; item; item = item->pNextItem)
                fn(item->pObj);
        }
    }
    const CSeArray<SeUniqueID>& ModifiedNodes() const { return m_listModifiedNodes; }

private:
    struct MapItem {
        MapItem* pNextItem;
        SeGameObjectID id;
        CSeRegisteredObj* pObj;
    };

    CSeRegisteredObj* Find(SeGameObjectID id) const;
    // Unlinks the item, drops the registry's reference and frees the item.
    void Remove(MapItem** link);

    CSeArray<SeUniqueID> m_listModifiedNodes;
    MapItem* m_mapRegisteredObj[kNumBuckets] = {};
    uint32_t m_uNumItems = 0;
};
