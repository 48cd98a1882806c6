// Makes its owner something the hero can use (a lever, a panel, a civilian
// to pick up): it decides from the hero's place, state and facing whether
// he may interact, shows the button prompt and the halo while he may,
// describes the interaction to the hero's interaction module, plays the
// object's own reaction and return cues, fires the object's action lists at
// each step and can be reset to be used again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct AnimCueEnd_MsgData;
struct BaseArgs;
struct InteractionParams;

class InteractiveObjectModule : public BaseModule {
public:
    enum State_e : uint32_t {
        STATE_CANNOT_INTERACT = 0,
        STATE_CAN_INTERACT = 1,
        STATE_INTERACTING = 2,
        STATE_DONE = 3,
        STATE_CONFIRMATION = 4,
        STATE_RESETTING = 5,
        STATE_CANCELING = 6,
        STATE_COUNT = 7,
    };
    static constexpr uint32_t kStateSlot = 0;
    // The interaction type before the block names one.
    static constexpr uint8_t kTypeUnset = 8;
    static constexpr uint8_t kTypeObjectOnly = 4;
    static constexpr uint8_t kTypeAnimDriven = 1;
    static constexpr uint8_t kTypeReturnAtOnce = 7;
    // The group id the hero's interaction module looks for.
    static constexpr uint32_t kGroupInteractive = 18;
    static constexpr uint32_t kOwnerLayer = 0x5E26D394;
    // The interaction block's name hash that selects the web sensor.
    static constexpr uint32_t kWebSensorBlock = 0x0492F9BB;
    // The tree a 3D owner is given.
    static constexpr uint32_t kOwnerTree = 0xAC0AE35E;
    static constexpr uint32_t kSharedBlock = 0x5F3DD9F0;
    static constexpr uint32_t kInputInteract = 57;

    // Construction arguments: byte offsets from the start of the record.
    static constexpr size_t kArgInteractionBlock = 12;
    static constexpr size_t kArgZone = 16;
    static constexpr size_t kArgLoopCount = 20;
    static constexpr size_t kArgLoopDuration = 24;
    static constexpr size_t kArgHeroEventAList = 28;
    static constexpr size_t kArgHeroEventBList = 32;
    static constexpr size_t kArgStartList = 36;
    static constexpr size_t kArgDoneList = 40;
    static constexpr size_t kArgHaloObject = 44;
    static constexpr size_t kArgActiveList = 48;
    static constexpr size_t kArgDeactivateList = 52;
    static constexpr size_t kArgCue1EndList = 56;
    static constexpr size_t kArgResetEndList = 60;
    static constexpr size_t kArgCancelEndList = 64;
    static constexpr size_t kArgStartEnabled = 68;
    static constexpr size_t kArgNeedsConfirmation = 72;
    static constexpr size_t kArgMiniGame = 76;
    static constexpr size_t kArgPromptObject = 80;
    static constexpr size_t kArgWebRushPuzzle = 84;
    static constexpr size_t kArgPromptText = 88;
    // The interaction block (resource type 21, block 0).
    static constexpr size_t kBlockInCue = 12;
    static constexpr size_t kBlockLoopCue = 16;
    static constexpr size_t kBlockOutCue = 20;
    static constexpr size_t kBlockRadius = 24;
    static constexpr size_t kBlockHeroState = 28;
    static constexpr size_t kBlockLookObject = 32;
    static constexpr size_t kBlockObjectCue1 = 36;
    static constexpr size_t kBlockObjectCue2 = 40;
    static constexpr size_t kBlockHasExtra = 44;
    static constexpr size_t kBlockRopePoint0 = 48;
    static constexpr size_t kBlockRopePoint1 = 52;
    static constexpr size_t kBlockPromptText = 56;
    // The facing distance: the fourth word of the in cue's own block.
    static constexpr size_t kCueFacingDistance = 12;

    // Messages it handles.
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgStartInteraction = 0x52DB9DFF;
    static constexpr uint32_t kMsgCanInteract = 0xC1E199C6;
    static constexpr uint32_t kMsgWebRushLand = 0x89532224;
    static constexpr uint32_t kMsgCancel = 0x19B71FEE;
    static constexpr uint32_t kMsgOutAnimEnd = 0xE73BCA7E;
    static constexpr uint32_t kMsgEndedWithoutOutro = 0xF4F79D9A;
    static constexpr uint32_t kMsgMiniGameWon = 0xE9EAA4A0;
    static constexpr uint32_t kMsgMiniGameLeft = 0xA77178D3;
    static constexpr uint32_t kMsgLoopStarted = 0x7C2C3659;
    static constexpr uint32_t kMsgIntroEnded = 0x2A86760D;
    static constexpr uint32_t kMsgOutroStarted = 0xB990371B;
    static constexpr uint32_t kMsgDescribe = 0xA197DDC7;
    static constexpr uint32_t kMsgRopeAttachPoint = 0xA828EBC5;
    static constexpr uint32_t kMsgWebRushAvailable = 0xA9B82541;
    static constexpr uint32_t kMsgHalo = 0x1F547904;
    static constexpr uint32_t kMsgInteractWithRef = 0x12C59A42;
    static constexpr uint32_t kMsgAnimEventToObject = 0x639113BF;
    static constexpr uint32_t kMsgRestoreCursor = 0xB7B423B9;
    static constexpr uint32_t kMsgSaveCursor = 0xD9506C46;
    // The web-rush ghost manager asks where the hero lands (WebRushLanding).
    static constexpr uint32_t kMsgGetGhostData = 0x67615D7E;
    static constexpr uint32_t kMsgAskStop = 0x149B3E9A;
    static constexpr uint32_t kMsgIgnored = 0x5A923663;
    // To the mini game, and to the hero.
    static constexpr uint32_t kMsgBeginMiniGame = 0xC6A9EF87;
    static constexpr uint32_t kMsgHeroStopInteract = 0x011F091B;
    static constexpr uint32_t kMsgHeroInteractionOn = 0x7E474EFF;
    static constexpr uint32_t kMsgHeroSmoothPaused = 0x13B488BA;
    // The prompt's text and the object told it shows.
    static constexpr uint32_t kPromptText = 0x5E61EA05;
    static constexpr uint32_t kPromptShowObject = 0xD67EA982;
    static constexpr uint32_t kMsgPromptShown = 0x4FA5942E;
    static constexpr uint32_t kMsgPromptHidden = 0x5C5096DF;
    static constexpr uint32_t kPromptPriority = 6;
    static constexpr uint32_t kPromptDisplayKind = 1;
    // Actions.
    static constexpr uint32_t kActionEnable = 0x62E05B2F;
    static constexpr uint32_t kActionDisable = 0x8EA428B0;
    static constexpr uint32_t kActionAbort = 0xDA8DF6C3;
    static constexpr uint32_t kActionReset = 0x341557D3;
    // The animation event of the hero's interaction that throws the owner.
    static constexpr uint32_t kThrowRef = 0x64FAD6C8;
    // A save word that restores the done state.
    static constexpr uint32_t kSavedDone = 0xFFFFFFFFu;
    // Sent to the puzzle effect to end it.
    static constexpr uint32_t kMsgPuzzleFXEnd = 0x7058A819;
    // Interaction types whose hero stands on the far side for a web rush.
    static constexpr uint8_t kTypeFacingAway = 0;
    static constexpr uint8_t kTypeFarSide = 3;

    // The answer to kMsgGetGhostData: the landing point first, the
    // orientation third; the web-rush ghost manager's record has this layout.
    struct WebRushLanding {
        PositionHelper mPoint;
        PositionHelper mUnused;
        BXMatrix3 mOri;
    };
    // The puzzle effect's template (set by the hero's web-rush selector).
    static inline GameObjHandle smhWebRushPuzzleFXSource = kNoGameObjHandle;

    InteractiveObjectModule();

    using BaseModule::Init;
    // Takes the construction arguments and the caller's enabled flag (none:
    // the arguments' own); a null record kills the owner.
    virtual void Init(const BaseArgs* args, bool* enabled);
    // Back to waiting for the hero, enabled, prompt object and halo on.
    void Reset(bool resetHierarchy);
    // From waiting or offering: the mini game, else the interaction.
    void TryForceStartInteraction();
    void ActivateHalo();
    void DeactivateHalo();
    bool AreEnemiesNear() const;
    bool IsInsideInteractionZone();
    bool ActorCanInteract() const;
    void FillInteractionParams(InteractionParams& params) const;
    void InteractWithRef(uint32_t ref);
    void StartInteraction(bool keep);
    // Where the hero lands to use the object after a web rush, and facing
    // which way: on the prompt object (else the owner), in front of it by
    // the facing distance.
    void GetInteractionPosAndOriForWebRush(PositionHelper& point, BXMatrix3& ori) const;
    // The same for a web-rush puzzle: on the owner, offset along its front.
    void GetInteractionPosAndOriForWebRushPuzzle(PositionHelper& point, BXMatrix3& ori) const;
    // Shows the puzzle effect (spawned from the selector's template) or ends it.
    void ActivateWRPuzzleFX(bool on);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetState() const { return GetNextState(kStateSlot); }
    const BaseArgs* GetArgs() const { return mpArgs; }
    // The interaction block; null without one.
    const BaseArgs* GetBlock() const { return mpBlock; }
    GameObjHandle GetPuzzleFX() const { return mhPuzzleFX; }
    bool IsEnabled() const { return mbEnabled != 0; }
    bool IsHaloOn() const { return mbHaloOn; }
    uint8_t GetInteractionType() const { return mucType; }
    float GetRadiusSq() const { return mfRadiusSq; }
    float GetFacingDistance() const { return mfFacingDistance; }

private:
    void UpdateCannotInteract(float dt);
    void EnterCanInteract(uint32_t previous);
    void UpdateCanInteract(float dt);
    void ExitCanInteract(uint32_t next);
    void EnterDone(uint32_t previous);
    void EnterResetting(uint32_t previous);
    void EnterCanceling(uint32_t previous);

    void ReadBlock();
    bool HandleAnimEnd(const AnimCueEnd_MsgData& end);
    void HandleStartMessage(const void* data);
    void BeginMiniGame();
    bool HasMiniGame() const;
    void PlayCue(ResourceHandle cue, uint32_t flags, uint8_t transition);
    void SetPromptObject(bool on);
    // Deactivates the halo and fires the deactivate list when the owner is on.
    void GoQuiet();
    void Fire(size_t list);
    uint32_t Arg(size_t offset, uint32_t fallback) const;
    uint32_t Block(size_t offset, uint32_t fallback) const;
    bool IsOwnerActive() const;
    bool IsOwner3d() const;
    bool IsWebRushPuzzle() const;
    uint32_t AskHero(uint32_t id) const;
    // The puzzle effect follows the selector while the module is enabled.
    void UpdatePuzzleFX();
    void AnswerGhostData(void* data) const;

    GameObjHandle mhHero = kNoGameObjHandle;
    GameObjHandle mhZone = kNoGameObjHandle;
    float mfRadiusSq = 0.0f;
    float mfFacingDistance = 0.0f;
    BXVector3 mInteractionPos;
    uint32_t muiHeroState = 0;
    GameObjHandle mhHalo = kNoGameObjHandle;
    GameObjHandle mhPrompt = kNoGameObjHandle;
    ResourceHandle mhCue1 = kNoResourceHandle;
    ResourceHandle mhCue2 = kNoResourceHandle;
    AnimTreeHelper mAnimTree;
    uint8_t mucType = kTypeUnset;
    uint8_t mbEnabled = 1;
    bool mbHaloOn = false;
    uint32_t muiPromptText = 0xFFFFFFFFu;
    uint32_t muiRopePoint0 = 0;
    uint32_t muiRopePoint1 = 0;
    GameObjHandle mhPuzzleFX = kNoGameObjHandle;
    const BaseArgs* mpArgs = nullptr;
    const BaseArgs* mpBlock = nullptr;
    const BaseArgs* mpSharedBlock = nullptr;
};
