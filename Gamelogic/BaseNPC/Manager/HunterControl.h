// Runs a level's hunter fights: sets up to ten hunters, registers their
// web-rush points with the web-rush manager, activates the hunters of the
// current fight phase wave by wave, relays level actions to the right
// hunter, keeps moving hunters apart, keeps the mask of beaten hunters in a
// persistent record and tells the level and the hero when a phase starts
// and ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseNPC/Manager/HunterControlData.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterInfo.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class BXVector3;
class PositionHelper;
struct ActionContext;

class HunterControl : public BaseLogic, public HunterControlData {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kMaxHunters = 10;
    static constexpr int32_t kNoPhase = -1;
    static constexpr int32_t kNotFound = -1;
    static constexpr uint32_t kGroupMask = 0xC0000;

    // Flag byte.
    static constexpr uint8_t kFlagFullScreenTap = 0x1;
    static constexpr uint8_t kFlagBusy = 0x2;
    static constexpr uint8_t kFlagFightRunning = 0x4;

    // The restart falls back on the last phase of this section.
    static constexpr uint32_t kFallbackSection = 1;

    // Messages taken.
    static constexpr uint32_t kMsgGetActiveCount = 0x17CE5815; // u32 out
    static constexpr uint32_t kMsgSetBusy = 0x2CD28710;        // u8
    static constexpr uint32_t kMsgGetBusy = 0x50F23C99;        // u8 out
    static constexpr uint32_t kMsgActivateHunter = 0x2E6378D5; // "ActivateHunter"
    static constexpr uint32_t kMsgGetTimer = 0x3F15AA89;       // f32 out
    static constexpr uint32_t kMsgSetTimer = 0x913EEAF5;       // f32
    static constexpr uint32_t kMsgGetBudget = 0xA7D8C264;      // f32 out
    static constexpr uint32_t kMsgSetBudget = 0x528E1B25;      // f32
    static constexpr uint32_t kMsgGetFocus = 0x620F5BFD;       // u32 out
    static constexpr uint32_t kMsgHunterInView = 0x6F18799C;
    static constexpr uint32_t kMsgHunterBeaten = 0x376B76F8;
    static constexpr uint32_t kMsgHunterDead = 0x6AB6D622;
    static constexpr uint32_t kMsgSeparate = 0xA5A7CBC5; // Separation_MsgData
    static constexpr uint32_t kMsgRestart = 0xD2D0808F;
    static constexpr uint32_t kMsgHunterSpotted = 0xF803A24E;
    // Messages sent.
    static constexpr uint32_t kMsgHeroCameraOverride = 0xB6E55EFC; // {u32 slot, handle}
    static constexpr uint32_t kMsgHeroCameraRestore = 0xEDF5CDB4;  // u8 slot
    static constexpr uint32_t kMsgHeroControls = 0x5C49FCF4;       // u8 on
    static constexpr uint32_t kMsgSignal = 0xD2ADBFA2;             // u8
    static constexpr uint32_t kMsgStagedEventEnd = 0x539F9DC6;     // u8 success

    // The hero's state bit the signal object follows.
    static constexpr uint32_t kHeroFlagSignal = 0x1000;

    // Sent (never posted) by a moving hunter: its proposed position and
    // velocity are changed in place.
    struct Separation_MsgData {
        GameObjHandle mhHunter;
        BXVector3* mpPosition;
        float mfRadius;
        BXVector3* mpVelocity;
    };

    // The hero's camera overrides of a fight: {slot, object name}.
    struct CameraOverride {
        uint32_t muiSlot;
        uint32_t muiObjectName;
    };
    static const CameraOverride skCameraOverrides[4];

    explicit HunterControl(const BaseArgs* args);
    ~HunterControl() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void InitializeHunter(uint32_t index);
    void ActivateHunter(uint32_t index, const PositionHelper* position);
    void DeactivateHunter(uint32_t index);
    bool IsPhaseBeaten() const;
    void ActivateHuntersFightPhase();
    int32_t FindIndexByWRScriptObj(GameObjHandle object) const;
    void Separate(const Separation_MsgData& request) const;

    uint32_t GetEntryCount() const { return muiEntryCount; }
    const HunterInfo& GetEntry(uint32_t index) const;
    uint32_t GetActiveCount() const;
    uint8_t GetControlFlags() const { return mucFlags; }
    int32_t GetPhase() const { return miPhase; }
    uint32_t GetPhaseHunterCount() const { return muiPhaseHunters; }
    uint32_t GetPhaseBeatenCount() const { return muiPhaseBeaten; }
    uint32_t GetBeatenMask() const { return muiBeatenMask; }
    uint32_t GetFocus() const { return muiFocus; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    void UpdateTapZones();
    void UpdateSignal();
    void TellSignal(uint8_t value);

    void HunterBeaten(GameObjHandle sender);
    void HunterDead(GameObjHandle sender);
    void Restart();
    void EndPhase();
    void StartFight();
    void MoveFocusFrom(uint32_t index);
    void WriteBeatenMask();
    void ReadBeatenMask();
    // The beaten mask's persistent record, null when there is none.
    uint32_t* BeatenMaskRecord() const;
    uint32_t RelayTo(uint32_t hunter, uint32_t id, const ActionContext* context);

    void FireList(size_t offset, GameObjHandle sender = kNoGameObjHandle) const;
    void FireSectionActions(size_t offset) const;
    void PostHero(uint32_t id, const void* data, uint32_t size) const;
    void SetPlayerContext(bool on) const;
    static void ResetTapZones();

    // Bit i: hunter i is beaten; kept in the persistent record.
    uint32_t muiBeatenMask = 0;
    uint8_t mucFlags = 0;
    int32_t miPhase = kNoPhase;
    uint32_t muiPhaseHunters = 0;
    uint32_t muiPhaseBeaten = 0;
    HunterInfo maEntries[kMaxHunters];
    uint32_t muiEntryCount = 0;
    GameObjHandle mhSignal = kNoGameObjHandle;
    uint8_t mucSignalSent = 1;
    float mfTimer = 0.0f;
    float mfBudget = 0.0f;
    uint32_t muiFocus = 0;
};

BaseObject* GLInstanciateHunterControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
