// Platform part of the game-object manager: the per-frame passes, the
// animation of 3D objects around the physics step and the zones waiting
// for the end of the frame.
#pragma once

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"

class GO3dObjBC;

class GOGameObjMgrImp : public GOGameObjMgrBC {
public:
    static constexpr unsigned kPhysicAnimSlots = 16;
    static constexpr unsigned kPendingZonesCapacity = 16;
    // Objects each 3D post-pass can hold: 16 KiB of pointers on the handheld.
    static constexpr unsigned kPostPassCapacity = 4096;

    GOGameObjMgrImp();
    // Objects go while the animation lists they may be on still exist.
    ~GOGameObjMgrImp() override;

    // Writes the engine state itself: 0x10 for the update, 0x20 for its own
    // request processing at the end.
    void Update(float step);

    // 3D objects animated right before and right after the physics step:
    // 16 slots each, filled from the front. Adding a listed object succeeds
    // without a second slot; a full list refuses.
    bool AddPrePhysicAnim(GO3dObjBC* object) { return AddPhysicAnim(mPrePhysicAnim, object); }
    bool AddPostPhysicAnim(GO3dObjBC* object) { return AddPhysicAnim(mPostPhysicAnim, object); }
    bool RemovePrePhysicAnim(GO3dObjBC* object) { return RemovePhysicAnim(mPrePhysicAnim, object); }
    bool RemovePostPhysicAnim(GO3dObjBC* object) { return RemovePhysicAnim(mPostPhysicAnim, object); }
    void UpdatePrePhysicAnim(float step);
    void UpdatePostPhysicAnim(float step);

    // Zones that registered this frame; released at the end of the frame.
    void AddPendingZoneToRegister(GameObjHandle handle);
    void ProcessZonePendingRegister();
    unsigned GetPendingZoneCount() const { return mPendingZones.GetCount(); }
    unsigned GetPendingZoneCapacity() const { return mPendingZones.GetCapacity(); }

private:
    struct PhysicAnimList {
        // Guards the slots against adds and removals from other threads.
        BUCriticalSection lock;
        GO3dObjBC* objects[kPhysicAnimSlots] = {};
    };

    static bool AddPhysicAnim(PhysicAnimList& list, GO3dObjBC* object);
    static bool RemovePhysicAnim(PhysicAnimList& list, GO3dObjBC* object);
    // The handlers to step: objects fully active, unpaused and alive, or
    // driven by a cutscene.
    template <class Step>
    static void UpdatePhysicAnim(const PhysicAnimList& list, Step&& step);

    void UpdateGO3dObjs(float step);
    void UpdateRegistered(GameObjectTypes_e type, float step);

    PhysicAnimList mPrePhysicAnim;
    PhysicAnimList mPostPhysicAnim;
    BUArray<GameObjHandle> mPendingZones{kPendingZonesCapacity, kPendingZonesCapacity, true};
};
