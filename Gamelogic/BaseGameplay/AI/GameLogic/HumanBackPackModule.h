// A human the hero can carry on his back. While carried, a small fake
// ragdoll bends nine bones of the body every frame after the carrying anim
// has posed it: a lean that follows the hero's bones, a bounce from his
// vertical velocity and a swing from his turning, with per-bone weights and
// limits; the limbs are spring joints that follow in their own frames.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class HumanBackPackModule : public BaseModule {
public:
    enum State_e : uint32_t {
        STATE_GROUND = 0,
        STATE_PICK_UP = 1,
        STATE_BACK_PACKING = 2,
        STATE_DROP = 3,
        STATE_COUNT = 4,
    };
    static constexpr uint32_t kLayerCount = 2;
    static constexpr uint32_t kRagdollBoneCount = 9;
    static constexpr uint32_t kRootBone = 4;
    static constexpr uint32_t kMaxChildren = 3;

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
    ~HumanBackPackModule() override;

    // Builds the ragdoll once: numbers, own bone indices, links and the
    // parameters of each bone; bone 4 becomes the root.
    void InitFakeRagdoll();

    FakeRagdollBone maRagdollBones[kRagdollBoneCount];
    FakeRagdollBone* mpRagdollRoot = nullptr;
    // The player record's flag: lighter arm swing, softer turning.
    bool mbPlayerRecordFlag = false;
};
