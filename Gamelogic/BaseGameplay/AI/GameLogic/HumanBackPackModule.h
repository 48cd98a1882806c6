// A human the hero can carry on his back: it lies or stands on the ground
// offering an interaction, plays a pick-up anim, is carried at a bone of the
// hero with a carrying anim and is put down again. While carried, a small
// fake ragdoll bends nine bones of the body every frame after the carrying
// anim has posed it: a lean that follows the hero's bones, a bounce from his
// vertical velocity and a swing from his turning, with per-bone weights and
// limits; the limbs are spring joints that follow in their own frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct AnimCueEnd_MsgData;
struct AnimCueProcUser_MsgData;
struct BaseArgs;
struct GLActionArgs;
template <class T>
struct GLArgBlockArray;

namespace ParamDescBlocks {
struct CompObjPlayAnimActionArgs;
} // namespace ParamDescBlocks

class HumanBackPackModule : public BaseModule {
public:
    enum State_e : uint32_t {
        STATE_GROUND = 0,
        STATE_PICK_UP = 1,
        STATE_BACK_PACKING = 2,
        STATE_DROP = 3,
        STATE_COUNT = 4,
    };
    enum HumanBackPackAnimHandles : uint32_t {
        ANIM_CARRY_BASE = 0,
        ANIM_GROUND = 1,
        ANIM_PICK_UP = 2,
        ANIM_DROP = 3,
        ANIM_CARRIED = 4,
        ANIM_CARRIED_SECOND = 5,
        ANIM_COUNT = 6,
    };
    static constexpr uint32_t kLayerCount = 2;
    static constexpr uint32_t kStateSlot = 0;
    static constexpr uint32_t kInteractionLayer = 1;
    static constexpr uint32_t kRagdollBoneCount = 9;
    static constexpr uint32_t kHeroBoneCount = 5;
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;

    // Construction arguments: byte offsets from the start of the record.
    static constexpr size_t kArgGroundAnim = 12;
    static constexpr size_t kArgPickUpAnim = 16;
    static constexpr size_t kArgCarriedAnim = 20;
    static constexpr size_t kArgDropAnim = 24;
    static constexpr size_t kArgDropValue = 28;
    static constexpr size_t kArgDropDistance = 32;
    static constexpr size_t kArgBone = 36;
    static constexpr size_t kArgInteraction = 40;
    static constexpr size_t kArgSecondCarriedAnim = 72;
    static constexpr size_t kArgDropStartList = 76;
    static constexpr size_t kArgDropEndList = 80;
    static constexpr size_t kArgFaceHero = 84;
    static constexpr size_t kArgStartOnGround = 88;

    // The carrying base cue every carried body plays.
    static constexpr uint32_t kCarryBaseCue = 0x99F20FF7;
    // Layers of the body and overlay helpers.
    static constexpr uint32_t kMainLayer = 0x5E26D394;
    static constexpr uint32_t kProcLayer = 0x21FD0C27;
    static constexpr uint32_t kSecondLayer = 0x739F5BDC;

    // Messages it handles.
    static constexpr uint32_t kMsgProcCallback = 131;
    static constexpr uint32_t kMsgStopTransition = 118;
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgHeroOnGround = 0x12FCF440;
    static constexpr uint32_t kMsgRelease = 0x137D770B;
    static constexpr uint32_t kMsgPickUp = 0x33F05D78;
    static constexpr uint32_t kMsgAttachNow = 0x3F9F35AA;
    static constexpr uint32_t kMsgIgnoredA = 0x45E731E8;
    static constexpr uint32_t kMsgIgnoredB = 0xC95E6051;
    static constexpr uint32_t kMsgRestoreOnHero = 0x718FCAD1;
    static constexpr uint32_t kMsgGetDropValue = 0x75D71D91;
    static constexpr uint32_t kMsgFacesObject = 0xB5C32831;
    static constexpr uint32_t kMsgPickUpEnded = 0x572244B1;
    // Actions.
    static constexpr uint32_t kActionPlayAnim = 0x065BEA25;
    static constexpr uint32_t kActionEnableInteraction = 0x3367DD8A;
    static constexpr uint32_t kActionDisableInteraction = 0x698B5830;
    // To the hero: {u32 out} one of its bones (the carrying bone first), its
    // state flags, and {handle} the backpack is attached.
    static constexpr uint32_t kMsgHeroCarryBone = 0xCFEB2071;
    static constexpr uint32_t kMsgHeroLeanBone = 0xB998B8DF;
    static constexpr uint32_t kMsgHeroFirstSideBone = 0x93BE1205;
    static constexpr uint32_t kMsgHeroSecondSideBone = 0xBA7F5CF4;
    static constexpr uint32_t kMsgHeroStateFlags = 0x412CC4EC;
    static constexpr uint32_t kMsgHeroAttached = 0x53664E0B;
    // Hero state bits under which the second carried anim plays.
    static constexpr uint32_t kSecondCarriedStateBits = 0x2008;
    static constexpr uint32_t kRootBone = 4;
    static constexpr uint32_t kMaxChildren = 3;
    static constexpr uint32_t kFirstSpringBone = 5;

    // The input handed down the ragdoll.
    struct UpdateFakeRagdollIn {
        // Radians; the swing in radians per second.
        float mfYaw = 0.0f;
        float mfBounce = 0.0f;
        float mfSwing = 0.0f;
        BXMatrix3 mOrientation;
        BXVector3* mpPositions = nullptr;
        BXMatrix3* mpMatrices = nullptr;
        float mfDt = 0.0f;
    };

    // One bone of the fake ragdoll. Carried bones turn in world space about
    // their parent's position, dragging their carried descendants; a spring
    // joint turns in its own local frame with smoothing.
    struct FakeRagdollBone {
        static constexpr uint8_t kNoNumber = 9;

        // Turns the subtree from this bone by the input, depth first; each
        // bone hands its children its own turned copy of the input.
        void UpdateRagdoll(const UpdateFakeRagdollIn& input);
        // angle is shared by the whole walk: each bone clamps it by its yaw
        // limits (a spring joint also smooths it) before turning.
        void RotateYWithAllChildrens(float dt, const BXVector3& pivot, const BXVector3& axis, float& angle,
                                     BXVector3* positions, BXMatrix3* matrices, bool move);
        // As RotateYWithAllChildrens with the swing limits; every bone
        // smooths the angle with its last swing after its position step.
        void RotateXZWithAllChildrens(float dt, const BXVector3& pivot, const BXVector3& axis, float& angle,
                                      BXVector3* positions, BXMatrix3* matrices, bool move);

        int32_t miBoneId = -1;
        uint8_t muiNumber = kNoNumber;
        float mfYawWeight = 0.0f;
        float mfBounceWeight = 0.0f;
        float mfSwingWeight = 0.0f;
        BXVector3 mVector;
        float mfTwist = 0.0f;
        float mfYawMin;
        float mfYawMax;
        float mfSwingMin;
        float mfSwingMax;
        bool mbSpring = false;
        float mfLastYaw;
        float mfLastSwing;
        FakeRagdollBone* mpParent = nullptr;
        FakeRagdollBone* mapChildren[kMaxChildren] = {};

        FakeRagdollBone();
    };

    HumanBackPackModule();
    // Releases the resource-list group the module holds.
    ~HumanBackPackModule() override;

    using BaseModule::Init;
    // Takes the construction arguments: anims, drop settings, the body
    // helper's bone and the interaction, and the state to start in.
    void Init(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Builds the ragdoll once: numbers, own bone indices, links and the
    // parameters of each bone; bone 4 becomes the root.
    void InitFakeRagdoll();
    // Bends the carried body, at most once per engine frame and only once
    // the hero's bones are known.
    void ProcAdjustBody(AnimCueProcUser_MsgData& msg);
    // Reads ragdoll bone into the arrays: carried bones in world space, a
    // spring joint in local space (animated when animated is set, else the
    // skeleton's own).
    void GetAdjustBoneTransform(AnimCueProcUser_MsgData& msg, BXVector3* positions, BXMatrix3* matrices,
                                unsigned int bone, bool animated);
    // All nine; a spring joint the carrying anims did not move this frame
    // keeps the transform last kept.
    void GetAdjustBoneTransforms(AnimCueProcUser_MsgData& msg, BXVector3* positions, BXMatrix3* matrices);

    // Onto the hero's back: at once (deferred, without the attach anim) or
    // through the carrying base cue played at the hero's carrying bone.
    void GoBackpacking(bool deferred);
    // Starts the procedural cue that has the engine call back every frame.
    void PlayAnimProc();
    void PlayBackpackingAnim(uint32_t anim, uint8_t transition, float blend);

    uint32_t GetState() const { return GetCurrentState(kStateSlot); }
    bool IsCarried() const { return mbCarried; }
    bool IsAttachPending() const { return mbAttachPending; }
    ResourceHandle GetAnim(uint32_t anim) const { return maAnims[anim]; }
    uint32_t GetCarriedAnim() const { return muiCarriedAnim; }
    float GetLean() const { return mfLean; }
    const BXVector3& GetSmoothedVelocity() const { return mSmoothedVelocity; }
    float GetYawRate() const { return mfYawRate; }
    uint32_t GetLastAdjustedFrame() const { return muiLastAdjustedFrame; }
    InteractiveObjectModule& GetInteraction() { return mInteraction; }

    FakeRagdollBone maRagdollBones[kRagdollBoneCount];
    FakeRagdollBone* mpRagdollRoot = nullptr;
    // The player record's flag: lighter arm swing, softer turning.
    bool mbPlayerRecordFlag = false;

private:
    void InitAnimHandles();
    void EnterGround(uint32_t previous);
    void EnterPickup(uint32_t previous);
    void UpdatePickUp(float dt);
    void EnterBackPacking(uint32_t previous);
    void UpdateBackPacking(float dt);
    void EnterDrop(uint32_t previous);
    void HandlePlayAnim(const ParamDescBlocks::CompObjPlayAnimActionArgs& record);
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData& end);
    void AttachNow();
    void TellHeroAttached();
    void SetInteraction(bool on);
    void FireList(size_t offset);
    uint32_t AskHero(uint32_t id, uint32_t fallback) const;
    // The lean the hero's bones ask for.
    float LeanTarget(const BXMatrix3* heroAxes) const;
    void MoveLean(float target, float dt);

    bool mbCarried = false;
    bool mbAttachPending = false;
    const BaseArgs* mpArgs = nullptr;
    InteractiveObjectModule mInteraction;
    AnimTreeHelper mBodyHelper;
    AnimTreeHelper mOverlayHelper;
    ResourceHandle maAnims[ANIM_COUNT];
    AnimTreeHandle muiCarryTree;
    float mfDropDistance = 0.0f;
    uint32_t muiDropValue = 0;
    // The custom anim: the list fired when it ends, the anim and the anim
    // it interrupted.
    const GLArgBlockArray<GLActionArgs>* mpCustomEndList = nullptr;
    const BaseArgs* mpCustomRecord = nullptr;
    ResourceHandle muiCustomAnim;
    ResourceHandle muiInterruptedAnim;
    // The direction the pick-up turns the body toward.
    BXVector3 mWantedFront;

    uint32_t muiLastAdjustedFrame;
    // Skeleton indices of the nine ragdoll bones, then of the five hero
    // bones: B1 lean reference, B2 carrying bone, B3 and B4 the side bones,
    // B5 the frame the motion is measured in.
    uint32_t mauiRagdollBones[kRagdollBoneCount];
    uint32_t mauiHeroBones[kHeroBoneCount];
    float mfBaseLean;
    float mfLean;
    // Kept local transforms of the spring joints 5 to 8.
    BXVector3 maKeptPositions[kRagdollBoneCount - kFirstSpringBone];
    BXMatrix3 maKeptMatrices[kRagdollBoneCount - kFirstSpringBone];
    BXVector3 mSmoothedVelocity;
    BXVector3 mKeptFront;
    float mfYawRate = 0.0f;
    uint32_t muiCarriedAnim;
};
