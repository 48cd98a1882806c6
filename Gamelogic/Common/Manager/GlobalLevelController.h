// Level controls: the object a level names as the place where the hero's
// respawns and deaths are handled. BaseLevelControl respawns in place;
// GlobalLevelController runs the streamed game: it declares every streamed
// section of the level table to the streaming manager, turns a death into a
// full respawn from the restart point, restarts the level on request and
// tells the interested objects when a section is ready.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"

struct BaseArgs;
struct RespawnInfo;

class BaseLevelControl : public BaseLogic {
public:
    static constexpr uint32_t kMsgRespawn = 0xD7CB4675; // RespawnInfo
    static constexpr uint32_t kMsgDeathTransition = 0x7EA38781;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310; // to group 0x2000
    static constexpr uint32_t kGroupLevelRespawn = 0x2000;
    static constexpr uint32_t kMsgCameraReset = 0xA7C97DFD;

    // Stand-in for what is not built yet: the transition screen, the post
    // effects and the graphics switch the engine's API does not offer yet.
    class HooksStandIn {
    public:
        virtual ~HooksStandIn() = default;
        virtual void Transition(float, float) {}
        virtual void ResetPostFX() {}
        virtual void EnableLightPrePassLighting(bool) {}
    };
    static void SetHooks(HooksStandIn* hooks) { spHooks = hooks; }

    BaseLevelControl(uint32_t stateCount, const BaseArgs* args);
    explicit BaseLevelControl(const BaseArgs* args) : BaseLevelControl(1, args) {}
    ~BaseLevelControl() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    virtual void Respawn(RespawnInfo* info);
    virtual void BeginLevel() {}

protected:
    GameObjHandle mhSelf = kNoGameObjHandle;
    static inline HooksStandIn* spHooks = nullptr;
};

class GlobalLevelController : public BaseLevelControl {
public:
    enum State_e : uint32_t { STATE_WAITING = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kMsgSectionReady = 0x653C50AF;        // StreamedSection
    static constexpr uint32_t kMsgCurrentLevelSection = 0x7B74773D; // StreamedSection
    static constexpr uint32_t kMsgPackageReady = 0x0376710C;        // u32 package
    static constexpr uint32_t kMsgLevelActivated = 0x3651623C;
    static constexpr uint32_t kMsgRestartLevel = 0x1CE913D2;
    static constexpr uint32_t kMsgRespawnPreparation = 0x2DE0D24C;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgCheckpointRespawn = 0xBE3B5523;
    static constexpr uint32_t kActionRestart = 0xDADA4E60;
    // Section-ready broadcasts.
    static constexpr uint32_t kMsgSectionReadyNotice = 0xD2D0808F;
    static constexpr uint32_t kGroupSectionReady = 0x40000;
    static constexpr uint32_t kMsgSectionReadyAfterRestart = 0xBFAA4D9F;
    static constexpr uint32_t kGroupSectionReadyAfterRestart = 0x80000;
    static constexpr uint32_t kGroupRespawnPreparation = 0x4000;
    static constexpr uint32_t kGroupPostRespawn = 0x8000;
    // Start gates: category, question, answer before the first object.
    static constexpr uint32_t kGateCutscene = 4;
    static constexpr uint32_t kMsgGateCutscene = 0xDACB1495;
    static constexpr uint32_t kGate51 = 51;
    static constexpr uint32_t kMsgGate51 = 0x23DA5050;
    static constexpr uint32_t kGateSuit = 52;
    static constexpr uint32_t kMsgGateSuit = 0x58E6BA89;
    // The game start in this section waits for the start timer.
    static constexpr uint32_t kTimedStartSection = 219;
    static constexpr float kTimedStartSeconds = 10.0f;
    static constexpr uint32_t kNoSection = 0xFFFFFFFF;
    static constexpr uint32_t kMsgLoadingScreenDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgLoadingScreenPost = 0xC9E54A0D;
    static constexpr uint32_t kLoadingScreenPostFrames = 4;
    static constexpr uint32_t kHudKindDefault = 0;
    static constexpr uint32_t kHudKindNoHero = 6;
    static constexpr float kTransitionIn = 0.5f;
    static constexpr float kTransitionOut = 1.0f;
    static constexpr uint32_t kNoHudFlag = 0xFFFFFFFF;
    static constexpr uint32_t kPackageFlagsLimit = 10;

    explicit GlobalLevelController(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Declares every streamed section of the level table; the number sent.
    uint32_t InitLevelStreaming();
    void HandleSectionReady();
    void UpdateWaiting(float step);
    void Restart();

    static void SetIsRestarting(bool restarting);
    static void GetDataToSave(GlobalLevelControllerSaveData* data) { data->muiLastSectionReady = smuiLastSectionReady; }
    static void SetLoadedData(const GlobalLevelControllerSaveData* data)
    {
        smuiLastSectionReady = data->muiLastSectionReady;
    }

    static inline bool smbRestarting = false;
    static inline uint32_t smuiLastSectionReady = kNoSection;
    // Start timer of the timed start section.
    static inline float gfHackPlusPlus = 0.0f;

private:
public:
    bool IsWaiting() const { return mbWaiting; }

private:
    bool mbWaiting = false;
    uint32_t muiHudFlag = kNoHudFlag;
    uint32_t muiSecondHudFlag = kNoHudFlag;
};

BaseObject* GLInstanciateBaseLevelControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
BaseObject* GLInstanciateGlobalLevelController(const BaseArgs* args, uint32_t* first, uint32_t* second);
