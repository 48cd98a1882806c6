// What the placed level mechanisms share: the auto-deactivation distance of
// a respawned object, posts to the running object, collision flag words
// built from lists of bit numbers, the parameter block a model carries, and
// the plain-value lists of argument records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/ResourceHandle.h"

class GameplayObjHelper {
public:
    using Values = GLArgArray<uint32_t>;

    // A first auto-deactivation distance above this is "never" and is
    // replaced by the object's clip distance after a respawn.
    static constexpr float kfUnlimitedDeactivation = 100000.0f;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Collision flags have 32 bits; bit numbers from here on add nothing.
    static constexpr uint32_t kFlagBits = 32;

    // When the game was respawned: the clip distance replaces an unlimited
    // first distance and the object is registered as auto-deactivable.
    static void ApplyAutoDeactivationFix();

    // Posts to the running object in the current phase.
    static void PostToSelf(uint32_t id, const void* data = nullptr, uint32_t size = 0);

    // The plain-value list at offset of the record; an empty one when the
    // record ends before it.
    static const Values& ValuesAt(const BaseArgs& record, size_t offset);

    // The OR of 1 << n over the list's bit numbers (32 and up add nothing).
    // False when a bit number 0 ends the list: the caller applies nothing.
    static bool FlagsFromBits(const BaseArgs& record, const Values& bits, uint32_t& flags);

    // The resource of the type and name hash; -1 when none.
    static ResourceHandle FindResource(CMResourceTypes_e type, uint32_t name);
    // The data of the first block of the parameter-block resource named;
    // null without one.
    static const BaseArgs* FindParamBlock(uint32_t name);

    // The first parameter block of the type among those of the running
    // object's geometry; null without one.
    static const BaseArgs* FindModelBlock(uint32_t typeId);

    // The cue the placed objects play their animations on, and the tree
    // they build when they have animations.
    static constexpr uint32_t kMainCue = 0x5E26D394;
    static constexpr uint32_t kMainTreeName = 0xAC0AE35E;
    // The selector of the main cue of the running object's tree.
    static AnimCueGetParams MainCue();
    // Builds the running object's tree from the blend-tree resource.
    static void InitMainTree();

    // Stops the sound at once (kind 1, no fade); nothing for -1.
    static void StopSoundAtOnce(uint32_t sound);

    // min + r (max - min) / 32768 with r one 15-bit draw of the game's
    // generator.
    static float RandInterval(float min, float max);
};
