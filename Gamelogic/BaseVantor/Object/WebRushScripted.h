// A web-rush target of the level with a scripted landing: it answers the
// ghost managers', the selector's and the rush's questions, owns the hero
// module that plays the sequence chosen by the arrival direction, fires
// its action lists at the stages of the rush, and reports to one listener
// object (bosses, photo mode).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class Vantor_WebRushDodgeChallenge;
class Vantor_WebRushScripted;
struct BaseArgs;

// An object that plays an animation with the hero.
struct WebRushObjectAndAnim {
    GameObjHandle mhObject = kNoGameObjHandle;
    ResourceHandle mhAnim = kNoResourceHandle;
    uint32_t muiCue = kNoResourceHandle;
};

class WebRushScripted : public BaseLogic {
public:
    // Argument record: byte offsets from the record start.
    static constexpr uint32_t kArgOnStartActions = 0x0C;
    static constexpr uint32_t kArgOnEndActions = 0x10;
    static constexpr uint32_t kArgAnimPosHelper = 0x14;
    static constexpr uint32_t kArgUseAnimPosHelper = 0x18;
    static constexpr uint32_t kArgRandomAnims = 0x1C;
    static constexpr uint32_t kArgObjects = 0x20;
    static constexpr uint32_t kArgLandDistance = 0x24;
    static constexpr uint32_t kArgNextModule = 0x28;
    static constexpr uint32_t kArgBlendTime = 0x2C;
    static constexpr uint32_t kArgOnTargetedActions = 0x30;
    static constexpr uint32_t kArgDirSequences = 0x34;
    static constexpr uint32_t kArgUseDirHelper = 0x38;
    static constexpr uint32_t kArgDirHelper = 0x3C;
    static constexpr uint32_t kArgKeepWebRush = 0x40;
    static constexpr uint32_t kArgEventActions = 0x44;
    static constexpr uint32_t kArgCameraCue = 0x4C;
    static constexpr uint32_t kArgNotifyObjects = 0x50;
    static constexpr uint32_t kArgOnSequenceEndActions = 0x54;
    static constexpr uint32_t kArgNoMovePos = 0x58;
    static constexpr uint32_t kArgFaceAway = 0x5C;
    static constexpr uint32_t kArgOnRushEndedActions = 0x60;
    static constexpr uint32_t kArgUseCamera = 0x64;
    static constexpr uint32_t kArgUseHeroFrame = 0x68;
    static constexpr uint32_t kArgLinkEachFrame = 0x6C;
    static constexpr uint32_t kArgLinkOffset = 0x70;
    static constexpr uint32_t kArgAnswerPosition = 0x7C;
    // An Objects element: {header, u32 object name, u32 anim, u32 cue}.
    static constexpr uint32_t kObjectName = 0x0C;
    static constexpr uint32_t kObjectAnim = 0x10;
    static constexpr uint32_t kObjectCue = 0x14;
    static constexpr uint32_t kMaxObjectAnims = 5;
    static constexpr uint32_t kNoObjectName = 0xFFFFFFFFu;
    // A name of -1 stands for the hero's parent object.
    static constexpr GameObjHandle kHeroParentObject = 0;

    static constexpr uint32_t kActionDone = 0x26B80D1F;
    static constexpr uint32_t kActionUseDodge = 0xF0466CC9;
    static constexpr uint32_t kActionNoDodge = 0xC2FE9347;

    static constexpr uint32_t kMsgAddObjectAnims = 0x04736639;
    static constexpr uint32_t kMsgRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgDone = 0x26B80D1F;
    static constexpr uint32_t kMsgGetPosition = 0x286B8520;
    static constexpr uint32_t kMsgCreateModules = 0x45B32027;
    static constexpr uint32_t kMsgChosen = 0x53944E75;
    static constexpr uint32_t kMsgNoLongerTarget = 0x548FCDD3;
    static constexpr uint32_t kMsgGhostPosition = 0x67615D7E;
    static constexpr uint32_t kMsgStartDirect = 0x79D783DC;
    static constexpr uint32_t kMsgIsScripted = 0x8842DF5F;
    static constexpr uint32_t kMsgWebRushLand = 0x89532224;
    static constexpr uint32_t kMsgIsDone = 0xE1DA9D1F;
    static constexpr uint32_t kMsgGetMovePos = 0xF3F18C8B;
    static constexpr uint32_t kMsgRefresh = 18;
    // To the hero: f32, the wanted land distance.
    static constexpr uint32_t kMsgWantedLandDistance = 0xB9A03DD1;
    static constexpr float kfWantedLandDistance = 5.0f;
    static constexpr uint8_t kScriptedLandType = 8;
    static constexpr uint32_t kScriptedGroupBit = 0x2000;
    static constexpr uint32_t kDodgeChallengeBlock = 0x7827E9EF;

    // The payload of kMsgAddObjectAnims.
    struct AddObjectAnims_MsgData {
        uint32_t muiUnused;
        uint32_t muiCount;
        const WebRushObjectAndAnim* mpRecords;
    };

    explicit WebRushScripted(const BaseArgs* args);
    ~WebRushScripted() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Creates the hero module on first need.
    void InitVantorModule();
    // The hero is nearer than LandDistance.
    bool IsNeedToStartDirect() const;

    static void SetListener(GameObjHandle listener, uint32_t flags);
    static GameObjHandle GetListener() { return smhListener; }
    static uint32_t GetListenerFlags() { return smuiListenerFlags; }

    // Argument fields, 0 (false) when the record ends before them.
    bool ReadFlag(uint32_t offset) const;
    uint32_t ReadWord(uint32_t offset) const;
    float ReadFloat(uint32_t offset) const;
    // Fires the action list at offset of the record.
    void FireActions(uint32_t offset);
    void FireActions(const BaseArgs& record, uint32_t offset);

    GameObjHandle GetSelf() const { return mhSelf; }
    bool IsDone() const { return mbDone; }
    bool IsUsingDodge() const { return mbUseDodge; }
    Vantor_WebRushScripted* GetScriptedModule() const { return mpScriptedModule; }
    Vantor_WebRushDodgeChallenge* GetDodgeModule() const { return mpDodgeModule; }
    uint32_t GetObjectAnimCount() const { return muiObjectAnimCount; }
    const WebRushObjectAndAnim& GetObjectAnim(uint32_t i) const { return maObjectAnims[i]; }

private:
    void AddObjectAnim(const WebRushObjectAndAnim& entry);
    void OnChosen(void* ghost);
    void FaceAwayFromHero();
    // The dodge-challenge module is the one the hero runs.
    bool IsDodgeHandedOver() const;

    static inline GameObjHandle smhListener = kNoGameObjHandle;
    static inline uint32_t smuiListenerFlags = 0;

    GameObjHandle mhSelf = kNoGameObjHandle;
    bool mbDone = false;
    bool mbUseDodge = false;
    Vantor_WebRushScripted* mpScriptedModule = nullptr;
    // Created with the scripted module when the object has a dodge-challenge
    // block; handed to the hero instead while mbUseDodge is set.
    Vantor_WebRushDodgeChallenge* mpDodgeModule = nullptr;
    const BaseArgs* mpDodgeArgs = nullptr;
    WebRushObjectAndAnim maObjectAnims[kMaxObjectAnims];
    uint32_t muiObjectAnimCount = 0;
};

BaseObject* GLInstanciateWebRushScripted(const BaseArgs* args, uint32_t* first, uint32_t* second);
