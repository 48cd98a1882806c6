// The hero's web-rush selector, a concurrent module beside the main module:
// it turns the web-rush button into a target. A tap rushes at once to the
// target in the centre of the view; a hold slows the world, shows up to
// three candidates, lets the circle pad move the selection and rushes to it
// on release. It also waits for the dodge prompts of level objects, answers
// the queries and switches of other modules and shows red halos on targets
// the rush cannot reach. The modules that permit a rush raise its
// permission flags each frame; the selector consumes them in its update.
#pragma once

#include <cstdint>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/Curve.h"
#include "Gamelogic/Main/Util/DynArray.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
struct PSRayIntersectionOut;

// The unreachable targets of a frame (message 0xEB07A86F).
struct WebRushUnreachableTargetsData {
    static constexpr uint32_t kMaxTargets = 64;

    GameObjHandle mahTargets[kMaxTargets];
    uint32_t muiCount;
};
static_assert(sizeof(WebRushUnreachableTargetsData) == 260);

class VantorWebRushSelector : public VantorBaseModule {
public:
    enum States_e : uint32_t {
        STATE_WAITINSTANTGHOST = 0,
        STATE_SLOW = 1,
        STATE_TARGETSELECT = 2,
        STATE_WAITDODGEBUTTONMASHINSTANT = 3,
        STATE_WAITDODGEINSTANT = 4,
        STATE_DETECTIVEMODE = 5,
        STATE_INPUTS = 6,
        STATE_COUNT = 7,
    };
    static constexpr uint32_t kSlotCount = 2;
    static constexpr uint32_t kMainStateSlot = 0;
    static constexpr uint32_t kDetectiveSlot = 1;

    static constexpr uint32_t kModuleType = 27;
    // Emitter flag of the danger-sense tingle while targeting slows time.
    static constexpr uint32_t kTingleTargetingFlag = 0x4;
    static constexpr uint32_t kCandidateCount = 3;

    // Logic inputs, read for the player's mask.
    static constexpr uint32_t kInputMask = 128;
    static constexpr uint32_t kInputWebRush = 60;
    static constexpr uint32_t kInputWebRushBack = 61;
    static constexpr uint32_t kInputCancel = 64;
    static constexpr uint32_t kInputDodge = 80;

    // The web-rush input counts as held from this reading on.
    static constexpr float kfPressedReading = 0.3f;
    // A release up to this hold time is a tap; reaching it starts a hold.
    static constexpr float kfTapTime = 0.2f;
    // Seconds of Slow before targeting starts.
    static constexpr float kfSlowTime = 0.1f;

    // muiAllowFlags: permissions raised for the current frame.
    static constexpr uint8_t kAllow = 0x1;
    static constexpr uint8_t kBackWithRush = 0x2;
    static constexpr uint8_t kBackOnly = 0x4;
    static constexpr uint8_t kNoHold = 0x8;
    // muiModeFlags.
    static constexpr uint8_t kAlwaysAllow = 0x1;
    static constexpr uint8_t kUseSelectionCamera = 0x4;
    static constexpr uint8_t kWaitRelease = 0x8;
    static constexpr uint8_t kMarkersHidden = 0x10;
    static constexpr uint8_t kFirstSelectFrame = 0x20;
    static constexpr uint8_t kButtonMashPending = 0x40;
    static constexpr uint8_t kDodgePending = 0x80;
    // muiStateFlags.
    static constexpr uint8_t kSkipHoldOnce = 0x1;
    static constexpr uint8_t kBackBlocked = 0x2;
    static constexpr uint8_t kRequestCandidates = 0x4;
    static constexpr uint8_t kStickChosen = 0x8;
    static constexpr uint8_t kCameraRefused = 0x20;
    static constexpr uint8_t kRushMovingIn = 0x40;
    static constexpr uint8_t kAlwaysThreat = 0x80;
    // muiConfigFlags.
    static constexpr uint8_t kForcedThreatValid = 0x1;
    static constexpr uint8_t kRushBackAllowed = 0x2;
    static constexpr uint8_t kContextualFirst = 0x4;
    static constexpr uint8_t kCentreRushEnabled = 0x8;
    static constexpr uint8_t kTimeSlowEnabled = 0x10;
    static constexpr uint8_t kRushHandedOver = 0x20;

    // Messages handled in every state.
    static constexpr uint32_t kMsgSetRushFlags = 0xDD87EA34;      // {u8 rush, u8 back}
    static constexpr uint32_t kMsgKillHero = 0x63C01209;          // none
    static constexpr uint32_t kMsgUnreachable = 0xEB07A86F;       // WebRushUnreachableTargetsData
    static constexpr uint32_t kMsgDropButtonMash = 0xF55E3C16;    // none
    static constexpr uint32_t kMsgFailButtonMash = 0xA57BC60D;    // none
    static constexpr uint32_t kMsgClearForcedThreat = 0xFD1A7B8A; // none
    static constexpr uint32_t kMsgGetMarkers = 0xFDC14BFD;        // u32[3] out
    static constexpr uint32_t kMsgDodge = 0x6E74B6CE;             // GameObjHandle
    static constexpr uint32_t kMsgButtonMash = 0xC5845BAA;        // GameObjHandle
    static constexpr uint32_t kMsgEndDodge = 0xC1B25C39;          // none
    static constexpr uint32_t kMsgForbid = 0x6F36654C;            // none
    static constexpr uint32_t kMsgForcedThreat = 0x7CE02127;      // PositionHelper
    static constexpr uint32_t kMsgAlwaysThreat = 0x7D383576;      // u8
    static constexpr uint32_t kMsgCentreRush = 0xB24C3508;        // u8
    static constexpr uint32_t kMsgBackBlocked = 0x9FB6425A;       // u8
    static constexpr uint32_t kMsgSelectionCamera = 0xDA748070;   // u8
    static constexpr uint32_t kMsgGetAirborne = 0xCDF53505;       // u8 out
    static constexpr uint32_t kMsgGetAllowed = 0x91EF3980;        // u8 out
    static constexpr uint32_t kMsgCentreGhost = 0x826E93CE;       // WebRushGhost in/out
    static constexpr uint32_t kMsgToHero = 0x8B54ED3E;            // none, sent on to the hero
    // Messages handled while active.
    static constexpr uint32_t kMsgPostUpdateTargetSelect = 0x00DE596F;
    static constexpr uint32_t kMsgCameraRefocusA = 0x187A10AB;
    static constexpr uint32_t kMsgCameraRefocusB = 0x76D8F63E;
    // Actions handled.
    static constexpr uint32_t kActionEndDodge = 0xC1B25C39;
    static constexpr uint32_t kActionFailButtonMash = 0xF5FC87CA;
    static constexpr uint32_t kActionButtonMash = 0x40E43BA2;
    static constexpr uint32_t kActionDodge = 0x6E74B6CE;

    // Messages sent.
    static constexpr uint32_t kMsgHeroDodge = 0xE51552AE;            // GameObjHandle*
    static constexpr uint32_t kMsgHeroButtonMashDone = 0xCD9BEB74;   // GameObjHandle*
    static constexpr uint32_t kMsgHeroButtonMashFailed = 0xA3E3C28F; // GameObjHandle*
    static constexpr uint32_t kMsgHeroOwnsCamera = 0xB7260BDC;       // none, answer non-zero
    static constexpr uint32_t kMsgRumblesPaused = 0xBD58C8F0;        // u8: 1 paused
    static constexpr uint32_t kMsgWebRushCamBlend = 0x753B002D;      // f32
    static constexpr uint32_t kMsgWebRushCamEnd = 0x116241C7;        // none
    static constexpr uint32_t kMsgSelectorShown = 0x4FA5942E;        // {u32 4}
    static constexpr uint32_t kMsgSelectorHidden = 0x5C5096DF;       // none
    static constexpr uint32_t kMsgFXActivate = 0x705598E1;
    static constexpr uint32_t kMsgFXDeactivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgGetCombatTarget = 0x75E15C67; // WebRushGhost out, to the hero
    static constexpr uint32_t kMsgRushStarting = 0x99131796;    // none, posted to the hero
    static constexpr uint32_t kMsgChosen = 0x53944E75;          // WebRushGhost, to its linked object

    // The time-scale request of the targeting.
    static constexpr GameObjHandle kTimeScaleKey = 0xBEEEBEEE;

    // Objects found by name.
    static constexpr uint32_t kSelectionCameraName = 0xE22802DD;
    static constexpr uint32_t kSelectionCameraCrawlName = 0xCF21DD2A;
    static constexpr uint32_t kSelectorFXName = 0xB2ABFDD8;
    static constexpr uint32_t kWebRushCameraName = 0xE63392C4;
    static constexpr uint32_t kSelectorDisplayName = 0xC6A7D362;
    static constexpr uint32_t kSelectionHUDName = 0x83DF4ACB;
    // The object drawn over the selected marker.
    static constexpr uint32_t kSelectedOverlayName = 0x9B12A270;

    // Parameter blocks.
    static constexpr uint32_t kGhostParamsName = 0x8F0C90F3;
    static constexpr uint32_t kSelectTimeParamsName = 0x5D846CB7;
    static constexpr uint32_t kTimeCurveOffset = 0x48;
    static constexpr uint32_t kPuzzleFXSourceOffset = 0x58;
    // Targeting times: base, then with web-rush upgrades 12, 13 and 14.
    static constexpr uint32_t kSelectTimeOffsets[4] = {0x0C, 0x10, 0x14, 0x18};
    static constexpr uint32_t kSelectTimeUpgrades[3] = {12, 13, 14};

    static inline bool smbUseFocusCamSelection = true;
    static inline bool smbMatSwapDisabled = false;
    static inline float sfSlowSpeed = 0.0f;
    static inline GameObjHandle shSelectedGhost = kNoGameObjHandle;
    static inline float sfMatAnimTime = 0.0f;
    static inline float sfSelectedMatAnimTime = 0.0f;
    static inline bool sbDebugStayActive = false;

    // Ghost types 0..24; kNoGhostType marks a marker that shows nothing.
    static constexpr uint32_t kGhostTypeCount = 25;
    static constexpr uint32_t kNoGhostType = 25;
    static constexpr uint32_t kMaxHighlighted = 20;
    static constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;

    // One on-screen marker of a candidate.
    struct GhostMarker {
        GameObjHandle hMarker = kNoGameObjHandle;
        StaticArray<GameObjHandle, 1> LinkedObjects;
        uint32_t eGhostType = kNoGhostType;
        uint8_t bFXActive = 0;
        GameObjHandle ahHighlighted[kMaxHighlighted];
        uint8_t uiHighlightedCount = 0;
        float fTimer = 0.0f;

        GhostMarker();
        void Reset();
    };
    // The marker model's material indices of one ghost type.
    struct TypeMaterial {
        uint32_t Normal = kNoMaterial;
        uint32_t Selected = kNoMaterial;
    };

    VantorWebRushSelector();

    void OnModuleRegistered() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t GetModuleType() const override { return kModuleType; }

    const GhostMarker& GetMarker(uint32_t index) const { return mMarkers[index]; }
    GhostMarker& GetMarker(uint32_t index) { return mMarkers[index]; }
    GameObjHandle GetSelectedOverlay() const { return mhSelectedOverlay; }
    const TypeMaterial& GetTypeMaterial(uint32_t type) const { return mTypeMaterials[type]; }
    uint32_t GetEmitterCapacity() const { return mEmitters.GetCount(); }

    // Permission entries: the transition checks of the modules in which a
    // rush is permitted, and direct calls. They record the permission for
    // the frame and never cause a switch (false).
    bool AllowWebRush(bool backWithRush, bool noHold, bool backOnly);
    bool AllowWebRush(float dt);
    bool AllowWebRushBackOnly(float dt);
    bool AllowWebRushHoldBefore(float dt);
    bool AllowWebRushAirborne(float dt);

    // Target choice: the candidates of a targeting frame, the circle-pad
    // choice, the single target of a tap and the hand-over to the rush.
    void RequestGhosts();
    int32_t FindCenterGhost() const;
    int32_t FindLowestGhost(uint32_t bound, const BXVector3& point) const;
    int32_t AddWebRushCenter();
    bool AnalyzeCenterGhost(const WebRushGhost* ghost) const;
    void SelectGhostByInput(bool* unused, float dt);
    void FocusSelectionCamera(BXVector3 point);
    void SelectCenterGhost();
    bool CalculateWebRushCenter(WebRushGhost* ghost);
    bool CheckGhostNormal(const WebRushGhost* ghost) const;
    bool ValidateBufferedGhost(const WebRushGhost& ghost) const;
    void SetNextGhost(WebRushGhost* ghost);
    uint32_t CalculateThreatPosition(const BXVector3& land, const BXVector3& normal, BXVector3& out) const;
    void GetThreatPosition(BXVector3 land, BXVector3 normal, BXVector3& out, bool& valid) const;

    // The wall candidate of a centre ray that met a wall.
    bool GetWallGhost(WebRushGhost* out, PSRayIntersectionOut hit, BXVector3 front, bool unused);
    static uint32_t CheckHookRayCollision(PSRayIntersectionOut* out, uint32_t filterA, uint32_t filterB,
                                          const BXVector3* start, const BXVector3* along, const BXVector3* thenAlong,
                                          const BXVector3* unused);

    // The markers of the candidates.
    void InitGhost();
    void InitSelectionEmmiter();
    void UpdateGhost();
    void SetGhostPos(uint32_t index, BXVector3 heroPos);
    void SetSelected(GameObjHandle marker, const WebRushGhost& ghost, bool selected);
    void ApplyMatSetColor(GameObjHandle object, bool on, uint32_t type) const;
    void RemoveAppliedMat();
    void KillGhostFX();
    void SetTingleEmitterFlag(bool on);
    void ResetGhosts();

    bool CanWebRushBack() const;
    bool CheckWebRushBack() const { return CanWebRushBack(); }
    void PerformWebRushBack();

    // The switches other modules write (the rush, the rush back, lessons).
    void SetRushBackAllowed(bool on) { SetBit(muiConfigFlags, kRushBackAllowed, on); }
    void SetContextualFirst(bool on) { SetBit(muiConfigFlags, kContextualFirst, on); }
    void SetCentreRushEnabled(bool on) { SetBit(muiConfigFlags, kCentreRushEnabled, on); }
    void SetTimeSlowEnabled(bool on) { SetBit(muiConfigFlags, kTimeSlowEnabled, on); }
    void SetNoHold(bool on) { SetBit(muiAllowFlags, kNoHold, on); }
    void SetRushMovingIn(bool on) { SetBit(muiStateFlags, kRushMovingIn, on); }

    // The player has the targeting open (slot 0 runs a state other than
    // the wait for a press).
    bool IsTargetingOpen() const;

    uint8_t GetAllowFlags() const { return muiAllowFlags; }
    uint8_t GetModeFlags() const { return muiModeFlags; }
    uint8_t GetStateFlags() const { return muiStateFlags; }
    uint8_t GetConfigFlags() const { return muiConfigFlags; }
    float GetHoldTime() const { return mfHoldTime; }
    float GetSelectTimeLeft() const { return mfSelectTimeLeft; }
    float GetSelectDuration() const { return mfSelectDuration; }
    int32_t GetSelected() const { return miSelected; }
    GameObjHandle GetCenterGhostObj() const { return mhCenterGhostObj; }
    GameObjHandle GetSelectionCamera() const { return mhSelectionCamera; }
    GameObjHandle GetDodgeTarget() const { return mhDodgeTarget; }
    GameObjHandle GetButtonMashTarget() const { return mhButtonMashTarget; }
    const PositionHelper& GetForcedThreat() const { return mForcedThreat; }
    int32_t GetCenter() const { return miCenter; }
    const StaticArray<WebRushGhost, kCandidateCount>& GetCandidates() const { return mCandidates; }
    const WebRushGhost& GetCenterGhost() const { return mCenterGhost; }
    const StaticArray<GameObjHandle, WebRushUnreachableTargetsData::kMaxTargets>& GetUnreachableTargets() const
    {
        return mUnreachableTargets;
    }

private:
    static void SetBit(uint8_t& flags, uint8_t bit, bool on)
    {
        flags = on ? static_cast<uint8_t>(flags | bit) : static_cast<uint8_t>(flags & ~bit);
    }

    void EnterWait(uint32_t previous);
    void UpdateWaitInstantGhost(float dt);
    void ExitWait(uint32_t next);
    void EnterSlow(uint32_t previous);
    void UpdateSlow(float dt);
    void ExitSlow(uint32_t next);
    void EnterTargetSelect(uint32_t previous);
    void UpdateTargetSelect(float dt);
    void ExitTargetSelect(uint32_t next);
    void EnterWaitDodgeButtonMashInstant(uint32_t previous);
    void UpdateWaitDodgeButtonMashInstant(float dt);
    void ExitWaitDodgeButtonMashInstant(uint32_t next);
    void UpdateWaitDodgeInstant(float dt);
    void EnterDetectiveMode(uint32_t previous);
    void UpdateDetectiveMode(float dt);
    void ExitDetectiveMode(uint32_t next);
    void PostLogicUpdateDetectiveMode(float dt);
    void EnterUpdateInputs(uint32_t previous);
    void UpdateInputs(float dt);
    void ExitUpdateInputs(uint32_t next);

    void WaitStep(float t);
    // True when a tap fired.
    bool TapTest();
    // True when a rush back started.
    bool BackTest();
    void HoldTest();
    void PostUpdateTargetSelect();
    void UpdateTimeScale(float t);
    void GetTimerValue();
    void RegisterCamera();
    void Cancel();
    void EndTargeting();
    // The exit shared by TargetSelect and Inputs.
    void ExitTargeting();
    void EndButtonMashAnticipation(bool success);
    void StartDodgeWait(GameObjHandle target);
    void StartButtonMashWait(GameObjHandle target);
    void HandleShowUnreachableTargets(WebRushUnreachableTargetsData& data);
    static void ApplyHalo(GameObjHandle object, bool on);
    uint32_t HandleQuery(uint32_t id, void* data, bool& handled);
    uint32_t HandleSwitch(uint32_t id, void* data, bool& handled);
    void HandToRush(WebRushGhost& ghost);
    // The camera-turn input of the player, zero without an active camera.
    static BXVector2 CameraTurnInput();
    void PanActiveCamera(const BXVector3& point, bool repeatPoint) const;
    static BXVector3 FocusPoint(const WebRushGhost& ghost);
    void ReadCameraFrame();
    bool BuildCenterFromHit(WebRushGhost& ghost, const PSRayIntersectionOut& hit, const BXVector3& front,
                            float& squaredDistance);
    bool PassesModuleTest(const WebRushGhost& ghost) const;
    void ReleaseHighlights(GhostMarker& marker, bool clear) const;
    static void RebuildOrientation(WebRushGhost& ghost, const BXVector3& heroPos);
    void LoadTypeTable();
    void ClearCandidateMarkers();

    void EnableRumbles(bool on) const;
    void StopTimeScale(float blendOut) const;
    void SendHeroSlowActions(bool start) const;
    void SetSelectorFXActive(bool on) const;
    void ScaleSelectorFX(float scale) const;
    void SetHeroSelectorActive(bool on) const;
    bool HeroInAntiZone() const;
    static float Input(uint32_t input);
    static bool InputDown(uint32_t input);
    static float RealDeltaTime();
    static GameObjHandle FindObject(uint32_t name);

    HUD mSelectionHUD;
    const BaseArgs* mpGhostParams = nullptr;
    const BaseArgs* mpSelectTimeParams = nullptr;
    BXVector3 mCameraFrame[4];
    GhostMarker mMarkers[kCandidateCount];
    StaticArray<AnimTreeHelper, kCandidateCount> mMarkerAnimTrees;
    StaticArray<WebRushGhost, kCandidateCount> mCandidates;
    TypeMaterial mTypeMaterials[kGhostTypeCount];
    MaterialAnimHandle mTypeMatAnims[kGhostTypeCount];
    uint32_t mSwapMaterial = kNoMaterial;
    GameObjHandle mhSelectedOverlay = kNoGameObjHandle;
    GameObjHandle mhContextualGhostManager = kNoGameObjHandle;
    GameObjHandle mhSelectionCamera = kNoGameObjHandle;
    GameObjHandle mhSelectionCameraDefault = kNoGameObjHandle;
    GameObjHandle mhSelectionCameraCrawl = kNoGameObjHandle;
    uint8_t mbCrawlCamera = 0;
    Curve mTimeCurve;
    DynArray<GameObjHandle> mEmitters;
    int32_t miSelected = -1;
    int32_t miCenter = -1;
    float mfStateTime = 0.0f;
    float mfStickIdleTime = 0.0f;
    float mfSelectTimeLeft = 0.0f;
    float mfSelectDuration = 0.0f;
    GameObjHandle mhDodgeTarget = kNoGameObjHandle;
    GameObjHandle mhButtonMashTarget = kNoGameObjHandle;
    float mfSelectElapsed = 0.0f;
    float mfHoldTime = 0.0f;
    GameObjHandle mhCenterGhostObj = kNoGameObjHandle;
    WebRushGhost mCenterGhost;
    WebRushGhost mWallGhost;
    BXVector3 mvLastWallHit;
    PositionHelper mForcedThreat;
    BXVector3 mvLastHeroPos;
    float mfHeroSpeed = 0.0f;
    float mfStillTime = 0.0f;
    StaticArray<GameObjHandle, WebRushUnreachableTargetsData::kMaxTargets> mUnreachableTargets;
    GameObjHandle mhSelectorFX = kNoGameObjHandle;
    uint8_t muiAllowFlags = kAllow;
    uint8_t mbAirborneAllowed = 0;
    uint8_t muiModeFlags = kUseSelectionCamera;
    uint8_t muiStateFlags = 0;
    uint8_t muiConfigFlags = kRushBackAllowed | kContextualFirst | kCentreRushEnabled | kTimeSlowEnabled;
    // Raised while message 0x8B54ED3E is on its way to the hero: the hero
    // hands it back to its modules, this one included.
    uint8_t mbForwardingToHero = 0;
};
