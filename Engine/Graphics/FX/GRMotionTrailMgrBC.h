// The motion-trail manager, owned by the graphics manager: the trails of up
// to 2048 3D objects (each object's slot an array of trails made from its
// package records or copied from another object) and up to 256 trails that
// game logic feeds point by point (GL trails). Bad slots make every
// operation do nothing; getters then return null or 0.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Resources/ResourceHandle.h"

class GOGameObj;
class GRMotionTrail;
struct GRMotionTrailLoadInfo;

struct GRMotionTrailData {
    GRMotionTrail* trails = nullptr;
    uint32_t count = 0;
    float timeScale = 1.0f;
    GOGameObj* owner = nullptr;
};

class GRMotionTrailMgrBC {
public:
    static constexpr int kSlots = 2048;
    static constexpr int kGLSlots = 256;
    static constexpr int kNoSlot = -1;
    // Index -1 of the switches: every trail of the slot.
    static constexpr unsigned kAllTrails = 0xFFFFFFFFu;

    GRMotionTrailMgrBC() = default;
    ~GRMotionTrailMgrBC();
    GRMotionTrailMgrBC(const GRMotionTrailMgrBC&) = delete;
    GRMotionTrailMgrBC& operator=(const GRMotionTrailMgrBC&) = delete;

    // Object slots.
    int Add3dObjHandle(GOGameObj* object);
    void Remove3dObjHandle(int slot);
    void AddMotionTrails(int slot, unsigned count, const GRMotionTrailLoadInfo* infos);
    void CopyMotionTrails(int slot, int sourceSlot);
    GRMotionTrail* GetMotionTrails(int slot);
    unsigned GetMotionTrailCount(int slot) const;
    GRMotionTrail* GetMotionTrail(int slot, unsigned index);
    void SetMotionTrailPause(int slot, bool pause, unsigned index);
    void SetMotionTrailEnable(int slot, bool enable, unsigned index);
    void SetMotionTrailFollowAnim(int slot, bool follow, unsigned index);
    void SetMotionTrailsTimeScale(int slot, float scale);
    float GetMotionTrailsTimeScale(int slot) const;
    unsigned GetUsedRange() const { return muiUsed; }

    // Super-samples every trail of the slot between two frames; the owner
    // form finds the slot from the 3D object.
    void SuperSample(int slot, float time, unsigned index, float step);
    void SuperSample(GOGameObj* owner, float frameTime, unsigned int subStep, float subStepTime);
    // A trail resource's capacity changed (or was first known).
    void InitMotionTrails(ResourceHandle resource, uint32_t capacity, bool reset);

    // GL trails.
    int CreateNewGLTrail(ResourceHandle resource, float value);
    void DestroyGLTrail(int index);
    GRMotionTrail* GetGLTrail(int index);
    unsigned GetGLUsedRange() const { return muiGLUsed; }

    void Update(float dt);

private:
    static bool IsSlot(int slot) { return slot >= 0 && slot < kSlots; }
    GRMotionTrailData* UsedSlot(int slot);
    const GRMotionTrailData* UsedSlot(int slot) const;
    // The slot's trails replaced by count new ones; false without memory.
    bool Resize(GRMotionTrailData& data, unsigned count);
    void DetachCopiesOf(const GRMotionTrailData& data);
    template <class Apply>
    void ForTrails(int slot, unsigned index, Apply&& apply);

    // Guards every slot's trail array.
    BUCriticalSection mLock;
    GRMotionTrailData maData[kSlots];
    uint32_t muiUsed = 0;
    GRMotionTrail* mapGL[kGLSlots] = {};
    uint32_t muiGLUsed = 0;
};

// The manager of the running engine; null while there is none.
extern GRMotionTrailMgrBC* gpMotionTrailMgrPtr;
