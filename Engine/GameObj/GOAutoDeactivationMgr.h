// Switches objects off when they are far from a reference object and on
// again when it comes near, separately for their logic and their physics
// body, with a margin on the way out so that an object at the boundary does
// not flicker. Registered objects live in one dense array of records that
// the manager keeps compact. Objects register from package-loading threads
// while the main thread updates, so every operation takes the manager's lock.
//
//   mgr.AddDeactivableGameObject(object, 40.0f, FLT_MAX);
//   mgr.SetReferenceGameObject(hero);
//   mgr.Update(step);   // once per frame, before the object update
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"

class GODeactivableItem;
class GOGameObj;
class GOGameObjMgrBC;
struct GODeactivableDistances;

class GOAutoDeactivationMgr {
public:
    static constexpr uint32_t kMinimumCapacity = 128;
    static constexpr uint32_t kGrowth = 128;
    // Leaving range takes this much more than the distance; entering does not.
    static constexpr float kHysteresis = 5.0f;
    // The message an object's logic gets when it enters (1) or leaves (0) range.
    static constexpr unsigned kMsgAutoDeactivation = 86;

    explicit GOAutoDeactivationMgr(GOGameObjMgrBC& owner);
    // Objects still registered lose their record pointer.
    ~GOAutoDeactivationMgr();
    GOAutoDeactivationMgr(const GOAutoDeactivationMgr&) = delete;
    GOAutoDeactivationMgr& operator=(const GOAutoDeactivationMgr&) = delete;

    void SetReferenceGameObject(GOGameObj* object);
    void RemoveReferenceGameObject();

    // Does nothing for an object already registered (it keeps its distances).
    void AddDeactivableGameObject(GOGameObj* object, float logicDistance, float physicDistance);
    void RemoveDeactivableGameObject(GOGameObj* object);
    void Update(float step);

    // The object side, kept in step with the record under the lock; each
    // does nothing for an object without a record.
    void SetObjectState(GOGameObj* object, uint32_t bits, bool on);
    void UpdateObjectSphere(GOGameObj* object);
    // Float-max twice for an object without a record.
    void GetObjectDistances(const GOGameObj* object, GODeactivableDistances& out);

    uint32_t GetCapacity() const { return muiCapacity; }
    uint32_t GetCount() const { return muiCount; }
    GameObjHandle GetReference() const { return mhReference; }

private:
    GODeactivableItem* TakeItem();
    // Moves the records in use to the front of a new array of the capacity.
    bool Reallocate(uint32_t capacity);
    void CompactInPlace();
    void KeepDense();
    GOGameObj* ResolveReference() const;
    void UpdateItem(uint32_t index, float scale);
    static void LinkItem(GODeactivableItem& item, GOGameObj* object);

    GOGameObjMgrBC& mOwner;
    GameObjHandle mhReference = kNoGameObjHandle;
    BUVector3 mReferencePosition;
    uint32_t muiCapacity = 0;
    uint32_t muiCount = 0;
    uint32_t muiUsed = 0;
    uint32_t muiMinimumCapacity = kMinimumCapacity;
    uint32_t muiGrowth = kGrowth;
    GODeactivableItem* mpItems = nullptr;
    // Index of the first free record; the free ones chain through their state.
    uint32_t muiFreeList;
    // Guards the records, their counts and free list, and the reference.
    BUCriticalSection mLock;
};
