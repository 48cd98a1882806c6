// The city map of the apartment hub: a large map window scrolled inside a
// frame on the lower screen, with an icon for every registered point of
// interest, the hero marker and a go-to marker. The stylus drags and flings
// the map, a stick scrolls it and another moves the selection between
// points; a tap selects a point and a second tap (or the level menu)
// activates it. Map games move the hero marker and the map by message.
// Hero-marker and go-to positions are in map units (0 to 1 over the map);
// the map and frame windows are in screen units.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Objects/MapPOIMessages.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct ActionContext;
class MapPOI;

// One registered point and the icon object that shows it.
struct MapPOIEntry {
    GameObjHandle mhIcon = kNoGameObjHandle;
    MapPOI* mpPoi = nullptr;
};

class HUDLevelSelectionMap : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_WAIT_FOR_ACTIVATION = 0,
        STATE_MAGIC_SCROLL = 1,
        STATE_ACTIVE = 2,
        STATE_SCROLLING = 3,
        STATE_STOP_SCROLLING = 4,
        STATE_LEVEL_SELECTED = 5,
        STATE_GO_TO_VANTOR = 6,
        STATE_GO_TO_VANTOR_CENTER = 7,
        STATE_BEFORE_GO_TO = 8,
        STATE_GO_TO = 9,
        STATE_CONFIRM_ACTIVATE_POI = 10,
        STATE_IDLE = 11,
        STATE_BEFORE_WEB_RUSH = 12,
        STATE_WEB_RUSH = 13,
        STATE_MOVE_MAP_SO_VN_IS_AT_POS = 14,
        STATE_MORE_INFO = 15,
        STATE_COUNT = 16,
    };

    static constexpr uint32_t kMaxPoints = 50;
    static constexpr uint32_t kNoPoint = kMaxPoints;
    static constexpr uint32_t kRowCount = 3;
    // What the level menu's rows do.
    static constexpr uint32_t kRowActivate = 0;
    static constexpr uint32_t kRowBack = 1;
    static constexpr uint32_t kRowMoreInfo = 2;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    // Argument offsets, counted from the record's head.
    static constexpr uint32_t kArgMapWindow = 12;
    static constexpr uint32_t kArgFrameWindow = 16;
    static constexpr uint32_t kArgHeroMarkerWindow = 20;
    static constexpr uint32_t kArgLevelMenuFlag = 24;
    static constexpr uint32_t kArgMarkerSizeWindow = 28;
    static constexpr uint32_t kArgHeroMarkerSpeed = 36;
    static constexpr uint32_t kArgCenteringSpeed = 40;
    static constexpr uint32_t kArgSelectionFrame = 52;
    static constexpr uint32_t kArgSetUpObject = 56;
    static constexpr uint32_t kArgLevelMenu = 60;
    static constexpr uint32_t kArgStickSpeed = 68;
    static constexpr uint32_t kArgInfoText = 76;
    static constexpr uint32_t kArgOnOpenActions = 80;
    static constexpr uint32_t kArgOnLeaveActions = 84;
    static constexpr uint32_t kArgOnHighlightActions = 88;
    static constexpr uint32_t kArgOnSelectActions = 92;
    static constexpr uint32_t kArgOnActivateActions = 96;
    // The level menu's element: its window, then a block array of the
    // three rows {window, normal texture, highlighted texture}.
    static constexpr uint32_t kMenuWindow = 20;
    static constexpr uint32_t kMenuRows = 24;
    static constexpr uint32_t kRowWindow = 12;
    static constexpr uint32_t kRowNormal = 16;
    static constexpr uint32_t kRowHighlighted = 20;
    // The opening action's start and target windows.
    static constexpr uint32_t kOpenStartWindow = 20;
    static constexpr uint32_t kOpenTargetWindow = 24;
    // The magic-scroll block.
    static constexpr uint32_t kScrollBlockName = 0x880F508Au;
    static constexpr uint32_t kScrollDuration = 12;
    static constexpr uint32_t kScrollDelay = 16;
    static constexpr uint32_t kScrollCurveX = 20;
    static constexpr uint32_t kScrollCurveY = 24;
    // The in-game menu sounds.
    static constexpr uint32_t kSoundBlockName = 0xDF6560A4u;
    static constexpr uint32_t kSoundBlockType = 0xC02324E1u;
    static constexpr uint32_t kSoundBack = 20;
    static constexpr uint32_t kSoundMoreInfo = 24;
    static constexpr uint32_t kSoundKey = 255;

    static constexpr uint32_t kIconTemplateName = 0x961D8F79u;
    static constexpr uint32_t kRowIconTemplateName = 0xD3BBBE08u;
    static constexpr uint32_t kGoToMarkerObjectName = 0x42BAF86Du;
    static constexpr uint32_t kHubObjectName = 0x41871931u;
    static constexpr uint32_t kOpenWindowName = 0x1C0B916Au;
    static constexpr uint32_t kNoHoverString = 0xE9A474FAu;
    static constexpr uint32_t kQuestionString = 0xC29C9A57u;
    static constexpr uint32_t kTitleString = 0x666B0044u;

    static constexpr uint32_t kActionOpen = 0x020D8D7Du;
    static constexpr uint32_t kActionLeave = 0x160959C7u;
    static constexpr uint32_t kActionGoTo = 0x583A4A8Cu;
    static constexpr uint32_t kActionPointTapped = 0x61017A22u;
    static constexpr uint32_t kActionHover = 0xA0ACB7E6u;
    static constexpr uint32_t kActionHoverEnded = 0xC4A4010Eu;
    static constexpr uint32_t kActionRowTouched = 0x94B7E56Du;
    static constexpr uint32_t kActionRowConfirmed = 0xBA993B03u;

    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr uint32_t kMsgDeactivate = 0xF5A9CE6Cu;
    static constexpr uint32_t kMsgSetUp = 0x936EC2E7u;
    static constexpr uint32_t kMsgGetGoToWindow = 0x30BC40A4u; // u32 out: the window
    static constexpr uint32_t kMsgHubActive = 0xEA1D44DEu;     // u8 1
    static constexpr uint32_t kMsgHubLeave = 0x5CFC45EBu;
    static constexpr uint32_t kMsgUnselected = 0x915F014Cu;
    static constexpr uint32_t kMsgWindowAnswer = BaseWindowComponent::kMsgResult;
    static constexpr uint32_t kMsgWindowClosed = 0x168D76B0u;
    static constexpr uint32_t kMsgExitMoreInfo = 0x51AFA968u;

    // Logic inputs, read on every layer.
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr uint32_t kInputTouch = 2;
    static constexpr uint32_t kInputTouchX = 3;
    static constexpr uint32_t kInputTouchY = 4;
    static constexpr uint32_t kInputSelect = 14;
    static constexpr uint32_t kInputBack = 15;
    static constexpr uint32_t kInputMapX = 30;
    static constexpr uint32_t kInputMapY = 31;
    static constexpr uint32_t kInputMoreInfo = 32;
    static constexpr uint32_t kInputSelectX = 33;
    static constexpr uint32_t kInputSelectY = 34;
    static constexpr uint32_t kInputMask = 5;
    static constexpr uint32_t kInputMaskPriority = 5;
    static constexpr uint32_t kNoMaskKey = 0xFFFFFFFFu;

    static constexpr uint32_t kWindowFlagShown = 1;
    static constexpr uint32_t kButtonBack = 21;
    static constexpr uint32_t kButtonSelect = 39;
    static constexpr uint32_t kButtonMoreInfo = 40;

    static constexpr float kScrollHoldTime = 0.2f;
    static constexpr float kRepeatTime = 0.2f;
    static constexpr float kFlingMinDuration = 0.1f;
    static constexpr float kFlingDecay = 0.2f;
    static constexpr float kSelectScrollTime = 0.5f;
    static constexpr float kFarDistance = 999999.0f;
    static constexpr float kMinDirection = 1.0e-6f;
    static constexpr float kMinGoToDirection = 1.0e-12f;
    static constexpr float kVisibleFraction = 0.75f;

    explicit HUDLevelSelectionMap(const BaseArgs* args);
    ~HUDLevelSelectionMap() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void EnterWaitForActivation(uint32_t previous);
    void EnterMagicScroll(uint32_t previous);
    void UpdateMagicScroll(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterScrolling(uint32_t previous);
    void UpdateScrolling(float dt);
    void EnterStopScrolling(uint32_t previous);
    void UpdateStopScrolling(float dt);
    void EnterLevelSelected(uint32_t previous);
    void UpdateLevelSelected(float dt);
    void ExitLevelSelected(uint32_t next);
    void EnterGoToVantor(uint32_t previous);
    void UpdateGoToVantor(float dt);
    void EnterGoToVantorCenter(uint32_t previous);
    void UpdateGoToVantorCenter(float dt);
    void EnterBeforeGoTo(uint32_t previous);
    void UpdateGoTo(float dt);
    void EnterConfirmActivatePOI(uint32_t previous);
    void EnterIdle(uint32_t previous);
    void EnterBeforeWebRush(uint32_t previous);
    void EnterWebRush(uint32_t previous);
    void UpdateWebRush(float dt);
    void EnterMoveMapSoVNIsAtPos(uint32_t previous);
    void UpdateMoveMapSoVNIsAtPos(float dt);
    void EnterMoreInfo(uint32_t previous);
    void ExitMoreInfo(uint32_t next);

    // Moves the map by delta within its limits; true when both axes moved.
    bool MoveMap(const BXVector2& delta);

    uint32_t GetPointCount() const { return muiPointCount; }
    const MapPOIEntry& GetPoint(uint32_t index) const;
    uint32_t GetSelected() const { return muiSelected; }
    uint32_t GetHighlightedRow() const { return muiHighlightedRow; }
    const BXVector2& GetFlingVelocity() const { return mvFling; }
    const MapPOIEntry* GetMiniGamePoint() const { return mpMiniGamePoint; }
    GameObjHandle GetOpener() const { return mhOpener; }

private:
    float Float(uint32_t offset) const;
    uint32_t Name(uint32_t offset) const;
    void FireList(uint32_t offset) const;
    uint32_t Send(GameObjHandle to, uint32_t id, void* data) const;
    void PlaySound(uint32_t field) const;
    // Pressed in this frame.
    bool Down(uint32_t input) const;
    // Held down, whenever it was pressed.
    bool Held(uint32_t input) const;
    float Axis(uint32_t input) const;
    BXVector2 TouchPos() const;
    // The stick and fling y scale: the map texture's width over its height.
    float YScale() const;
    uint32_t FindPoint(GameObjHandle icon) const;
    uint32_t FindPoint(const MapPOI* poi) const;
    void Register(MapPOI* poi);
    void Unregister(const MapPOI* poi);
    void SetButtons();
    void ShowIcons(bool shown, bool onlyDetected);
    void Open(const ActionContext& context);
    void Leave(bool forDestruction);
    void SelectPoint(uint32_t index);
    void UnselectPoint();
    void ActivatePoint(uint32_t index);
    void SelectInDirection(float x, float y);
    void HighlightRow(uint32_t row);
    void DoRow(uint32_t row);
    void ReadLevelMenuInput();
    // The map position that puts the map-unit point on the screen centre.
    BXVector2 CenteredOn(const BXVector2& mapPoint) const;
    BXVector2 Clamped(const BXVector2& pos) const;
    void ScrollTo(const BXVector2& pos, float duration, float delay, uint32_t curveX, uint32_t curveY);
    void Scroll();
    void PlaceGoToMarker(const BXVector2& screenPos);
    void Detect(const BXVector2& centre, float radius, bool miniGameOnly);
    float DetectionRadius() const;
    BXVector2 HeroCentre() const;
    // Moves the hero marker towards the target by at most the step; true
    // when it stands on the target.
    bool StepHeroTowards(const BXVector2& target, float step);
    void Reply(uint32_t id);
    const BaseArgs* LevelMenuRow(uint32_t row) const;

    HUD mFrame;
    AnimatedHUD mMap;
    GameObjHandle mhGoToObject = kNoGameObjHandle;
    HUD mGoToMarker;
    HUD mSelectionFrame;
    HUD mInfoText;
    HUD mLevelMenu;
    MapPOIEntry maPoints[kMaxPoints];
    uint32_t muiPointCount = 0;
    uint32_t muiSelected = kNoPoint;
    uint32_t muiToConfirm = kNoPoint;
    BXVector2 mvLastTouch;
    BXVector2 mvAccumulated;
    float mfAccumulatedTime = 0.0f;
    BXVector2 mvFling;
    HUD mHeroMarker;
    BXVector2 mvGoToDir;
    HUD mMarkerSize;
    GameObjHandle mahRowIcons[kRowCount] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};
    HUD maRows[kRowCount];
    uint32_t muiHighlightedRow = 0;
    YesNoWindowComponent mConfirm;
    MapPOIMessages::MoveRequest_MsgData mRequest{BXVector2(), 0.0f, kNoGameObjHandle};
    MapPOIEntry* mpMiniGamePoint = nullptr;
    const BaseArgs* mpOpenRecord = nullptr;
    const BaseArgs* mpScrollBlock = nullptr;
    GameObjHandle mhOpener = kNoGameObjHandle;
    uint32_t muiMaskKey = kNoMaskKey;
    const BaseArgs* mpSoundBlock = nullptr;
    float mfRepeatTimer = 0.0f;
    float mfHoldTime = 0.0f;
    // The frame time of the scroll being run.
    float mfFrameTime = 0.0f;
    bool mbJustSelected = false;
    bool mbConfirmed = false;
    bool mbWebRushRestarted = false;
    // The yes/no window is open; its close is taken once.
    bool mbAsking = false;
};

BaseObject* GLInstanciateHUDLevelSelectionMap(const BaseArgs* args, uint32_t* first, uint32_t* second);
