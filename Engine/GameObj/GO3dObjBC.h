// Stand-in: the 3D object as the game-object manager's passes use it, until
// 3D objects land: its flag word, the source info in use (its own or the
// instance source's) with the animation handler, the per-frame update and
// the refresh of bone-hung children after the update walk.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOGameObj.h"

class ANAnimationHandler;
class GO3dObjSourceInfo;

class GO3dObjBC : public GOGameObj {
public:
    // flags3d: the model data belongs to the instance source; the skeleton's
    // frames are shared and never animated.
    static constexpr uint32_t kFlags3dInstance = 0x4;
    static constexpr uint32_t kFlags3dStaticHierarchy = 0x4000000;

    explicit GO3dObjBC(unsigned int nameCrc) : GOGameObj(nameCrc, GAMEOBJ_3DOBJ) {}

    void Update(float dt);
    // Recompute every child's world frame and drop the held mark.
    void UpdateInstance();
    void UpdateStatic();
    // The handler of the source info in use, or null.
    ANAnimationHandler* GetAnimHandlerInstancePtr() const;

    uint32_t flags3d = 0;
    GO3dObjSourceInfo* ownSourceInfo = nullptr;
    GO3dObjSourceInfo* sourceInfo = nullptr;

private:
    void UpdateChildFrames();
};
