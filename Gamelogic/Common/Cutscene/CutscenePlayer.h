// Plays one cutscene resource placed in level data. It loads the cutscene's
// data, prepares and plays it on the engine's cutscene service and, around
// the playback, does what a cinematic needs of the game: transition screens,
// busy and HUD flags, an input mask, no slow motion, the cutscene camera and
// music, hidden unrelated objects, a hero standing by, skipping by holding a
// button, one timed button prompt, each animated object's start and stop,
// and the designer's action lists at load, start, end, skip and once every
// object has stopped.
//
// States: NotLoaded -> (load or play) BeforeLoading -> Loading -> Ready
// -> (play, opening transition) Playing -> (end) BeforeLoading ...
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Animation/CutsceneParams.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayerData.h"
#include "Gamelogic/Common/Cutscene/CutsceneTransitionData.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct AnimEvent_MsgData;
struct CameraAnimUpdate_MsgData;

class CutscenePlayer : public BaseLogic, public CutscenePlayerData {
public:
    using ActionList = GLArgBlockArray<GLActionArgs>;

    enum State_e : uint32_t {
        STATE_NOTLOADED = 0,
        STATE_BEFORELOADING = 1,
        STATE_LOADING = 2,
        STATE_READY = 3,
        STATE_PLAYING = 4,
        STATE_COUNT = 5,
    };

    // Actions handled.
    // The priority of the cutscene's transitions on the transition screen.
    static constexpr uint32_t kTransitionPriority = 5;
    static constexpr uint32_t kActionKill = 0x20E5CC82;
    static constexpr uint32_t kActionStop = 0x34A786A0;
    static constexpr uint32_t kActionLoad = 0x503E3AC6;
    static constexpr uint32_t kActionPlay = 0x79906CE5;
    // Messages handled.
    static constexpr uint32_t kMsgPlay = 0x9D9A1F70;
    static constexpr uint32_t kMsgLoad = 0x943BD5CB;
    static constexpr uint32_t kMsgKill = 0x82EE764E;
    static constexpr uint32_t kMsgStop = 0x4C5B6EE6;
    static constexpr uint32_t kMsgTransitionCovered = 0xB334132F;
    static constexpr uint32_t kMsgGetGate = 0xDACB1495;     // u8 out
    static constexpr uint32_t kMsgGetTime = 0x53117504;     // f32 out
    static constexpr uint32_t kMsgGetDuration = 0x5BC30156; // f32 out
    static constexpr uint32_t kMsgCutsceneEnd = 22;
    static constexpr uint32_t kMsgObjectStart = 116;
    static constexpr uint32_t kMsgObjectStop = 117;
    static constexpr uint32_t kMsgResourcesReady = 130;
    static constexpr uint32_t kMsgResourceReleased = 148;
    static constexpr uint32_t kMsgRedirected = 0xBB9510F7;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    // Answers to the object start and stop messages.
    static constexpr uint32_t kObjectStartAnswer = 2;
    static constexpr uint32_t kObjectStopAnswer = 0;
    // Messages sent.
    static constexpr uint32_t kMsgCameraFollow = 0x2945086D;      // CameraFollow_MsgData, to the cutscene camera
    static constexpr uint32_t kMsgSetRedirectTarget = 0xBC29ED09; // handle, to the camera object
    static constexpr uint32_t kMsgDialogReset = 0xA7C97DFD;
    static constexpr uint32_t kMsgHide = 0x4CBDF288;
    static constexpr uint32_t kMsgShow = 0x2E5C66D6;
    static constexpr uint32_t kMsgTimeScaleCancelAll = 0xBBCC852B;
    static constexpr uint32_t kMsgHeroCutsceneArg = 0x1FE209CA; // u32
    static constexpr uint32_t kMsgHeroCutsceneStart = 0x05C1F604;
    static constexpr uint32_t kMsgHeroCutsceneStartAfter = 0x6F36654C;
    static constexpr uint32_t kMsgHeroCutsceneEnd = 0x8DC39EF4;
    static constexpr uint32_t kMsgObjectDone = 0x9C988044;  // ObjectDone_MsgData
    static constexpr uint32_t kMsgReplacement = 0x26CEF68B; // handle out
    static constexpr uint32_t kMsgPromptFailed = 0xB77CB4E3;
    static constexpr uint32_t kMsgPromptEnd = 0x0B9219A2;
    static constexpr uint32_t kMsgShowHUD = 0x28D7AC36;
    // Animation events of the cutscene's objects.
    static constexpr uint32_t kEventSkipTransition = 0x4DB6A671;
    static constexpr uint32_t kEventFov = 0x53680E54;
    static constexpr uint32_t kEventPromptFail = 0x6289FC09;
    static constexpr uint32_t kEventClipping = 0x8C318254;
    static constexpr uint32_t kEventFog = 0xBC732641;
    static constexpr uint32_t kEventPrompt = 0xD2C27FF7;

    // Play flags.
    static constexpr uint32_t kPlayPrepared = 0x1;
    static constexpr uint32_t kPlayResourcesReady = 0x2;
    static constexpr uint32_t kPlayRequested = 0x4;
    static constexpr uint32_t kPlayTransitionShown = 0x8;
    static constexpr uint32_t kPlayTransitionFinished = 0x10;
    static constexpr uint32_t kPlaySkipped = 0x20;
    static constexpr uint32_t kPlayStopped = 0x40;
    static constexpr uint32_t kPlayPlaying = 0x80;
    // Option flags (from the arguments).
    static constexpr uint32_t kOptionBlocking = 0x1;
    static constexpr uint32_t kOptionSkippable = 0x2;
    static constexpr uint32_t kOptionReplay = 0x4;
    static constexpr uint32_t kOptionMusic = 0x8;
    static constexpr uint32_t kOptionPlay = 0x10;
    static constexpr uint32_t kOptionHideOthers = 0x20;
    static constexpr uint32_t kOptionHideOthers2 = 0x40;
    static constexpr uint32_t kOptionControllableCamera = 0x80;
    // Skip flags.
    static constexpr uint32_t kSkipDataLoaded = 0x1;
    static constexpr uint32_t kSkipRequested = 0x2;
    static constexpr uint32_t kSkipReleasedOnce = 0x4;
    static constexpr uint32_t kSkipTransitionShown = 0x8;
    static constexpr uint32_t kSkipResourceReady = 0x10;

    // The in-cutscene prompt: its logic inputs, and the index of no prompt.
    static constexpr uint32_t kPromptInputCount = 4;
    static constexpr uint32_t kNoPrompt = kPromptInputCount;
    static constexpr uint32_t smuiInputMap[kPromptInputCount] = {44, 45, 46, 47};

    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

    struct CameraFollow_MsgData {
        GameObjHandle mhCameraObject;
        float mfBlendTime;
    };

    struct ObjectDone_MsgData {
        static constexpr uint32_t kNormal = 0;
        static constexpr uint32_t kSkipped = 1;
        static constexpr uint32_t kStopped = 2;

        GameObjHandle mhPlayer;
        ResourceHandle mhResource;
        CutsceneHandle mhCutscene;
        uint32_t muiHow;
    };

    // One object of the cutscene: its handle, its setting (null: the
    // defaults), saved activation and the geometry whose data it needs.
    struct ObjRecord {
        GameObjHandle mhObject = kNoGameObjHandle;
        const BaseArgs* mpSetting = nullptr;
        uint32_t muiSavedActivation = 0;
        ResourceHandle mhGeometry = kNoResourceHandle;
        const ActionList* mpStartActions = nullptr;
        const ActionList* mpStopActions = nullptr;
    };

    explicit CutscenePlayer(const BaseArgs* args);
    ~CutscenePlayer() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The default cutscene cameras, set by the cutscene cameras.
    static void SetCameraCutscene(GameObjHandle camera) { smhCameraCutscene = camera; }
    static void SetControllableCameraCutscene(GameObjHandle camera) { smhControllableCameraCutscene = camera; }

    static inline GameObjHandle smhCameraCutscene = kNoGameObjHandle;
    static inline GameObjHandle smhControllableCameraCutscene = kNoGameObjHandle;
    // The global parameter block (null until a player finds it) and the
    // skip-prompt window found by its name hash.
    static inline const BaseArgs* smpCutsceneGlobalParams = nullptr;
    static inline HUDWndHandle smhHUD = HUD::kNoWindow;

    // What tests read back.
    uint32_t GetPlayFlags() const { return muiPlayFlags; }
    uint32_t GetOptionFlags() const { return muiOptionFlags; }
    uint32_t GetSkipFlags() const { return muiSkipFlags; }
    CutsceneHandle GetCutscene() const { return mhCutscene; }
    CutsceneHandle GetReplayCutscene() const { return mhReplayCutscene; }
    uint32_t GetObjectsPlaying() const { return muiObjectsPlaying; }
    uint32_t GetPromptIndex() const { return muiPromptIndex; }
    float GetSkipHoldTime() const { return mfSkipHoldTime; }

private:
    void EnterNotLoaded(uint32_t previous);
    void EnterBeforeLoading(uint32_t previous);
    void UpdateBeforeLoading(float dt);
    void ExitBeforeLoading(uint32_t next);
    void EnterLoading(uint32_t previous);
    void UpdateLoading(float dt);
    void ExitLoading(uint32_t next);
    void EnterReady(uint32_t previous);
    void UpdateReady(float dt);
    void EnterPlaying(uint32_t previous);
    void UpdatePlaying(float dt);
    void ExitPlaying(uint32_t next);

    void RequestLoad();
    void RequestPlay();
    void LoadData();
    void FindCameras();
    void FindPromptIcons();
    void BuildObjRecords();
    CutsceneHandle PrepareInstance() const;
    bool AreGeometriesLoaded() const;
    void ReleaseGeometries();
    void StartCameraHandOver();
    void StartBlocking();
    void StartHero();
    void UpdatePrompt(float dt);
    void CheckUserSkip(float dt);
    void SkipCutscene(float dt);
    void CutsceneEnd();
    void StopCutscene();
    void KillCutscene();
    void StopInstance(CutsceneHandle handle) const;
    void ReleaseFlags();
    void ShowTransition(const CutsceneTransitionData& transition);
    // The skip-prompt window shown with the text of that string id.
    void ShowSkipPrompt(uint32_t text) const;
    void HideSkipPrompt() const;
    uint32_t HandleCutsceneObjStart(CutSceneObjectStart_MsgData& start);
    uint32_t HandleCutsceneObjStop(CutSceneObjectStop_MsgData& stop);
    uint32_t HandleRedirected(void* data);
    void HandleAnimEvent(const AnimEvent_MsgData& event);
    void HandleCameraAnimUpdate(const CameraAnimUpdate_MsgData& update) const;
    void StartPrompt(const BaseArgs* record);
    void EndPrompt(bool success);

    ObjRecord* FindRecord(GameObjHandle object);
    bool IsHero(GameObjHandle object) const;
    bool IsHeroInCutscene() const;
    bool IsFrontEnd() const;
    bool IsBlocking() const { return (muiOptionFlags & kOptionBlocking) != 0; }
    template <class T>
    T Arg(size_t offset, T fallback) const;
    const ActionList* ListAt(const BaseArgs* record, size_t offset) const;
    void Fire(const BaseArgs* record, const ActionList* list) const;
    void FireArgList(size_t offset) const;
    static void SetIconShown(GameObjHandle icon, bool shown);
    float GlobalParam(size_t offset, float fallback) const;
    uint32_t GlobalWord(size_t offset, uint32_t fallback) const;

    GameObjHandle mhSelf;
    ResourceHandle mhResource = kNoResourceHandle;
    std::vector<ObjRecord> mObjRecords;
    uint32_t muiPlayFlags = 0;
    uint32_t muiOptionFlags = 0;
    uint32_t muiSkipFlags = kSkipResourceReady;
    CutsceneHandle mhCutscene = kNoCutsceneHandle;
    CutsceneHandle mhReplayCutscene = kNoCutsceneHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mhCameraObject = kNoGameObjHandle;
    float mfCameraBlendTime = 0.0f;
    CutsceneTransitionData mOpening;
    CutsceneTransitionData mClosing;
    uint32_t muiBusyKey = kNoKey;
    uint32_t muiHUDKey = kNoKey;
    uint32_t muiInputMaskKey = kNoKey;
    float mfPlayTime = 0.0f;
    float mfSkipHoldTime = 0.0f;
    float mfSkipTimer = 0.0f;
    uint32_t muiObjectsPlaying = 0;
    uint32_t muiSavedPausableMask = 0;
    float mfPromptTimer = -1.0f;
    uint32_t muiPromptIndex = kNoPrompt;
    GameObjHandle mhPromptObject = kNoGameObjHandle;
    GameObjHandle mahPromptIcons[2] = {kNoGameObjHandle, kNoGameObjHandle};
    bool mbInDestruction = false;
};

BaseObject* GLInstanciateCutscenePlayer(const BaseArgs* args, uint32_t* first, uint32_t* second);
