// The quick-time dodge a scripted web-rush object hands the hero: a
// dodge-in animation at the object's frame while a warning slows time and
// asks the selector for a button-mash dodge; a press in time chains the
// success animation and actions, otherwise the failure ones; then the hero
// goes to the traversal module the challenge names, or the challenge just
// ends.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/WebRushModule.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class Vantor_WebRushDodgeChallenge : public WebRushModule<WebRushScripted> {
public:
    enum States_e : uint32_t {
        STATE_LINK = 0,
        STATE_DODGEWARNING = 1,
        STATE_SWAPMODULE = 2,
        STATE_COUNT = 3,
    };
    enum Slots_e : uint32_t {
        SLOT_MAIN = 0,
        SLOT_WARNING = 1,
        SLOT_COUNT = 2,
    };
    // The next-module codes; 7 and above count as none.
    enum NextModule_e : uint32_t {
        NEXTMODULE_NONE = 0,
        NEXTMODULE_WALLIDLE = 1,
        NEXTMODULE_PERCH = 2,
        NEXTMODULE_VERTICALPERCH = 3,
        NEXTMODULE_FALL = 4,
        NEXTMODULE_AERIALFALL = 5,
        NEXTMODULE_GROUNDMOVE = 6,
        NEXTMODULE_COUNT = 7,
    };
    // muFlags.
    static constexpr uint8_t kFlagFinishing = 0x1;
    static constexpr uint8_t kFlagEnded = 0x2;
    static constexpr uint8_t kFlagDodged = 0x4;

    static constexpr uint32_t kModuleType = 35;
    static constexpr uint32_t kRushCameraName = 0xE63392C4;

    // The challenge record.
    static constexpr uint32_t kArgStartActions = 0x0C;
    static constexpr uint32_t kArgMissedActions = 0x10;
    static constexpr uint32_t kArgEventActions = 0x14;
    static constexpr uint32_t kArgSuccessLeaveActions = 0x18;
    static constexpr uint32_t kArgLandDistance = 0x1C;
    static constexpr uint32_t kArgDodgeInBlend = 0x20;
    static constexpr uint32_t kArgPressedActions = 0x24;
    static constexpr uint32_t kArgFailLeaveActions = 0x28;
    static constexpr uint32_t kArgEndActions = 0x2C;
    static constexpr uint32_t kArgDodgeInCue = 0x30;
    static constexpr uint32_t kArgSuccessCue = 0x34;
    static constexpr uint32_t kArgFailCue = 0x38;
    static constexpr uint32_t kArgSuccessNext = 0x3C;
    static constexpr uint32_t kArgFailNext = 0x40;
    static constexpr uint32_t kArgWarningTime = 0x44;
    static constexpr uint32_t kArgTimeScale = 0x48;
    static constexpr uint32_t kArgMashFailedActions = 0x4C;
    static constexpr uint32_t kArgMashDoneActions = 0x50;
    // An event element's action list.
    static constexpr uint32_t kEventActionsList = 0x10;

    // To the listener, payload a pointer to the owner's handle.
    static constexpr uint32_t kListenerActivated = 0xA6DEF1A4;
    static constexpr uint32_t kListenerDeactivated = 0x35B35BA2;
    static constexpr uint32_t kListenerGhostRegistered = 0x4E6F957E;
    static constexpr uint32_t kListenerGhostUnloaded = 0xDF2A21BD;
    static constexpr uint32_t kEventActions = 0x934C96E7;
    // Posted to itself for flush phase 2.
    static constexpr uint32_t kMsgForceLink = 0x62C12A15;
    // From the selector's button-mash dodge.
    static constexpr uint32_t kMsgMashDone = 0xCD9BEB74;
    static constexpr uint32_t kMsgMashFailed = 0xA3E3C28F;

    static constexpr uint32_t kHeroCue = 0xB37092DC;
    static constexpr uint32_t kHeroPlayFlags = 0x18;
    static constexpr uint8_t kHeroTransition = 2;
    static constexpr uint8_t kChainTransition = 3;
    static constexpr float kfGravity = -30.0f;
    static constexpr float kfExitDrop = 1.3f;
    static constexpr float kfWarningBlendOut = 0.1f;
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;
    // The landing bone, on the hero model object.
    static constexpr uint32_t kLandBoneName = 0x0FEA0ACF;
    static constexpr uint32_t kHeroModelName = 0xEC133359;

    Vantor_WebRushDodgeChallenge();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext*) override { return 0; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* event) override;
    void DestroyAllWepRopes(LogicModuleDisabled_MsgData* data) override;

    void SetDodgeChallengInfo(const BaseArgs* args);
    float GetLandDistance() const;
    BXVector3 GetMovePos();
    void GetAnimPos(BXVector3& pos, BXMatrix3& ori);
    void ForceLink();
    void ChangeToNextModule(bool success);

    const BaseArgs* GetChallengeArgs() const { return mpChallengeArgs; }
    BaseObject* GetNextModule() const { return mpNextModule; }
    ResourceHandle GetCurrentCue() const { return mhCurrentCue; }
    ResourceHandle GetDodgeInCue() const { return mhDodgeInCue; }
    ResourceHandle GetSuccessCue() const { return mhSuccessCue; }
    ResourceHandle GetFailCue() const { return mhFailCue; }
    float GetWarningTime() const { return mfWarningTime; }
    uint8_t GetFlags() const { return muFlags; }
    const BXVector3& GetBoneVelocity() const { return mvBoneVelocity; }

private:
    void UpdateLink(float dt);
    void EnterDodgeWarning(uint32_t previous);
    void UpdateDodgeWarning(float dt);
    void ExitDodgeWarning(uint32_t next);
    void UpdateSwapModule(float dt);
    void PlayDodgeInAnim();
    void PauseAndMoveAnim();
    void InternalDeactivate();
    void StopWarningTimeScale();
    void NotifyListener(uint32_t id);
    void FireActions(uint32_t offset);
    void HandOverMoving(BaseObject* module);
    BXVector3 GetTrackedBonePos() const;

    BaseObject* mpNextModule = nullptr;
    const BaseArgs* mpChallengeArgs = nullptr;
    GameObjHandle mhCamera = kNoGameObjHandle;
    ResourceHandle mhCurrentCue = kNoResourceHandle;
    ResourceHandle mhDodgeInCue = kNoResourceHandle;
    ResourceHandle mhSuccessCue = kNoResourceHandle;
    ResourceHandle mhFailCue = kNoResourceHandle;
    PositionHelper mAnimPos;
    float mfWarningTime = 0.0f;
    BXVector3 mvLastBonePos;
    BXVector3 mvBoneVelocity;
    uint8_t muFlags = 0;
    // The warning's time-scale request is running; it is ended once, by the
    // warning's exit or by the switch-off.
    bool mbWarningScaled = false;
    // The landing bone's index on the hero model, looked up on first need.
    uint32_t muiLandBone = kNoBone;
};
