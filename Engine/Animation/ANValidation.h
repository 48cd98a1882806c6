// Checks on values that come with play requests and time changes, and on
// the resources a request names. Resources returned carry a reference the
// caller releases.
#pragma once

#include "Engine/Resources/ResourceHandle.h"

class ANAnimationHandler;
class AnimPlayInfo;
class GO3dObjBC;
class RZAnimTree;
class RZAnimationCue;
class RZCutScene;
class RZResource;

class ANValidation {
public:
    // What stands for an endless duration (a looping cue of a tree, a held
    // pose): one hundred 365-day years.
    static constexpr float kEndlessDuration = 3153600000.0f;

    // Not finite: old; above 0: x; otherwise 0.
    static float ValidateSpeed(float x, float old);
    // Not finite: old; clamped to [0, 1].
    static float ValidateAdditiveFactor(float x, float old);
    // Not finite: old; below 0: 0; past the duration: the duration.
    static float ValidateTime(float duration, float t, float old);
    // Looping clears hold.
    static unsigned int ValidateAnimFlags(unsigned int flags);
    static bool ValidateBone(ANAnimationHandler& handler, unsigned int bone);
    // Loaded resources only.
    static RZResource* ValidateResourceLoaded(ANAnimationHandler& handler, ResourceHandle handle);
    // A keyframe animation whose stream can be read and that lasts, a tree
    // or a procedural resource; anything else is released and refused.
    static RZResource* ValidateResourceType(ANAnimationHandler& handler, ResourceHandle handle, bool cutsceneKeys,
                                            float& duration, bool& additive);
    // Always valid: the duration and additivity of the tree's cues.
    static bool ValidateAnimTreeResource(ANAnimationHandler& handler, RZAnimTree* tree, float& duration,
                                         bool& additive);
    // The cutscene resource of the handle with a reference, else null.
    static RZCutScene* ValidateCutsceneResource(ResourceHandle handle);
    // Chooses an animation of the cue resource and validates it into info.
    static bool ValidateAnimCueResource(ANAnimationHandler& handler, RZAnimationCue* cue, AnimPlayInfo& info);
};
