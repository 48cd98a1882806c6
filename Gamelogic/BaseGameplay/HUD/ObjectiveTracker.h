// Keeps the current main objective, sub-objective and a short task list,
// saves them at checkpoints and brings them back on respawn, announces new
// sub-objectives on the notification banner, and shows the objective
// reminder HUD when the player has stood idle for a while.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class ObjectiveTracker : public BaseLogic {
public:
    static constexpr uint32_t kNoHash = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxTasks = 5;

    struct ObjectiveRecord {
        uint32_t stringHash = kNoHash;
        uint32_t p1 = kNoHash;
        uint32_t p2 = kNoHash;
    };
    struct TaskList {
        ObjectiveRecord tasks[kMaxTasks];
        uint32_t count = 0;
    };

    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT,
    };

    // Arguments.
    static constexpr uint32_t kIntervalModeOffset = 12;
    static constexpr uint32_t kIntervalOffset = 16;
    static constexpr uint32_t kReminderActionsOffset = 20;
    static constexpr uint32_t kFirstReminderActionsOffset = 24;
    static constexpr uint32_t kReminderHUDOffset = 28;
    static constexpr unsigned int kGroupMask = 0x102000;

    static constexpr uint32_t kActionSetMain = 0x11A9C517u;   // {hash, p1, p2}
    static constexpr uint32_t kActionClearMain = 0xC5C79D2Fu; // {hash}
    static constexpr uint32_t kActionUpdate = 0x4BAA167Au;    // {sub, main, p1, p2, notify}
    static constexpr uint32_t kActionNewTask = 0x137830CBu;   // {hash, p1, p2}
    static constexpr uint32_t kActionTaskDone = 0x24C731DEu;  // {hash}
    static constexpr uint32_t kActionClearTasks = 0x6B3488C7u;
    static constexpr uint32_t kActionStart = 0xA6A14709u;
    static constexpr uint32_t kActionStop = 0x4FFBE6F7u;
    static constexpr uint32_t kActionShowReminder = 0xAF54BED3u;

    // The update action's record, posted back to the tracker a few frames later.
    static constexpr uint32_t kMsgObjectiveUpdate = 0x1764A074u;
    static constexpr uint32_t kUpdateDelayFrames = 5;
    static constexpr uint32_t kMsgClear = 0x12E533B6u;
    static constexpr uint32_t kMsgCheckpointReached = 0x5D3D2690u;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310u;
    // Out pointers to the records, answered synchronously.
    static constexpr uint32_t kMsgGetMain = 0x9FAB25D9u;     // ObjectiveRecord**
    static constexpr uint32_t kMsgGetSub = 0xD384CFA9u;      // ObjectiveRecord**
    static constexpr uint32_t kMsgGetTasks = 0x8DDFA7CEu;    // TaskList**
    static constexpr uint32_t kMsgGetDoneMask = 0x51120064u; // uint32_t**

    // The reminder HUD (a composite HUD).
    static constexpr uint32_t kMsgIsVisible = 0xC3F9A4B5u;
    static constexpr uint32_t kMsgHUDRelease = 0xDCB9CD61u;
    static constexpr uint32_t kMsgHUDShowOrHide = 0xBC7770C3u;
    static constexpr uint32_t kMsgHUDHold = 0x5029A2E1u;
    // To the hero: is he interacting (bool out)?
    static constexpr uint32_t kMsgHeroInteracting = 0x7E474EFFu;

    // The notification banner and its objective message.
    static constexpr uint32_t kBannerName = 0x112F91CFu;

    explicit ObjectiveTracker(const BaseArgs* args);
    ~ObjectiveTracker() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void ObjectiveUpdate(uint32_t subHash, uint32_t p1, uint32_t p2, uint32_t mainHash, bool notify);
    void ShowObjectiveReminderHUD();

    const ObjectiveRecord& GetMain() const { return mMain; }
    const ObjectiveRecord& GetSub() const { return mSub; }
    const TaskList& GetTasks() const { return mTasks; }
    uint32_t GetDoneMask() const { return muiDoneMask; }
    bool IsReminderShown() const { return mbReminderShown; }
    float GetReminderTimer() const { return mfReminderTimer; }
    float GetReminderInterval() const { return mfReminderInterval; }

private:
    void Reset();
    void Save();
    void Restore();
    void Respawn();
    void NewTask(uint32_t hash, uint32_t p1, uint32_t p2);
    void TaskDone(uint32_t hash);
    float Interval(bool modeTwoToo) const;
    bool PlayerActs() const;
    void HideReminder();
    bool ReminderVisible() const;
    void EnterActive(uint32_t other);
    void UpdateActive(float dt);

    ObjectiveRecord mMain;
    ObjectiveRecord mSub;
    TaskList mTasks;
    uint32_t muiDoneMask = 0;
    ObjectiveRecord mSavedMain;
    ObjectiveRecord mSavedSub;
    TaskList mSavedTasks;
    uint32_t muiSavedDoneMask = 0;
    float mfReminderTimer = 0.0f;
    float mfReminderInterval = 0.0f;
    bool mbReminderShown = false;
    bool mbFirstReminder = true;
    // A respawn arrived while the tracker was not running: entering the
    // state resets, then the saved copy is brought back.
    bool mbRespawnPending = false;
    GameObjHandle mhReminderHUD = kNoGameObjHandle;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateObjectiveTracker(const BaseArgs* args, uint32_t* first, uint32_t* second);
