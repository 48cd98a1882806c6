// The level's contextual ghost manager: outside the selector's targeting it
// shows one marker on the web-rush target a tap would reach. It keeps a
// pool of ghosts that level objects hand it, asks the web-rush ghost
// manager every third frame for the ghost nearest to the screen centre,
// keeps the better of the two, places the marker model on it and lights the
// ghost's interaction objects. Hero modules switch the display through
// thirteen layer bits.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/Manager/ContextualLayers.h"
#include "Gamelogic/BaseVantor/Manager/GhostCamera.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct ActionContext;
struct BaseArgs;

struct ContextualPoolEntry {
    WebRushGhost Ghost;
    GameObjHandle Owner = kNoGameObjHandle;
};

class ContextualGhostManager : public BaseLogic {
public:
    static constexpr uint32_t kPoolCapacity = 10;
    static constexpr uint32_t kTypeCount = 25;
    static constexpr uint32_t kMaxTargets = 10;
    static constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;
    static constexpr uint16_t kAllLayers = 0xFFFF;
    static constexpr uint16_t kLayerBits = (1u << CONTEXTUALLAYER_COUNT) - 1u;

    // Objects and resources named by the level data.
    static constexpr uint32_t kName = 0x69EC5579;
    static constexpr uint32_t kGhostParamsName = 0x8F0C90F3;
    static constexpr uint32_t kMarkerName = 0x0286E3DC;
    static constexpr uint32_t kMarkerTreeName = 0xAC0AE35E;
    static constexpr uint32_t kMarkerBoneName = 0x0FEA0ACF;
    static constexpr uint32_t kBlockingCameraName = 0x34F9853D;
    static constexpr uint32_t kGroupMask = 0x10C8000;
    static constexpr uint32_t kMarkerGroupId = 40;

    // Fields of the selector's ghost block and of its ghost-type entries.
    static constexpr size_t kParamsTypeTable = 0x18;
    static constexpr size_t kParamsSwapMaterial = 0x1C;
    static constexpr size_t kParamsAppearFX = 0x54;
    static constexpr size_t kTypeEntryType = 0x0C;
    static constexpr size_t kTypeEntryMarker = 0x10;
    static constexpr size_t kTypeEntrySelected = 0x14;

    // Messages the manager handles.
    static constexpr uint32_t kMsgAddGhosts = 0x8BA07E33;          // ContextualGhosts_MsgData
    static constexpr uint32_t kMsgRemoveGhosts = 0x0C311735;       // ContextualGhosts_MsgData
    static constexpr uint32_t kMsgAddObject = 0x996A7EB1;          // {GameObjHandle, u32}
    static constexpr uint32_t kMsgRemoveObject = 0x88667DBE;       // GameObjHandle
    static constexpr uint32_t kMsgRemoveTarget = 0xC21069E1;       // GameObjHandle
    static constexpr uint32_t kMsgDisplay = 0xF44EFF50;            // u8
    static constexpr uint32_t kMsgFrameStep = 0x3B320655;          // none
    static constexpr uint32_t kMsgCenterGhost = 0x889FD1EF;        // WebRushGhost
    static constexpr uint32_t kMsgGetBufferedGhost = 0x219A002F;   // WebRushGhost out
    static constexpr uint32_t kMsgGetSelectedGhost = 0x5B44F631;   // WebRushGhost out
    static constexpr uint32_t kMsgGetSelectedAddress = 0xFF45A7B0; // WebRushGhost* out
    static constexpr uint32_t kMsgGetMarker = 0xFDC14BFD;          // GameObjHandle out
    static constexpr uint32_t kMsgCentreQuery = 0x91AA6393;        // u8
    static constexpr uint32_t kMsgGhostSources = 0xDBB7E433;       // u8
    static constexpr uint32_t kMsgAcceptedByte = 0x2E4027D6;       // u8
    static constexpr uint32_t kMsgAccepted = 0xEE7F5ABC;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgReset = 0x7EA38781;
    static constexpr uint32_t kMsgSectionReady = 0xBFAA4D9F;
    static constexpr uint32_t kMsgResetLayers = 0xD2D0808F;

    // Questions to the hero, the ghost manager and the camera manager; the
    // highlight switch sent to interaction objects.
    static constexpr uint32_t kMsgHeroInCombatRush = 0x5158BE72; // u8, preset 0
    static constexpr uint32_t kMsgHeroCentreGhost = 0x826E93CE;  // WebRushGhost
    static constexpr uint32_t kMsgActiveCamera = 0xBCCF6E9C;     // GameObjHandle, preset -1
    static constexpr uint32_t kMsgHighlight = 0x1F547904;        // u8: 0 on, 1 off

    // GhostSources values.
    static constexpr uint8_t kSourceCentre = 0;
    static constexpr uint8_t kSourcePool = 1;
    static constexpr uint8_t kSourceBoth = 2;
    // The player context that hides contextual ghosts.
    static constexpr uint32_t kHiddenContext = 2;

    static constexpr float kPoolPenalty = 0.45f;
    static constexpr float kBandMinY = -0.2f;
    static constexpr float kBandMaxY = 0.1f;
    static constexpr float kBandMaxX = 0.15f;
    static constexpr float kReceivedThreshold = 0.01f;
    static constexpr float kScalePerUnit = 0.28867513f;
    static constexpr float kBufferHold = 0.25f;
    static constexpr float kNormaliseThreshold = 1e-12f;
    static constexpr float kMaxMapHeight = 100.0f;

    // Ghost types: a whole-screen pool ghost, a ghost whose marker follows
    // the land's orientation.
    static constexpr uint32_t kTypeAnywhere = 1;
    static constexpr uint32_t kTypeOriented = 2;

    static inline uint16_t smBitContextualLayer = 0;
    static inline GameObjHandle smhContextualGhostManager = kNoGameObjHandle;
    static inline uint32_t kuiStep = 0;

    using GhostList = StaticArray<WebRushGhost, kPoolCapacity>;

    explicit ContextualGhostManager(const BaseArgs* args);
    ~ContextualGhostManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    static void DisplayContextualGhosts(ContextualLayers_e layer, bool on);
    static bool CreateGhost(GameObjHandle object, WebRushGhost* out);
    static const BaseArgs* FindParams(GameObjHandle object, uint32_t typeId);
    static void CalculateGhostPosAndOri(GameObjHandle object, WebRushGhost* ghost);
    static BXVector3 CalculateGhostOffset(GameObjHandle object, ResourceHandle cue);
    // True when the point lies below the height map's ceiling; from is not read.
    static bool CheckHeightMap(const BXVector3& from, const BXVector3& point);

    void UpdateGhostPool(GhostList& incoming, GameObjHandle owner, bool replace);
    void HandleAddContextualGhosts(const ContextualGhosts_MsgData* msg);
    void HandleRemoveContextualGhosts(const ContextualGhosts_MsgData* msg);
    void HandleRemoveContextualGhostFromTarget(GameObjHandle object);
    void ResetGhost();
    void HandlePostRespawn();
    void UpdateSelectedGhosts(float dt);
    void InitGhost();

    void InitCamInfo();
    void UpdateCenterGhost();
    void HandleGhostResult(const WebRushGhost* received);
    void ApplyVisualEffects(bool highlight);
    void ApplyMultiMaterial(ContextualGhostTarget* target, uint32_t type);
    void RemoveMultiMaterial(ContextualGhostTarget* target, uint32_t type);
    void CheckFirstAppearance();
    void UpdateHUD();
    void HandleDisplayContextualGhosts(bool on);

    const StaticArray<ContextualPoolEntry, kPoolCapacity>& GetPool() const { return Pool; }
    const WebRushGhost& GetSelectedGhost() const { return SelectedGhost; }
    const WebRushGhost& GetBufferedGhost() const { return BufferedGhost; }
    GameObjHandle GetMarker() const { return MarkerObject; }
    uint32_t GetCurrentMaterial() const { return CurrentMaterial; }
    uint32_t GetTypeMarkerMaterial(uint32_t type) const { return TypeMaterials[type].Marker; }
    bool IsShown() const { return Shown; }
    bool IsDisplayed() const { return Display; }
    float GetBufferTimer() const { return BufferTimer; }
    uint32_t GetTargetCount() const { return TargetCount; }
    const ContextualGhostTarget& GetTarget(uint32_t i) const { return Targets[i]; }
    GameObjHandle GetAppearFX() const { return AppearFX; }

private:
    struct TypeMaterial {
        uint32_t Marker = kNoMaterial;
        uint32_t Selected = kNoMaterial;
    };

    void ClearPool();
    void ResetToNone();
    void RemoveAt(uint32_t index);
    void DropHighlights();
    void OrientMarker(WebRushGhost& ghost) const;
    void PlaceMarker(const WebRushGhost& ghost);
    // Screen position of a pool ghost near the centre; false when it is skipped.
    bool ScorePoolGhost(ContextualPoolEntry& entry, const CurrentDestinationGhost_MsgData& dest, float& score);
    BXVector3 Project(const BXVector3& point) const;
    bool IsHiddenByContext() const;
    GameObjHandle Hero() const;

    const BaseArgs* GhostParams = nullptr;
    GameObjHandle MarkerObject = kNoGameObjHandle;
    AnimTreeHelper MarkerAnim;
    StaticArray<ContextualPoolEntry, kPoolCapacity> Pool;
    WebRushGhost BufferedGhost;
    float BufferTimer = 0.0f;
    uint32_t SwapMaterial = kNoMaterial;
    TypeMaterial TypeMaterials[kTypeCount];
    bool Display = true;
    GameObjHandle BlockingCamera = kNoGameObjHandle;
    uint32_t CurrentMaterial = kNoMaterial;
    bool Shown = false;
    bool CentreQueryOn = true;
    WebRushGhost SelectedGhost;
    uint8_t GhostSources = kSourceBoth;
    GhostCamera Cam;
    GameObjHandle AppearFX = kNoGameObjHandle;
    GameObjHandle PreviousTarget = kNoGameObjHandle;
    ContextualGhostTarget Targets[kMaxTargets];
    uint8_t TargetCount = 0;
    uint32_t TargetType = 0;
    float CamAspect = 0.0f;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateContextualGhostManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
