// The hero's animation-tree helper: plays on the hero's main blender and
// keeps the tree the last play there started. A module plays a tree (its
// combat base, the hurt overlay) on the main blender and its own layers
// inside that tree, so the next play on the main blender replaces them all
// together. A play-and-move also hands the new start frame to the cameras
// that follow the hero.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class HeroAnimTreeHelper : public AnimTreeHelper {
public:
    static constexpr uint32_t kMainBlender = 0xB37092DC;

    HeroAnimTreeHelper(AnimTreeHandle tree, GameObjHandle object);

    // Takes the other helper's tree and object; the tree played is kept
    // while the object stays the same.
    void Follow(const AnimTreeHelper& other);

    unsigned int Play(uint32_t blender, const AnimCuePlayParams& params);
    unsigned int Play(uint32_t blender, ResourceHandle resource, uint32_t flags, uint8_t transition,
                      float transitionDuration, float startTime, float speed, float weight, uint32_t lastWord);
    // When something already plays on the blender, the cameras following
    // the hero are handed the new start frame first.
    unsigned int PlayAndMove(uint32_t blender, const AnimCuePlayParams& params, const BXVector3& position,
                             const BXMatrix3& orientation, bool moveBone, const AnimTransBone* extra,
                             unsigned int count);

    // The active camera, when it follows the helper's object, and the camera
    // manager's second camera get the frame (rows normalised).
    void ApplyPlayAndMoveToCameras(const BXVector3& position, const BXMatrix3& orientation) const;
    // The same for the object given (a tree helper holds its object's own
    // handle, which is what a camera answers it follows).
    static void ApplyPlayAndMoveToCameras(GameObjHandle followed, const BXVector3& position,
                                          const BXMatrix3& orientation);

    // The tree the last play on the main blender started; kNoId when that
    // play started none (an animation, or nothing).
    AnimTreeHandle GetLastPlayed() const { return muiLastPlayed; }
    // A helper on the tree the last play on the main blender started, or on
    // the helper's own tree when that play started none.
    AnimTreeHelper GetPlayedTree() const;

private:
    unsigned int Remember(uint32_t blender, unsigned int played);

    AnimTreeHandle muiLastPlayed = kNoId;
};
