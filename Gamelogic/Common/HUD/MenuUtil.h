// The enter, idle and exit animations of a menu or a menu item: one
// skeletal animation on the menu cue of the object's animation tree and one
// material animation per listed material. Also reads the action lists and
// hash arrays of the menu argument records, which come from package data
// and are checked against their record before use.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class AnimTreeHelper;
struct GLActionArgs;

// A material of the model with its idle (looped), exit and enter material
// animations; -1 where none.
struct MaterialAnimInMenuArgs {
    BaseArgs mHeader;
    uint32_t muiMaterial;
    uint32_t muiIdleAnim;
    uint32_t muiExitAnim;
    uint32_t muiEnterAnim;
};

// Skeletal animation name hashes (-1 none) and the material entries.
struct AnimInMenuArgs {
    BaseArgs mHeader;
    uint32_t muiEnterAnim;
    uint32_t muiExitAnim;
    uint32_t muiIdleAnim;
    GLArgBlockArray<MaterialAnimInMenuArgs> mMaterials;

    // Entry i, or null when it is missing or too short for its fields.
    const MaterialAnimInMenuArgs* GetMaterial(unsigned i) const;
    unsigned GetMaterialCount() const { return mMaterials.GetCount(mHeader); }
};

class MenuUtil {
public:
    // The cue every menu animation plays on.
    static constexpr uint32_t kMenuCue = 0x5E26D394u;
    // The animation tree every menu object and item binds at start.
    static constexpr uint32_t kMenuTree = 0xAC0AE35Eu;
    static constexpr uint32_t kNoHash = 0xFFFFFFFFu;
    // Skeletal play flags: once, reporting the end with message 0; looped.
    static constexpr uint32_t kPlayOnce = 16;
    static constexpr uint32_t kPlayLoop = 1;
    // Given to the cue when neither an enter nor an idle animation exists.
    static constexpr uint32_t kNoAnimCueFlags = 8;
    // Material play flags: once with message 35 to the target; looped.
    static constexpr uint32_t kMatPlayOnce = 4;
    static constexpr uint32_t kMatPlayLoop = 1;
    // Engine messages: a cue's animation ended; a material animation ended;
    // re-read the counts from the arguments.
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgMatAnimEnd = 35;
    static constexpr uint32_t kMsgRereadCounts = 18;
    static constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;
    // A child's enter or exit animations are over (posted to its owner).
    static constexpr uint32_t kMsgEnterDone = 0xFAE9FDBBu;
    static constexpr uint32_t kMsgExitDone = 0xA9FECD94u;

    // count receives the number of animations that will report their end.
    static void PlayEnterAnim(const AnimInMenuArgs* arg, AnimTreeHelper tree, unsigned int& count);
    static void PlayExitAnim(const AnimInMenuArgs* arg, AnimTreeHelper tree, unsigned int& count);
    static void PlayIdleAnim(const AnimInMenuArgs* arg, AnimTreeHelper tree);

    // Binds the menu animation tree to the running object.
    static void InitTree();
    // Plays a skeletal animation on the menu cue with the default timing.
    static void PlayOnMenuCue(AnimTreeHelper& tree, ResourceHandle anim, uint32_t flags);
    // The skeletal animation resource named by the hash, -1 for none.
    static ResourceHandle FindAnim(uint32_t hash);
    static uint32_t FindMaterial(GameObjHandle object, uint32_t hash);
    // Plays the named material animation of the material; false when either is missing.
    static bool PlayMaterialAnim(GameObjHandle object, uint32_t material, uint32_t hash, uint32_t flags,
                                 GameObjHandle target);
    // Whether the handle is the material's animation of that name.
    static bool IsMaterialAnim(GameObjHandle object, uint32_t material, uint32_t hash, uint32_t handle);

    enum MaterialEnd_e : uint32_t {
        MATERIALEND_NONE = 0,
        MATERIALEND_ENTER = 1,
        MATERIALEND_EXIT = 2,
    };
    // Which animation of which entry of record a material animation end
    // (material index, handle) belongs to; entry receives the entry index.
    static MaterialEnd_e FindMaterialEnd(const AnimInMenuArgs* record, GameObjHandle object, uint32_t material,
                                         uint32_t handle, unsigned& entry);
    // Starts looping entry i's idle material animation of record, if any.
    static void PlayMaterialIdle(const AnimInMenuArgs* record, GameObjHandle object, unsigned i);

    // An item's animation end (message 0): the main record's enter animation
    // starts the idle one and lowers enter, its exit animation lowers exit;
    // the owner hears enter done or exit done when a count reaches 0.
    // Whether the ended animation was one of the two.
    static bool ItemAnimEnd(const AnimInMenuArgs* main, AnimTreeHelper& tree, const void* data, unsigned int& enter,
                            unsigned int& exit, GameObjHandle owner);
    // An item's material animation end (message 35) against one record;
    // an enter end starts the main record's idle material animation of the
    // same entry.
    static bool ItemMatAnimEnd(const AnimInMenuArgs* record, const AnimInMenuArgs* main, GameObjHandle object,
                               uint32_t material, uint32_t handle, unsigned int& enter, unsigned int& exit,
                               GameObjHandle owner);

    // The AnimInMenuArgs that the link at offset points to, or null.
    static const AnimInMenuArgs* GetAnimArgs(const BaseArgs* record, uint32_t offset);
    // Fires the action list at offset (nothing when the record ends before it).
    static void FireList(const BaseArgs* record, uint32_t offset);
    // Fires the list that lies inside record.
    static void FireList(const BaseArgs* record, const GLArgBlockArray<GLActionArgs>* list);
    static bool HasList(const BaseArgs* record, uint32_t offset);
    // The count and words of the u32 array at offset.
    static uint32_t GetHashCount(const BaseArgs* record, uint32_t offset);
    static uint32_t GetHash(const BaseArgs* record, uint32_t offset, uint32_t index);

    // Sends the object a message whose payload is the sender's name hash;
    // true when it answers 1 (an object that is not found never does).
    static bool SendWithName(GameObjHandle object, uint32_t id, uint32_t senderName);
};
