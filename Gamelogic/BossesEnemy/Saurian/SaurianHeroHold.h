// What the Saurian's hero modules share while they hold the hero: the
// freeze (no gravity, no velocity, the collisions of his primitive answered
// no more), the web-rush selector's camera permission, and plays on the
// hero's tree that carry him and the cameras following him.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class BXMatrix3;
class BXVector3;
class Vantor;
struct AnimCuePlayParams;

class SaurianHeroHold {
public:
    // Freezes the running hero; the collision flags muted.
    static uint32_t Freeze(Vantor* hero);
    static void Release(Vantor* hero, uint32_t mutedFlags);
    static void SetSelectionCamera(bool allowed);
    // A play request on the hero's layer.
    static AnimCuePlayParams Play(ResourceHandle anim, uint32_t flags, uint8_t transition, float blend);
    // Plays carried to the place; on the hero object's own tree while no
    // hero runs the module.
    static void PlayAndMove(Vantor* hero, const AnimCuePlayParams& play, const BXVector3& pos, const BXMatrix3& ori);
    static void PlayHere(Vantor* hero, const AnimCuePlayParams& play);
};
