// Platform part of the game-object manager: the per-frame passes.
#pragma once

#include "Engine/GameObj/GOGameObjMgrBC.h"

class GOGameObjMgrImp : public GOGameObjMgrBC {
public:
    GOGameObjMgrImp() = default;
    ~GOGameObjMgrImp() override = default;

    // Writes the engine state itself: 0x10 for the update, 0x20 for its own
    // request processing at the end.
    void Update(float step);
    void UpdatePrePhysicAnim(float step);
    void UpdatePostPhysicAnim(float step);
    void ProcessZonePendingRegister();

private:
    void UpdateRegistered(GameObjectTypes_e type, float step);
};
