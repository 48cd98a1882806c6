// Stand-in: the per-model animation handler as the game-object manager uses
// it around the physics step, until animation lands: the cutscene object it
// drives and its steps before and after physics, which it only counts.
#pragma once

#include <cstdint>

class ANCutSceneObject;

class ANAnimationHandler {
public:
    void PrePhysicUpdate(float step);
    void PostPhysicUpdate(float step);

    // The cutscene object this handler drives, null when none.
    ANCutSceneObject* mpCutSceneObject = nullptr;

    uint32_t muiStandInPrePhysicUpdates = 0;
    uint32_t muiStandInPostPhysicUpdates = 0;
};
