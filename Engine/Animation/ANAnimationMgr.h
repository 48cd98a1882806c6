// The animation singleton: the two built-in trees handlers wrap their own
// in, the bracket of the frame's animation update (calls on updating
// objects are recorded and replayed after it, slots stopped during it are
// deleted after it), the registry of tree handles, the shared procedural
// resources and the animation API's entry points.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Animation/ANAPIStack.h"
#include "Engine/Animation/AnimationType.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class ANAnimCue;
class ANAnimSlot;
class ANAnimationHandler;
class ANBlender;
class ANTree;
class GO3dObjBC;
class RZAnimTree;
class RZResource;
struct ANOperationNode;
struct AnimCueGetParams;
struct AnimCuePlayParams;
struct AnimFade;
struct AnimRecordHeader;
struct BlenderFadeParams;
struct BlenderGetParams;
struct GetObjParams;

class ANAnimationMgr {
public:
    static constexpr uint32_t kTreeEntries = 8192;
    static constexpr uint32_t kNoTreeHandle = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxTreeHandle = 0x1FFFFFFF;
    static constexpr uint32_t kOperations = 256;
    static constexpr uint32_t kOperationData = 0x3400;
    static constexpr uint32_t kDeferredSlots = 256;
    static constexpr unsigned int kDefaultTrees = 2;
    static constexpr unsigned int kProcResources = 15;
    // 3D-object flag of an object the update list holds.
    static constexpr uint32_t kInUpdateList = 0x01000000;

    ANAnimationMgr();
    ~ANAnimationMgr();
    ANAnimationMgr(const ANAnimationMgr&) = delete;
    ANAnimationMgr& operator=(const ANAnimationMgr&) = delete;

    bool Init();
    void AnimUpdateStart(float dt);
    void AnimUpdateEnd();
    bool IsInUpdate() const { return miDeferredCount.load() >= 0; }
    RZAnimTree* GetDefaultTree(unsigned int index) const { return mapDefaultTrees[index]; }

    // Stops and deletes the slot, or during the update queues it.
    void StopAnim(ANAnimationHandler& handler, ANAnimSlot* slot);
    // Records one call; false when it could not be (the stack is full).
    bool OperationAdd(GO3dObjBC* obj, uint8_t code, const AnimRecordHeader* selector, unsigned int intArg,
                      float floatArg, const AnimRecordHeader* params);
    ANAPIStack& GetStack() { return mStack; }

    static void TreeRegister(ANTree* tree);
    static void TreeUnregister(ANTree* tree);
    static ANTree* TreeGetFromHandle(uint32_t handle);
    // Null for an object without a handler of its own (or without a tree
    // when needTree).
    static ANAnimationHandler* ValidateAnimHandler(GO3dObjBC* obj, bool needTree, bool);
    RZResource* GetAnimProcRes(AnimationType_e type);

    // The cue (with needSlot, only one with a slot) or blender a record
    // names in the tree of the first 3D object a handle designates; null
    // when any of them is missing.
    static ANAnimCue* AnimCueGet(GameObjHandle handle, GetObjParams* params, const AnimCueGetParams& get,
                                 bool needSlot);
    static ANBlender* BlenderGet(GameObjHandle handle, GetObjParams* params, const BlenderGetParams& get);

    // The animation API. Play calls return the cue's tree handle or -1
    // (also when recorded), value calls the value stored or 0, blender
    // calls 1 when done or recorded.
    int AnimCuePlay(GO3dObjBC* obj, const AnimCueGetParams& get, AnimCuePlayParams* params);
    int AnimCuePlayProc(GO3dObjBC* obj, const AnimCueGetParams& get, AnimCuePlayParams* params, unsigned int count);
    void AnimCueStop(GO3dObjBC* obj, const AnimCueGetParams& get);
    void AnimCuePause(GO3dObjBC* obj, const AnimCueGetParams& get, bool pause);
    void AnimCueAllStop(GO3dObjBC* obj, const AnimCueGetParams& get);
    void AnimCueSetTime(GO3dObjBC* obj, const AnimCueGetParams& get, float time);
    float AnimCueSetSpeed(GO3dObjBC* obj, const AnimCueGetParams& get, float speed);
    float AnimCueSetAddFactor(GO3dObjBC* obj, const AnimCueGetParams& get, float factor);
    float AnimCueAllSetSpeed(GO3dObjBC* obj, const AnimCueGetParams& get, float speed);
    void AnimCueChangeFlags(GO3dObjBC* obj, const AnimCueGetParams& get, unsigned int flags);
    void AnimCueSetAddFade(GO3dObjBC* obj, const AnimCueGetParams& get, AnimFade* fade);
    // New targets for the procedural the cue plays; during the update only
    // a single record is recorded.
    void AnimCueUpdateTarget(GO3dObjBC* obj, const AnimCueGetParams& get, const AnimCuePlayParams* params,
                             unsigned int count);
    int BlenderSetFade(GO3dObjBC* obj, const BlenderGetParams& get, BlenderFadeParams* params);
    int BlenderSetBlendMode(GO3dObjBC* obj, const BlenderGetParams& get, unsigned int mode);
    int BlenderSetUpdateChildren(GO3dObjBC* obj, const BlenderGetParams& get, unsigned int mask);
    int BlenderSetMoveChildren(GO3dObjBC* obj, const BlenderGetParams& get, unsigned int mask);
    void TreeInitializeFromResourceID(GO3dObjBC* obj, ResourceHandle tree);

    // Replays one recorded call.
    static void APICallbackAnim(ANOperationNode* node);

private:
    struct DeferredSlot {
        ANAnimSlot* mpSlot;
        ANAnimationHandler* mpHandler;
    };

    // Whether a call on obj is to be recorded now.
    bool Defers(const GO3dObjBC* obj);
    void DeleteDeferredSlots(int32_t count);

    RZAnimTree* mapDefaultTrees[kDefaultTrees] = {};
    DeferredSlot* mpDeferredSlots = nullptr;
    // -1 outside the update: slots are deleted at once.
    std::atomic<int32_t> miDeferredCount{-1};
    // Guards mOverflowSlots.
    BUCriticalSection mOverflowCS;
    // Slots stopped past the block's capacity in one update.
    BUArray<DeferredSlot> mOverflowSlots{0, kDeferredSlots, true};
    ANAPIStack mStack;
    RZResource* mapProcResources[kProcResources] = {};
};

extern ANAnimationMgr* gpAnimationMgrPtr;
