// Says whether the game is busy, paused or rendering and which input is
// allowed. Anyone raises a flag of a kind and keeps the key to lower it;
// the manager reacts only to a kind's first flag and its last one: it fires
// the designer's action lists, allows or forbids the HOME menu, pauses or
// resumes packages, physics, soft bodies, cutscenes and time, and switches
// the main render camera. It also keeps the coarse game state, the stack of
// prioritised input masks and the HUD-manager flags. Everything is reached
// through statics; the one logic object (from the main package) is needed
// only for the reactions that send messages.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/API/BaseObject.h"
#include "Gamelogic/Common/Util/FlagHelper.h"
#include "Gamelogic/Common/Util/PriorityHelper.h"

struct BaseArgs;

class GameStateManager : public BaseObject {
public:
    enum GameStateManagerState_e : uint32_t {
        GAMESTATE_0 = 0,
        GAMESTATE_1 = 1,
        GAMESTATE_2 = 2,
        GAMESTATE_COUNT = 3,
    };

    enum BusyFlag_e : uint32_t {
        BUSYFLAG_0 = 0,
        BUSYFLAG_LEVELSTREAMING = 1,
        BUSYFLAG_2 = 2,
        BUSYFLAG_MOVIE = 3,
        BUSYFLAG_4 = 4,
        BUSYFLAG_HUDCOMPONENT = 5,
        BUSYFLAG_6 = 6,
        BUSYFLAG_CREDITS = 7,
        BUSYFLAG_DEATH = 8,
        BUSYFLAG_SAVEGAME = 9,
        BUSYFLAG_RESPAWN = 10,
        BUSYFLAG_HUDCOMPONENT2 = 11,
        BUSYFLAG_12 = 12,
        BUSYFLAG_STARTUP = 13,
        BUSYFLAG_TRANSITION = 14,
        BUSYFLAG_NOHOMEMENU = 15,
        BUSYFLAG_PHOTO = 16,
        BUSYFLAG_COUNT = 17,
    };

    enum PauseFlag_e : uint32_t {
        PAUSEFLAG_LOADINGSCREEN = 0,
        PAUSEFLAG_MOVIE = 1,
        PAUSEFLAG_MENU = 2,
        PAUSEFLAG_MOVIE2 = 3,
        PAUSEFLAG_4 = 4,
        PAUSEFLAG_5 = 5,
        PAUSEFLAG_6 = 6,
        PAUSEFLAG_7 = 7,
        PAUSEFLAG_CONSOLE = 8,
        PAUSEFLAG_HUDCOMPONENT = 9,
        PAUSEFLAG_10 = 10,
        PAUSEFLAG_MINIGAME = 11,
        PAUSEFLAG_COUNT = 12,
    };

    // Message ids the manager answers.
    static constexpr uint32_t kMsgSetState = 0x8B62B581;         // {u32 state}
    static constexpr uint32_t kMsgGetState = 0x55B3E3F4;         // {u32 out}
    static constexpr uint32_t kMsgAddBusy = 0x56EFF6A8;          // {u32 key out}: a busy flag of kind 15
    static constexpr uint32_t kMsgRemoveBusy = 0x2CD907BD;       // {u32 key}
    static constexpr uint32_t kMsgBusyChanged = 0xF8AE5F5E;      // FlagChange_MsgData
    static constexpr uint32_t kMsgPauseChanged = 0x15CC3A1B;     // FlagChange_MsgData
    static constexpr uint32_t kMsgSetGameBusy = 0xB1960D81;      // {u8 on}
    static constexpr uint32_t kMsgSetPause = 0xCF5F60AF;         // {u8 on}
    static constexpr uint32_t kMsgSetDisableRender = 0x6B3E9D5A; // {u8 on}
    static constexpr uint32_t kMsgSetInputMask = 0x728F70C5;     // {u32 mask}
    // Messages the reactions send.
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgTimeScalePause = 0x20CE505D; // {u8 pause}
    static constexpr uint32_t kMsgPauseObject = 0xEE5C9360;    // {u8 pause}
    static constexpr uint32_t kMsgVOPaused = 0xF2692016;
    static constexpr uint32_t kMsgVOResumed = 0x5B6D37F4;
    // Objects found by name.
    static constexpr uint32_t kVOManagerName = 0x3FB9C2C5;
    static constexpr uint32_t kRenderCameraName = 0xDB19A4C0;
    // Plain objects of this category are told of pauses.
    static constexpr uint32_t kPausedObjectCategory = 29;
    // Packages whose paused mask follows the pause.
    static constexpr uint32_t kFirstPausedPackage = 1;
    static constexpr uint32_t kLastPausedPackage = 4000;
    static constexpr uint32_t kPackagePauseBit = 0x1;
    // The render-camera mask with rendering on.
    static constexpr uint32_t kRenderCamMaskOn = 15;
    static constexpr uint32_t kNoStatus = 0xFFFFFFFFu;

    struct FlagChange_MsgData {
        uint32_t muiBits;
        uint8_t mbOn;
    };

    // A flag set that tells the manager (once it exists) of a kind's first
    // raise and last lowering.
    class ManagedFlags : public FlagHelper {
    public:
        GameObjHandle mhManager = kNoGameObjHandle;

    protected:
        // True when a change of bits left the set with its first flag
        // raised or its last one lowered.
        bool IsFirstOrLast(bool on) const { return on ? GetCount() == 1 : GetCount() == 0; }
    };

    class BusyFlag : public ManagedFlags {
    protected:
        void FlagStateChange(unsigned int bits, bool on) override;
    };

    class PauseFlag : public ManagedFlags {
    protected:
        void FlagStateChange(unsigned int bits, bool on) override;
    };

    // Raised flags decide which HUD entries show; no reaction of its own.
    class HUDManagerFlag : public ManagedFlags {};

    class DisableRenderFlag : public ManagedFlags {
    protected:
        void FlagStateChange(unsigned int bits, bool on) override;
    };

    // The stack of input masks: the top one is applied to the engine.
    class InputMask : public PriorityHelper<unsigned int, 10> {
    public:
        // The new entry's key; 0, with nothing changed, when ten masks are
        // held.
        unsigned int AddMask(unsigned int mask, unsigned int priority);
        void RemoveMask(unsigned int key);
        // Applies the new top's mask (0 without one) unless the top stayed.
        void SetInputMask(unsigned int oldTopKey, unsigned int newTopKey);

        GameObjHandle mhManager = kNoGameObjHandle;
    };

    explicit GameStateManager(const BaseArgs* args);
    ~GameStateManager() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void SetGameBusy(bool busy);
    virtual void SetPause(bool pause);
    virtual void OnPauseFlagChanged(unsigned int bits, bool on);
    virtual void OnBusyFlagChanged(unsigned int bits, bool on);
    virtual void SetDisableRender(bool disable);

    uint32_t GetMusicStatus() const { return muiMusicStatus; }

    // Raise a flag of the kind: its key, 0 when 31 flags are raised.
    static unsigned int AddBusyFlag(BusyFlag_e kind);
    static unsigned int AddPauseFlag(PauseFlag_e kind);
    // Also tells the HUD manager the largest raised mask.
    static unsigned int AddHUDManagerFlag(uint32_t kind);
    // Lower the flag with the key; an unknown key does nothing.
    static void RemoveBusyFlag(unsigned int key);
    static void RemovePauseFlag(unsigned int key);
    static void RemoveHUDManagerFlag(unsigned int key);
    // Drops every HUD-manager flag without telling anyone.
    static void ResetHUDManagerFlag();
    static unsigned int GetBusyFlagCount(BusyFlag_e kind);
    static unsigned int GetPauseFlagCount(PauseFlag_e kind);
    // Raised pause flags of the eleven kinds other than this one.
    static unsigned int GetTotalPauseFlagCount(PauseFlag_e kind);
    static bool IsBusy();
    static bool IsPaused();
    static void SetGameState(GameStateManagerState_e state);

    static inline GameObjHandle smhGameStateManagerHandle = kNoGameObjHandle;
    // Defined after the class, which their types need complete.
    static BusyFlag smBusyFlag;
    static PauseFlag smPauseFlag;
    static HUDManagerFlag smHUDManagerFlag;
    static DisableRenderFlag smDisableRenderFlag;
    static InputMask smInputMask;
    static inline uint32_t smuiCurrentInputMask = 0;
    static inline GameObjHandle smuiLoadingScreenId = kNoGameObjHandle;
    static inline GameObjHandle smuiDisableRenderCamera = kNoGameObjHandle;
    static inline uint32_t smuiSoundStatusHandle = kNoStatus;

private:
    // Fires a kind's on list (at that offset of the construction
    // arguments) or its off list.
    void FireList(uint32_t onList, bool on) const;

    // The music status added while paused, kept until destruction.
    uint32_t muiMusicStatus = kNoStatus;
};

inline GameStateManager::BusyFlag GameStateManager::smBusyFlag;
inline GameStateManager::PauseFlag GameStateManager::smPauseFlag;
inline GameStateManager::HUDManagerFlag GameStateManager::smHUDManagerFlag;
inline GameStateManager::DisableRenderFlag GameStateManager::smDisableRenderFlag;
inline GameStateManager::InputMask GameStateManager::smInputMask;

BaseObject* GLInstanciateGameStateManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
