// The hero's main module for swinging inside buildings: no pendulum, the
// hero hangs from webs ending at bones of his own swing animation, moves by
// the root motion of two alternating animation kits, blends between their
// left and right variants by the stick, turns round on a 180 degree
// animation, and is held a fixed distance below the ceiling.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/DataField1D.h"

class VantorWebSwingIndoors : public VantorModule {
public:
    enum WebSwingIndoorsStates_e : uint32_t {
        STATE_SWINGIN = 0,
        STATE_SWING = 1,
        STATE_SWINGOUT = 2,
        STATE_COUNT = 3,
    };
    enum SingleAnims_e : uint32_t {
        SINGLE_SWING_BASE = 0,
        SINGLE_SWING_IN = 1,
        SINGLE_SWING_IN_FLAGGED = 2,
        SINGLE_SWING_OUT = 3,
        SINGLE_COUNT = 4,
    };
    enum AnimKits_e : uint32_t {
        KIT_0 = 0,
        KIT_1 = 1,
        KIT_COUNT = 2,
    };
    enum AnimKitAnims_e : uint32_t {
        KIT_LOOP = 0,
        KIT_TURN = 1,
        KIT_SIDE_A = 2,
        KIT_SIDE_B = 3,
        KIT_CHANGE_A = 4,
        KIT_CHANGE_B = 5,
        KIT_AFTER_CHANGE_A = 6,
        KIT_AFTER_CHANGE_B = 7,
        KIT_ANIM_COUNT = 8,
    };
    static constexpr uint32_t kauiSingleNames[SINGLE_COUNT] = {0x48C8A390, 0x90880073, 0x6A94CEC9, 0xDF984EBE};
    static constexpr uint32_t kauiKitNames[KIT_COUNT][KIT_ANIM_COUNT] = {
        {0x02EBE2FE, 0x0E4F0668, 0x09FDC845, 0xACED72D9, 0xFB51DFC8, 0xADB8CA5C, 0xE34B2D99, 0x000DEC8B},
        {0xEF11338D, 0xF671A118, 0x152D03EA, 0x0959787A, 0x3C2667B9, 0xCF7C5030, 0x20521C29, 0xD766A261}};

    static constexpr uint32_t kModuleType = 7;
    static constexpr uint32_t kStateFlag = 0x18;
    static constexpr uint32_t kCameraType = 6;
    // Blenders of the hero's tree.
    static constexpr uint32_t kBlenderMain = 0xB37092DC;
    static constexpr uint32_t kBlenderSwing = 0x1FA6825F;
    static constexpr uint32_t kBlenderSideA = 0x9CCE6ABC;
    static constexpr uint32_t kBlenderSideB = 0x0EFCEA9C;
    static constexpr uint32_t kSideBlendNode = 0xD436E789;
    // Environment collision flag of the surfaces the hero swings under.
    static constexpr uint32_t kSwingPlaneFlag = 0x20000;
    // Previous modules with one of these state flags give the plain swing-in.
    static constexpr uint32_t kFlaggedModuleMask = 0xA8;
    // Swing-in lift targets: a swing plane far above, one close above, none.
    static constexpr float kfLiftFar = 4.0f;
    static constexpr float kfLiftNear = 2.5f;
    static constexpr float kfLiftNone = 1.0f;
    static constexpr float kfCeilingDistance = 3.5f;
    static constexpr float skfVelToReachPlane = 5.0f;

    VantorWebSwingIndoors();
    ~VantorWebSwingIndoors() override;

    uint32_t GetModuleType() const override { return kModuleType; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;
    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override;

    bool CheckWebSwingIndoors(float dt);
    // Seconds before a new swing is allowed after a hurt.
    void SetSwingLockOut(float seconds) { mfSwingLockOut = seconds; }
    float GetSwingLockOut() const { return mfSwingLockOut; }

    void PlayLoopAnim(AnimKits_e kit, AnimKitAnims_e index, AnimCueEnd_MsgData* end, float sideWeight, bool direct);
    // The kit the animation belongs to (0 when in kit 0, else 1); *index
    // gets its entry when found.
    AnimKits_e GetAnimKit(ResourceHandle anim, AnimKitAnims_e* index) const;
    // True unless the animation is a loop entry (0, 6 or 7) of a kit.
    bool IsTransitionAnim(ResourceHandle anim) const;
    bool IsOverSwingPlane();
    void CheckForTurnAnims(const BXVector3& front, const BXVector3& position, const BXVector3& stick);
    void UpdateBlendFactor(const BXVector3& right, const BXVector3& stick);
    void UpdateVelToReachNearestPlane(float dt);

    ResourceHandle GetSingleAnim(SingleAnims_e index) const { return mhSingleAnims[index]; }
    ResourceHandle GetKitAnim(AnimKits_e kit, AnimKitAnims_e index) const { return mhKits[kit][index]; }
    uint32_t GetRope(uint32_t hand) const { return mhRopes[hand]; }
    bool IsFromFlaggedModule() const { return mbFromFlaggedModule != 0; }
    bool IsBlocked() const { return mbBlocked != 0; }
    // The vertical root-motion scale the swing-in lifts the hero with.
    float GetSwingInScale() const { return mfSwingInScale; }

private:
    void EnterSwingIn(uint32_t previous);
    void UpdateSwingIn(float dt);
    void EnterSwing(uint32_t previous);
    void UpdateSwing(float dt);
    void ExitSwing(uint32_t next);
    void EnterSwingOut(uint32_t previous);
    void UpdateSwingOut(float dt);

    void PlaySwingBase(const BXVector3& stick);
    // The vertical scale that lifts the hero to the ceiling probe's target.
    float ComputeSwingInScale(ResourceHandle swingIn);
    // Plays the other kit's animation additive on the main blender and in
    // the swing blender.
    void PlayTransition(ResourceHandle anim, float blend);
    bool IsKitAnimPlaying(AnimKitAnims_e index);
    void SetSwingPlaneCollision(bool on);
    void ChainKitAnim(AnimCueEnd_MsgData& end, ResourceHandle anim) const;

    AnimTreeHelper mAnimTree;
    MoveHelper mLook;
    ResourceHandle mhSingleAnims[SINGLE_COUNT];
    ResourceHandle mhKits[KIT_COUNT][KIT_ANIM_COUNT];
    uint32_t mhRopes[kRopeCount] = {kNoRope, kNoRope};
    DataField1D<float>::Node maSideBlendNodes[3];
    DataField1D<float> mSideBlendCurve;
    uint32_t mhCamera = 0;
    uint8_t mbFromFlaggedModule = 0;
    uint8_t mbBlocked = 0;
    float mfSwingInScale = 1.0f;
    float mfSwingLockOut = 0.0f;
};
