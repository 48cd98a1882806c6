// Portable part of the game-object manager: the handle table, the special
// handles and queries that resolve to objects, the name table, the per-type
// object lists and registered lists, the package-wide list operations and
// the activation and kill requests. It is the loader of game-object chunks.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "BaseUtils/Containers/BUHandle.h"
#include "BaseUtils/Containers/BUMTHash.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GOActivationRequests.h"
#include "Engine/GameObj/GOMemoryBlockTable.h"
#include "Engine/GameObj/GORenderPosOverride.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/Memory/MMMemoryHeaps.h"

class GOAutoDeactivationMgr;
class GOGameObj;
class GOSpline;
struct BSplineDefinition;
struct BaseArgs;
struct GetObjParams;

class GOGameObjMgrBC : public LDLoader {
public:
    static constexpr unsigned kTypeCount = 8;
    static constexpr unsigned kHandleCount = 8192;
    static constexpr unsigned kNameBucketCount = 109;
    static constexpr unsigned kKillQueueCapacity = 1024;

    static constexpr GameObjHandle kNoHandle = kNoGameObjHandle;
    static constexpr GameObjHandle kFirstSpecialHandle = 0x80000000u;
    // The object that runs the current logic.
    static constexpr GameObjHandle kHandleCurrentLogic = 0x80000001u;
    // First match of the record's query; next after its last result; next
    // after the current object; the record's last result.
    static constexpr GameObjHandle kHandleQueryFirst = 0x80000002u;
    static constexpr GameObjHandle kHandleQueryNext = 0x80000003u;
    static constexpr GameObjHandle kHandleQueryNextAfterCurrent = 0x80000004u;
    static constexpr GameObjHandle kHandleQueryLast = 0x80000006u;
    // Query flag that, with a hierarchy walk, makes the walk yield nothing.
    static constexpr uint32_t kQueryFlagIterateNone = 0x02000000;

    // Activation request kinds: activate; deactivate passing true to Unregister.
    static constexpr unsigned kRequestActivate = GOActivationRequests::kActivate;
    static constexpr unsigned kRequestDeactivateUnregister = GOActivationRequests::kDeactivateUnregister;

    GOGameObjMgrBC();
    ~GOGameObjMgrBC() override;

    // The handle table, shared by every thread that makes objects.
    static GameObjHandle GetGameObjectHandle(GOGameObj* object);
    static void ReleaseGameObjectHandle(GameObjHandle handle);
    // The object of a table handle; killed objects only with includeKilled.
    static GOGameObj* ResolveHandle(GameObjHandle handle, bool includeKilled);

    GOGameObj* GetObj(GameObjHandle handle, GetObjParams* params, GOGameObj* current, GameObjectTypes_e type,
                      bool unused, bool includeKilled);
    GOGameObj* GetObjEx(GameObjHandle handle, GetObjParams* params, GOGameObj* current, GameObjectTypes_e type,
                        bool unused, bool includeKilled);
    // The objects a handle and its record designate, one at a time: the
    // first for a null previous, then the one after previous. A query handle
    // designates every match of its query (0x80000002 goes on from the
    // record's last result), a table handle with a hierarchy record every
    // object of the walk, any other handle one object at most.
    GOGameObj* GetNextObj(GameObjHandle handle, GetObjParams* params, GOGameObj* previous, GameObjectTypes_e type,
                          bool includeKilled);
    // Calls fn on every designated object. The next one is found before fn
    // runs, so fn may detach or kill the object it is given.
    template <class Fn>
    void ForEachObj(GameObjHandle handle, GetObjParams* params, GameObjectTypes_e type, bool includeKilled, Fn fn)
    {
        GOGameObj* object = GetNextObj(handle, params, nullptr, type, includeKilled);
        while (object) {
            GOGameObj* next = GetNextObj(handle, params, object, type, includeKilled);
            fn(object);
            object = next;
        }
    }

    // Name table: names are unique across types.
    void SetObjectHandle(GameObjectTypes_e type, unsigned int nameCrc, GameObjHandle handle);
    GameObjHandle FindGameObjFromCRC(GameObjectTypes_e type, unsigned int nameCrc, bool unused);
    GameObjHandle RemoveGameObjCRCEntry(unsigned int type, unsigned int nameCrc);
    // Removes the name's entry only while it still names this handle.
    GameObjHandle RemoveGameObjCRCEntryFor(unsigned int nameCrc, GameObjHandle handle);

    // Lists.
    void Register(GOGameObj* object);
    void RegisterActive(GOGameObj* object);
    void UnregisterActive(GOGameObj* object);
    void UnregisterAllPackageObjs(PKPackage* package);
    void PauseAllPackageObjs(unsigned int packageIndex, unsigned int pauseMask);
    GOGameObj* GetFirstObj(GameObjectTypes_e type) const { return maLists[type - GAMEOBJ_BASE].head; }
    GOGameObj* GetFirstActiveObj(GameObjectTypes_e type) const { return mapRegistered[type - GAMEOBJ_BASE]; }
    unsigned GetObjCount(GameObjectTypes_e type) const { return maLists[type - GAMEOBJ_BASE].count; }

    // Requests applied at fixed points of the frame.
    void PushObjActivateRequest(GOGameObj* object, unsigned int kind);
    void ProcessActivationRequests();
    // Forgets the queued activation requests of an object that goes away.
    void RemoveObjActivateRequests(const GOGameObj* object) { mActivationRequests.Remove(object); }
    unsigned GetActivationRequestCount() { return mActivationRequests.GetCount(); }
    void PushObjKillRequest(GOGameObj* object);
    void ProcessKillRequests(bool unused);
    void RemoveAllPackageObjsFromKillRequest(unsigned int packageIndex);

    // Loader of game-object chunks, on the package's loading thread.
    int LoadChunk(LDChunk& chunk, BUStream& stream, PKPackage* package) override;

    // A copy of source made at run time, listed in the manager when its
    // package is active and kept in the package's list otherwise; null for
    // a package that is not in the table.
    GOGameObj* Copy(GOGameObj* source, const BaseArgs* args, unsigned int packageIndex, bool init, bool flag);

    // A spline built from game code's definition, in the package's list
    // while the package loads and in the manager's list otherwise; not
    // activated. Null for a package that is not in the table.
    GOSpline* CreateDynamicGOSpline(const BSplineDefinition& definition, unsigned int packageIndex);

    // Memory blocks of logic objects, charged to the object whose logic is
    // running; handle 0 when none could be made.
    uint32_t MemoryAlloc(unsigned int size, MemoryHeaps_e heap);
    void MemoryFree(uint32_t handle) { mMemoryBlocks.Free(handle); }
    void* MemoryGetData(uint32_t handle) { return mMemoryBlocks.GetData(handle); }
    uint32_t MemoryGetSize(uint32_t handle) { return mMemoryBlocks.GetSize(handle); }
    void MemoryChangeOwner(uint32_t handle, GOGameObj* newOwner) { mMemoryBlocks.ChangeOwner(handle, newOwner); }
    void MemoryFreeFromGameObject(GOGameObj* object) { mMemoryBlocks.FreeFromGameObject(object); }

    // Null only while the manager is being torn down.
    GOAutoDeactivationMgr* GetAutoDeactivationMgr() const { return mpAutoDeactivationMgr; }

    // Render-position override around drawing.
    void SetRenderPosOverrideMgr(GameObjHandle handle) { mRenderPosOverride.SetManagerHandle(handle); }
    void AddRenderPosOverrideObj(GOGameObj* object) { mRenderPosOverride.Add(object); }
    void RemoveRenderPosOverrideObj(GOGameObj* object) { mRenderPosOverride.Remove(object); }
    void UpdateRenderPosOverride() { mRenderPosOverride.Update(*this); }
    void RestoreRenderPosOverride() { mRenderPosOverride.Restore(*this); }

    static BUHandle<GOGameObj, kHandleCount> sHandles;

protected:
    struct TypeList {
        GOGameObj* head = nullptr;
        GOGameObj* tail = nullptr;
        uint32_t count = 0;
    };

    void AppendToList(GOGameObj* object);
    void UnlinkFromList(GOGameObj* object);
    void DeleteAllObjects();

    TypeList maLists[kTypeCount];
    GOGameObj* mapRegistered[kTypeCount] = {};
    BUMTHash<unsigned int, GameObjHandle, 4096> mNames{kNameBucketCount};
    GOAutoDeactivationMgr* mpAutoDeactivationMgr = nullptr;

private:
    GOGameObj* ResolveSpecial(GameObjHandle handle, GetObjParams* params, GOGameObj* current);
    GOGameObj* RunQuery(GameObjHandle handle, GetObjParams& params, GOGameObj* current, GameObjectTypes_e type,
                        bool includeKilled);
    GOGameObj* StartHierarchyWalk(GOGameObj* start, GetObjParams& params, GameObjectTypes_e type, bool includeKilled);

    // Serialises name-table changes so that a conditional removal is atomic.
    BUCriticalSection mNameLock;
    // Guards the kill queue; muiKillPending mirrors its length.
    BUCriticalSection mKillLock;
    GOActivationRequests mActivationRequests;
    std::atomic<uint32_t> muiKillPending{0};
    // Stand-in: the growable pointer array of the kill queue.
    std::vector<GOGameObj*> mKillQueue;
    GOMemoryBlockTable mMemoryBlocks;
    GORenderPosOverride mRenderPosOverride;
};
