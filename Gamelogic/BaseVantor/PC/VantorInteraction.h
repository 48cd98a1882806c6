// The hero using a world object (a lever, a door, a panel, a pick-up): the
// nearest object that offers an interaction is found when the player
// presses the interaction input, describes the interaction, and the hero is
// walked or slid into place, plays the object's animations in step with it
// and tells it of each step. Objects may also start an interaction on the
// hero themselves.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Objects/InteractionParams.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VantorInteraction : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_LOOKAT = 0,
        STATE_MOVE = 1,
        STATE_SLIDE = 2,
        STATE_INTERACTING = 3,
        STATE_WEBINTERACTING = 4,
        STATE_COUNT = 5,
    };

    static constexpr uint32_t kModuleType = 21;
    static constexpr uint32_t kInputInteract = 57;
    static constexpr uint32_t kInputLayer = 128;
    // The objects that may offer an interaction.
    static constexpr uint32_t kQueryFlags = 0x200103;
    static constexpr uint32_t kQueryGroup = 18;
    // Squared distances up to this are reached by sliding, farther by the
    // automatic approach.
    static constexpr float kfSlideReachSq = 1.0f;
    // Seconds per metre of the walk into place (1.871 m/s).
    static constexpr float kfMoveTimePerMetre = 0.53447354f;
    static constexpr float kfAutoMoveEndDist = 0.9f;
    static constexpr float kfDefaultFriction = 0.75f;
    static constexpr float kfNoSavedFriction = -1.0f;
    static constexpr uint32_t kCameraPriority = 12;
    static constexpr uint32_t kCameraSurface = 8;
    static constexpr uint32_t kCameraGround = 1;

    // Messages the module handles.
    static constexpr uint32_t kMsgStopInteract = 0x011F091B;
    static constexpr uint32_t kMsgAttachToObject = 0x53664E0B;
    static constexpr uint32_t kMsgEndInteraction = 0xDA3A8FA5;
    static constexpr uint32_t kMsgStartAutoMove = 0x5E0AD8B1;
    static constexpr uint32_t kMsgStartInteraction = 0x604F71F1;
    static constexpr uint32_t kMsgIsEnabled = 0x7E474EFF;
    static constexpr uint32_t kMsgRespawn = 0xD7CB4675;
    static constexpr uint32_t kMsgEndWhenActive = 0xA77178D3;
    static constexpr uint32_t kMsgHit = 0xCC7564CB;
    static constexpr uint32_t kMsgGo = 0xE9EAA4A0;
    // Messages to the object.
    static constexpr uint32_t kMsgDescribe = 0xA197DDC7;
    static constexpr uint32_t kMsgCanInteract = 0xC1E199C6;
    static constexpr uint32_t kMsgObjectStart = 0x52DB9DFF;
    static constexpr uint32_t kMsgFacesObject = 0xB5C32831;
    static constexpr uint32_t kMsgIntroStarted = 0x7F552F34;
    static constexpr uint32_t kMsgLoopStarted = 0x7C2C3659;
    static constexpr uint32_t kMsgIntroEnded = 0x2A86760D;
    static constexpr uint32_t kMsgOutroStarted = 0xB990371B;
    static constexpr uint32_t kMsgOutAnimEnd = 0xE73BCA7E;
    static constexpr uint32_t kMsgEndedWithoutOutro = 0xF4F79D9A;
    static constexpr uint32_t kMsgAskStop = 0x149B3E9A;
    static constexpr uint32_t kMsgAnimEventToObject = 0x639113BF;
    static constexpr uint32_t kEventForObject = 0x64FAD6C8;
    static constexpr uint32_t kMsgSlideEnded = 0x33F05D78;
    static constexpr uint32_t kMsgRopeAttachPoint = 0xA828EBC5;
    static constexpr uint32_t kMsgHitDuringInteraction = 0x19B71FEE;
    static constexpr uint32_t kMsgCameraLand = 0x9E95386C;
    // Animations found by name.
    static constexpr uint32_t kApproachAnimName = 0x55B422A6;
    static constexpr uint32_t kTurnAnimName = 0x815443FC;
    static constexpr uint32_t kLookAtAnimName = 0xDABD8F1E;

    VantorInteraction();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t GetModuleType() const override { return kModuleType; }
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;

    // The transition check: a press of the interaction input with an object
    // offering one near.
    bool CheckInteraction(float dt);
    void ForceInteraction(GameObjHandle object);
    // The nearest object whose interaction is available now; false (and the
    // remembered distance 0) when none.
    bool CheckAvailableInteraction(GameObjHandle* object);
    void PreInitInteraction(GameObjHandle object);
    // The hero's spot and facing for the interaction.
    void InitInteraction();
    void StartInteraction();
    void StartAutoMove();
    void StopInteract();
    void EndInteraction();
    void EnableFriction(bool on);
    void PlayInteractionInAnim(const BXMatrix3* orientation, const BXVector3* position, float blend);

    const InteractionParams& GetData() const { return mData; }
    float GetDistanceSq() const { return mfDistanceSq; }
    const BXVector3& GetTargetPos() const { return mTargetPos; }
    const BXVector3& GetTargetForward() const { return mTargetForward; }
    bool HasRootMotion() const { return mbRootMotion != 0; }
    bool IsApproachRunning() const { return mbApproach != 0; }
    bool IsSlideMode() const { return mbSlideMode != 0; }
    float GetMoveDuration() const { return mfMoveDuration; }
    uint32_t GetLoopsLeft() const { return muiLoopsLeft; }
    float GetSavedFriction() const { return mfSavedFriction; }

private:
    void EnterLookAt(uint32_t previous);
    void EnterMove(uint32_t previous);
    void UpdateMove(float dt);
    void EnterSlide(uint32_t previous);
    void UpdateSlide(float dt);
    void ExitSlide(uint32_t next);
    void EnterInteracting(uint32_t previous);
    void UpdateInteracting(float dt);
    void EnterWebInteracting(uint32_t previous);

    void RegisterInteractionCamera();
    void PlaceObjectSpot(const BXVector3& objectPos);
    void PlaceOnSurface(const BXVector3& objectPos);
    void DetectRootMotion();
    void AfterIntro();
    void AfterLoop();
    void PlayLoop();
    void PlayOutroOrEnd();
    void PlayOnHero(ResourceHandle anim, uint32_t flags, float blend);
    void AttachToObject(const void* data);
    void HoldAtTarget();
    float GetTurnAngle() const;
    float GetStartToTargetDistance() const;
    GameObjHandle GetRopeTarget() const;
    void SendToObject(uint32_t id, void* data);
    void PostToObject(uint32_t id, const void* data, uint32_t size);

    GameObjHandle mhCamera = kNoGameObjHandle;
    InteractionParams mData;
    BXVector3 mStartPos;
    BXVector3 mStartForward;
    BXVector3 mStartUp;
    BXVector3 mTargetPos;
    BXVector3 mTargetForward;
    float mfMoveDuration = 0.0f;
    float mfElapsed = 0.0f;
    float mfDistanceSq = 0.0f;
    float mfSavedFriction = kfNoSavedFriction;
    uint32_t muiLoopsLeft = 0;
    uint8_t mbSlideMode = 0;
    uint8_t mbRootMotion = 0;
    uint8_t mbApproach = 0;
    ResourceHandle mhApproachAnim = kNoResourceHandle;
    ResourceHandle mhTurnAnim = kNoResourceHandle;
    ResourceHandle mhLookAtAnim = kNoResourceHandle;
};
