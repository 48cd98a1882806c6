/*
 * Keeps a pool of web-rush ghosts fed by messages and drives a marker object from it. Level
 * objects or modules send ghosts, or just an object from whose parameter block CreateGhost builds
 * one; UpdateGhostPool merges them under their owner. UpdateSelectedGhosts, the single state
 * function, posts a frame-step message to the manager itself, and handling that message runs the
 * centre query or the HUD update in turn. While display is off, it clears the marker, highlights
 * and selection instead, but keeps the pool. Layer bits, the step counter and the manager's handle
 * are static, so they are shared by successive managers.
 */
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"

#include <algorithm>
#include <bit>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateSelect = 0;
constexpr uint32_t kStateCount = 1;
// Values of kuiStep. Each frame-step message runs one of them and moves on, so the centre query
// and the HUD update fall on different frames and the third frame does neither.
constexpr uint32_t kStepCentre = 0;
constexpr uint32_t kStepHUD = 1;
constexpr uint32_t kStepIdle = 2;
constexpr uint32_t kMarkerTree = 0;
// Interaction objects by InteractMode: the object, its parent, named ones.
constexpr uint32_t kInteractSelf = 1;
// In this mode the parent is stored even when there is none, but the count then stays 0, so
// readers must go by InteractCount.
constexpr uint32_t kInteractParent = 2;
constexpr uint32_t kInteractNamed = 3;
constexpr uint32_t kInteractCountMask = 0xFF;

// The add message carries this whole struct, the remove message just a handle. Reading Object
// through it works for both; reading the second field would run past the remove payload.
struct AddObject_MsgData {
    GameObjHandle Object;
    uint32_t Unused;
};

// Identity of a ghost in the pool: object plus animation cue. Positions, priority and flags are
// left out on purpose, so a ghost sent again with new values counts as the same one and refreshes
// its entry, while one object can hold several entries with different cues.
bool SameGhost(const WebRushGhost& a, const WebRushGhost& b)
{
    return a.Register.Object == b.Register.Object && a.Register.AnimCue == b.Register.AnimCue;
}

} // namespace

BaseObject* GLInstanciateContextualGhostManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ContextualGhostManager>(args, first, second);
}

// --- Life -------------------------------------------------------------------------------------

ContextualGhostManager::ContextualGhostManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args), MarkerAnim(kMarkerTree, kSelf)
{
    Cam = GhostCamera();
    for (ContextualGhostTarget& target : Targets)
        target = ContextualGhostTarget();
    SetStateFn(kStateSelect, static_cast<StepFn>(&ContextualGhostManager::UpdateSelectedGhosts), nullptr, nullptr,
               nullptr, nullptr, nullptr, kNoState);
    // Taken here because Init and the destructor compare or publish this handle. GhostParams below
    // is likewise needed before Init, since InitGhost reads the marker materials from it.
    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupMask);
    GhostParams = VantorHurtHelper::FindParamBlock(kGhostParamsName);
    BlockingCamera = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kBlockingCameraName);
    // The bits are static, so constructing a manager switches every layer back on, whatever an
    // earlier manager left there.
    smBitContextualLayer = kAllLayers;
}

// A newer manager (the next streamed section's) may hold the statics by
// now: only what is still this one's is reset.
ContextualGhostManager::~ContextualGhostManager()
{
    SelectedGhost.Invalidate();
    if (smhContextualGhostManager == mhSelf)
        smhContextualGhostManager = kNoGameObjHandle;
    Managers::Unregister(Managers::MANAGER_CONTEXTUALGHOST, mhSelf);
    Pool.Clear();
}

// Publishes this manager as the current one, which is when it takes over the static handle from an
// earlier manager. The marker is prepared first, so it exists before the handle can direct
// messages here. kuiStep is not reset and carries on from its last value.
void ContextualGhostManager::Init()
{
    BaseLogic::Init();
    InitGhost();
    smhContextualGhostManager = mhSelf;
    Managers::Register(Managers::MANAGER_CONTEXTUALGHOST, mhSelf);
    Shown = true;
    SetNextState(kStateSelect, kExecutingSlot);
    for (ContextualGhostTarget& target : Targets)
        target = ContextualGhostTarget();
    PreviousTarget = kNoGameObjHandle;
}

// Finds the marker model and resolves the material indices it can wear. Without a parameter block
// the materials keep kNoMaterial, but the marker is still set up.
void ContextualGhostManager::InitGhost()
{
    MarkerObject = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kMarkerName);
    const ResourceHandle tree = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kMarkerTreeName);
    CurrentMaterial = kNoMaterial;
    gpAPI3dObj->SetCamVelocityMaskObj(MarkerObject, nullptr, true);
    if (GhostParams != nullptr) {
        SwapMaterial = gpAPI3dObj->FindMaterialIndexFromCRC(MarkerObject, nullptr,
                                                            GhostParams->ReadField<uint32_t>(kParamsSwapMaterial, 0));
        const auto* table = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
            reinterpret_cast<const uint8_t*>(GhostParams) + kParamsTypeTable);
        // The table header sits inside the parameter block, so it is read only if the block is
        // long enough to contain it; otherwise the count is 0 and no type gets a material.
        const unsigned count =
            GhostParams->Covers(kParamsTypeTable, sizeof(*table)) ? table->GetCount(*GhostParams) : 0;
        // Entries too short for the fields read, or of a type past the
        // table, are skipped.
        for (unsigned i = 0; i < count; ++i) {
            const BaseArgs* entry = table->Get(i);
            if (!entry->Covers(kTypeEntrySelected, sizeof(uint32_t)))
                break;
            // The fallback kTypeCount is itself out of range, so a type that can't be read is
            // rejected by the next test. Types 0 to 24 index TypeMaterials.
            const uint32_t type = entry->ReadField<uint32_t>(kTypeEntryType, kTypeCount);
            if (type >= kTypeCount)
                continue;
            TypeMaterials[type].Marker = gpAPI3dObj->FindMaterialIndexFromCRC(
                MarkerObject, nullptr, entry->ReadField<uint32_t>(kTypeEntryMarker, 0));
            TypeMaterials[type].Selected = gpAPI3dObj->FindMaterialIndexFromCRC(
                MarkerObject, nullptr, entry->ReadField<uint32_t>(kTypeEntrySelected, 0));
        }
    }
    // The marker starts switched off; it stays so until a ghost is selected and placed.
    gpAPIGameObj->Activate(MarkerObject, nullptr, GLAPIGameObj::kActivateOffUnregister);
    gpAPIAnimation->TreeInitializeFromResourceID(MarkerObject, nullptr, tree);
    gpAPIGameObj->SetGroupId(MarkerObject, nullptr, kMarkerGroupId);
    // The constructor could only bind this helper to the manager itself, as the marker had not
    // been looked up yet. From here on it addresses the marker's tree.
    MarkerAnim = AnimTreeHelper(kMarkerTree, MarkerObject);
}

uint32_t ContextualGhostManager::HandleAction(const ActionContext* context)
{
    return BaseLogic::HandleAction(context);
}

// --- Layers -----------------------------------------------------------------------------------

void ContextualGhostManager::DisplayContextualGhosts(ContextualLayers_e layer, bool on)
{
    // Switches one layer and tells the current manager whether the full set is on. A single layer
    // that is off hides the ghosts, so a module has to switch its own bit back on.
    BU_ASSERT(layer < CONTEXTUALLAYER_COUNT, "contextual layer out of range");
    const uint16_t bit = static_cast<uint16_t>(1u << layer);
    smBitContextualLayer =
        on ? static_cast<uint16_t>(smBitContextualLayer | bit) : static_cast<uint16_t>(smBitContextualLayer & ~bit);
    // The mask drops the bits above the thirteen layers, which kAllLayers also sets. Example:
    // switching layer 3 off turns 0xFFFF into 0xFFF7; masked, that is 0x1FF7 with 12 bits set, not
    // 13, so the payload is 0.
    const uint8_t all = std::popcount(static_cast<uint16_t>(smBitContextualLayer & kLayerBits)) ==
                                static_cast<int>(CONTEXTUALLAYER_COUNT)
                            ? 1
                            : 0;
    gpAPILogic->PostMessage(smhContextualGhostManager, nullptr, kMsgDisplay, &all, sizeof(all),
                            ENGINE_STATE_CURRENT_PHASE);
}

// --- Messages ---------------------------------------------------------------------------------

uint32_t ContextualGhostManager::HandleMessage(uint32_t id, void* data)
{
    // Returning 1 marks a message as handled. Messages that need a payload are still accepted
    // without one, but then change nothing.
    switch (id) {
    case kMsgAddGhosts:
        if (data != nullptr)
            HandleAddContextualGhosts(static_cast<const ContextualGhosts_MsgData*>(data));
        return 1;
    case kMsgRemoveGhosts:
        if (data != nullptr)
            HandleRemoveContextualGhosts(static_cast<const ContextualGhosts_MsgData*>(data));
        return 1;
    case kMsgAddObject:
    case kMsgRemoveObject: {
        if (data == nullptr)
            return 1;
        // Both payloads start with the object.
        const GameObjHandle object = static_cast<const AddObject_MsgData*>(data)->Object;
        WebRushGhost ghost;
        // An object without a ghost parameter block yields no ghost, and the pool is left alone
        // for both add and remove.
        if (!CreateGhost(object, &ghost))
            return 1;
        ContextualGhosts_MsgData msg;
        msg.Ghosts = &ghost;
        msg.Count = 1;
        msg.Owner = object;
        // The object is its own owner. On add, its pool entries with another cue are therefore
        // dropped; on remove, all entries it owns go.
        msg.ByOwner = 1;
        if (id == kMsgAddObject)
            HandleAddContextualGhosts(&msg);
        else
            HandleRemoveContextualGhosts(&msg);
        return 1;
    }
    case kMsgRemoveTarget:
        if (data != nullptr)
            HandleRemoveContextualGhostFromTarget(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgDisplay:
        if (data != nullptr)
            HandleDisplayContextualGhosts(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgFrameStep:
        // The step advances even when the centre query is switched off, so the HUD update keeps
        // its rhythm of one run in three messages.
        if (kuiStep == kStepCentre) {
            if (CentreQueryOn)
                UpdateCenterGhost();
            kuiStep = kStepHUD;
        } else if (kuiStep == kStepHUD) {
            UpdateHUD();
            kuiStep = kStepIdle;
        } else {
            kuiStep = kStepCentre;
        }
        return 1;
    case kMsgCenterGhost:
        if (data != nullptr)
            HandleGhostResult(static_cast<const WebRushGhost*>(data));
        return 1;
    case kMsgGetBufferedGhost:
        // An invalid ghost leaves the caller's struct untouched, so the caller should preset it to
        // tell the two cases apart. The selected-ghost query below works the same way.
        if (data != nullptr && BufferedGhost.IsValid())
            *static_cast<WebRushGhost*>(data) = BufferedGhost;
        return 1;
    case kMsgGetSelectedGhost:
        if (data != nullptr && SelectedGhost.IsValid())
            *static_cast<WebRushGhost*>(data) = SelectedGhost;
        return 1;
    // Hands out the address of the member, not a copy: the receiver sees later changes, including
    // invalidation, and must not use it after this manager is destroyed.
    case kMsgGetSelectedAddress:
        if (data != nullptr)
            *static_cast<WebRushGhost**>(data) = &SelectedGhost;
        return 1;
    case kMsgGetMarker:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = MarkerObject;
        return 1;
    case kMsgCentreQuery:
        if (data != nullptr)
            CentreQueryOn = *static_cast<const uint8_t*>(data) != 0;
        return 1;
    case kMsgGhostSources:
        if (data != nullptr)
            GhostSources = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgAcceptedByte:
    case kMsgAccepted:
        return 1;
    // Recomputes Shown first, then lets the base class handle the message too.
    case kMsgPostRespawn:
        HandlePostRespawn();
        return BaseLogic::HandleMessage(id, data);
    case kMsgReset:
        ResetToNone();
        return 1;
    // Unlike kMsgReset, which leaves the layer bits alone, these two also switch all layers on,
    // undoing whatever modules had switched off.
    case kMsgSectionReady:
    case kMsgResetLayers:
        ResetToNone();
        smBitContextualLayer = kAllLayers;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Empties the pool as well, so level objects have to send their ghosts again. ResetGhost, by
// contrast, leaves the pool in place for when display returns.
void ContextualGhostManager::ResetToNone()
{
    gpAPI3dObj->HierarchyReset(MarkerObject, nullptr, true);
    gpAPIGameObj->Activate(MarkerObject, nullptr, GLAPIGameObj::kActivateOffUnregister);
    ClearPool();
    SelectedGhost.Invalidate();
}

// --- Per frame --------------------------------------------------------------------------------

bool ContextualGhostManager::IsHiddenByContext() const
{
    return PlayerData::smPlayerInfo.muiPlayerContext == kHiddenContext || !WebRushGhostManager::smbGhostDisplayed;
}

// Does no selection work itself: the posted frame step does it in a later phase of the engine's
// update. Context, suppression and the display flag must all allow it.
void ContextualGhostManager::UpdateSelectedGhosts(float)
{
    if (!IsHiddenByContext() && PlayerData::smPlayerInfo.mbSelectionSuppress == 0 && Display) {
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgFrameStep, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
        return;
    }
    // The first hidden frame only clears Shown; the actual clearing waits for the next one.
    // Example: with Shown true and Display going off, frame 1 clears the flag and frame 2 switches
    // the marker off. Later hidden frames repeat this with no highlights left to drop.
    if (Shown) {
        Shown = false;
        return;
    }
    ResetGhost();
    SelectedGhost.Invalidate();
    BufferedGhost.Invalidate();
}

void ContextualGhostManager::HandlePostRespawn()
{
    // Same test as in DisplayContextualGhosts, made on the bits directly: all thirteen layers must
    // be on.
    Shown = !IsHiddenByContext() && (smBitContextualLayer & kLayerBits) == kLayerBits;
}

void ContextualGhostManager::ResetGhost()
{
    // Comes before PreviousTarget is forgotten and the marker switched off, so interaction objects
    // don't stay lit without a marker.
    DropHighlights();
    PreviousTarget = kNoGameObjHandle;
    gpAPIGameObj->Activate(MarkerObject, nullptr, GLAPIGameObj::kActivateOffUnregister);
    CurrentMaterial = kNoMaterial;
}

// One TargetType serves the whole list, so the list has to be emptied before that type changes.
// Each slot is cleared only after RemoveMultiMaterial has used it.
void ContextualGhostManager::DropHighlights()
{
    BU_ASSERT(TargetCount <= kMaxTargets, "highlight count past its table");
    for (uint32_t i = 0; i < TargetCount; ++i) {
        RemoveMultiMaterial(&Targets[i], TargetType);
        Targets[i] = ContextualGhostTarget();
    }
    TargetCount = 0;
}

// --- Ghosts of level objects ------------------------------------------------------------------

const BaseArgs* ContextualGhostManager::FindParams(GameObjHandle object, uint32_t typeId)
{
    return WebRushGhostManager::FindParams(object, typeId);
}

// Builds a ghost from the object's parameter block. out is written only at the end, so on failure
// it keeps its old content.
bool ContextualGhostManager::CreateGhost(GameObjHandle object, WebRushGhost* out)
{
    if (object == kNoGameObjHandle)
        return false;
    const WebRushGhostParams* params = WebRushGhostParams::From(FindParams(object, WebRushGhostParams::kTypeId));
    if (params == nullptr)
        return false;
    WebRushGhost g;
    g.Type = params->Word(WebRushGhostParams::kGhostType);
    // Starting values taken from the object itself. For a new pool entry without a combat slot,
    // CalculateGhostPosAndOri may replace them with more exact ones.
    g.AimPos = PositionHelper(object, PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_WORLD, nullptr);
    g.LandPos = g.AimPos;
    BXVector3 axes[3];
    gpAPIGameObj->GetPos(object, nullptr, &axes[0], &axes[1], &axes[2], nullptr);
    for (int row = 0; row < 3; ++row)
        g.LandOri.SetRow(row, axes[row]);
    g.Priority = params->Word(WebRushGhostParams::kPriority);
    const uint32_t landType = params->Word(WebRushGhostParams::kLandType);
    // Receives the ghost half built: type, positions, orientation and priority must be set before
    // this call. The unconverted land type is kept in the register beside the result.
    g.Land = WebRushGhostManager::ConvertToRealWebRushLand(landType, g);
    WebRushDynamicGhostRegister& reg = g.Register;
    reg.LandType = landType;
    const uint32_t cue = params->Name(WebRushGhostParams::kAnimCueCRC);
    reg.AnimCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, cue);
    reg.Object = object;
    reg.LinkedObject = object;
    // This flag is inverted, set when the option is off, while the next is set when its option is
    // on. Example: option 14 off and option 38 on sets both.
    if (!params->Flag(WebRushGhostParams::kOption14))
        reg.Flags |= WebRushDynamicGhostRegister::kFlagOption14Zero;
    if (params->Flag(WebRushGhostParams::kOption38))
        reg.Flags |= WebRushDynamicGhostRegister::kFlagOption38;

    // Oriented ghosts get no interaction objects, whatever their mode says. For other types, a
    // mode outside the three leaves the list as it was constructed.
    if (g.Type != kTypeOriented) {
        const uint32_t mode = params->Word(WebRushGhostParams::kInteractMode);
        if (mode == kInteractSelf) {
            reg.InteractObjs[0] = object;
            reg.InteractCount = 1;
        } else if (mode == kInteractParent) {
            const GameObjHandle parent = gpAPIGameObj->GetParent(object, nullptr);
            reg.InteractObjs[0] = parent;
            reg.InteractCount = parent != kNoGameObjHandle ? 1 : 0;
        } else if (mode == kInteractNamed) {
            // Only the low byte of the stored count is used, then capped to the register's slots:
            // 0x103 gives 3 before the cap. The result counts names, not objects actually found.
            const uint32_t count = std::min(params->NameCount(WebRushGhostParams::kInteractNames) & kInteractCountMask,
                                            WebRushDynamicGhostRegister::kMaxInteractObjs);
            for (uint32_t i = 0; i < count; ++i)
                reg.InteractObjs[i] = gpAPIGameObj->FindGameObjFromCRC(
                    GAMEOBJ_3DOBJ, params->NameAt(WebRushGhostParams::kInteractNames, i));
            reg.InteractCount = static_cast<uint8_t>(count);
        }
    }

    // Path points beyond the ghost's capacity are dropped.
    const uint32_t paths = std::min(params->PathPointCount(), WebRushGhost::kMaxPaths);
    for (uint32_t i = 0; i < paths; ++i)
        g.Paths[i] = PositionHelper(params->PathPointAt(i));
    g.PathCount = paths;
    *out = g;
    return true;
}

// Asks the object first, and an answer of 1 settles it. Otherwise the first matching item in the
// searched interactive tables gives the values. If neither knows the object, the ghost keeps the
// positions it came with.
void ContextualGhostManager::CalculateGhostPosAndOri(GameObjHandle object, WebRushGhost* ghost)
{
    WebRushGhostData data;
    if (gpAPILogic->SendMessage(object, nullptr, WebRushGhostManager::kMsgGetGhostData, &data) == 1) {
        ghost->LandOri = data.LandOri;
        ghost->AimPos = data.AimPos;
        ghost->LandPos = data.HasLandPos != 0 ? data.LandPos : data.AimPos;
        return;
    }
    for (const PackageInteractiveObject& table : WebRushGhostManager::GetInteractiveObjects()) {
        if (!WebRushGhostManager::IsSearched(table))
            continue;
        for (uint32_t i = 0; i < table.Count; ++i) {
            if (table.Items[i].Object != object)
                continue;
            WebRushGhostManager::CalculateInteractiveGhostPosAndOri(table.Items[i], &ghost->AimPos, &ghost->LandPos,
                                                                    &ghost->LandOri);
            return;
        }
    }
}

// Returns where the hero's bone stands in the first frame of the cue's first animation. Without a
// parameter block, cue or animation it returns a default vector; the block is required even when
// the caller passes a cue.
BXVector3 ContextualGhostManager::CalculateGhostOffset(GameObjHandle object, ResourceHandle cue)
{
    // Looked up once, with the hero present at the first call, and reused by later calls.
    static const uint32_t sBone =
        gpAPI3dObj->FindBoneIndexFromCRC(PlayerData::smPlayerInfo.mhHero, nullptr, WebRushGhostManager::kHeroBoneName);
    const WebRushGhostParams* params = WebRushGhostParams::From(FindParams(object, WebRushGhostParams::kTypeId));
    if (params == nullptr)
        return BXVector3();
    if (cue == kNoResourceHandle)
        cue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                 params->Name(WebRushGhostParams::kAnimCueCRC));
    if (cue == kNoResourceHandle || gpAPIAnimation->AnimCueResourceGetAnimsCount(cue) == 0)
        return BXVector3();
    ResourceHandle first = kNoResourceHandle;
    gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &first);
    BXVector3 position;
    gpAPIAnimation->AnimGetBoneFirstFramePosition(PlayerData::smPlayerInfo.mhHero, nullptr, sBone, first, nullptr,
                                                  nullptr, nullptr, &position);
    return position;
}

// --- The pool ---------------------------------------------------------------------------------

void ContextualGhostManager::ClearPool()
{
    Pool.Clear();
}

// The last entry takes the freed place.
void ContextualGhostManager::RemoveAt(uint32_t index)
{
    // Order is not kept, so loops that remove while walking go from the end down: the entry moved
    // into the gap has already been visited. With [A, B, C], removing index 0 gives [C, B].
    BU_ASSERT(index < Pool.GetCount(), "pool index out of range");
    Pool[index] = Pool[Pool.GetCount() - 1];
    Pool.Erase(Pool.GetCount() - 1);
}

// Refreshes known ghosts, optionally drops the owner's others, then adds the rest; incoming is
// used up on the way. Example: pool X and Y of owner A, Z of B; A sends Y and W with replace. Y is
// refreshed, X dropped, W added, giving [Z, Y, W].
void ContextualGhostManager::UpdateGhostPool(GhostList& incoming, GameObjHandle owner, bool replace)
{
    for (uint32_t e = Pool.GetCount(); e-- > 0;) {
        bool matched = false;
        for (uint32_t i = incoming.GetCount(); i-- > 0;) {
            if (!SameGhost(incoming[i], Pool[e].Ghost))
                continue;
            // Only the ghost is replaced: the entry keeps its first owner, even if another one
            // sent the update, and takes the incoming positions as they are. Removing the match
            // from incoming keeps it from being added again below.
            Pool[e].Ghost = incoming[i];
            incoming[i] = incoming[incoming.GetCount() - 1];
            incoming.Erase(incoming.GetCount() - 1);
            matched = true;
        }
        if (!matched && replace && Pool[e].Owner == owner)
            RemoveAt(e);
    }
    // Runs after the removals so that freed places can be filled. Once the pool is full, the
    // remaining ghosts are dropped; no older entry gives way.
    for (const WebRushGhost& ghost : incoming) {
        if (Pool.IsFull())
            break;
        ContextualPoolEntry entry;
        entry.Owner = owner;
        entry.Ghost = ghost;
        WebRushDynamicGhostRegister& reg = entry.Ghost.Register;
        // Without a combat slot the positions are worked out from the object. With one, the
        // sender's positions stand and only the animation offset is computed.
        if (reg.CombatSlot == WebRushDynamicGhostRegister::kNoCombatSlot)
            CalculateGhostPosAndOri(reg.Object, &entry.Ghost);
        else
            reg.AnimOffset = CalculateGhostOffset(reg.Object, reg.AnimCue);
        Pool.PushBack(entry);
    }
}

// Copies the sender's ghosts, at most ten, because UpdateGhostPool alters its list. A message with
// ByOwner set and no ghosts gives an empty list, which removes the owner's entries that are in the
// pool.
void ContextualGhostManager::HandleAddContextualGhosts(const ContextualGhosts_MsgData* msg)
{
    GhostList incoming;
    const uint32_t count = msg->Ghosts != nullptr ? std::min(msg->Count, kPoolCapacity) : 0;
    for (uint32_t i = 0; i < count; ++i)
        incoming.PushBack(msg->Ghosts[i]);
    UpdateGhostPool(incoming, msg->Owner, msg->ByOwner != 0);
}

// Two independent passes: first everything of the owner if ByOwner is set, then each listed ghost,
// whoever owns it. A null list is valid and leaves just the first pass.
void ContextualGhostManager::HandleRemoveContextualGhosts(const ContextualGhosts_MsgData* msg)
{
    if (msg->ByOwner != 0)
        for (uint32_t e = Pool.GetCount(); e-- > 0;)
            if (Pool[e].Owner == msg->Owner)
                RemoveAt(e);
    if (msg->Ghosts == nullptr)
        return;
    for (uint32_t i = 0; i < msg->Count; ++i)
        for (uint32_t e = Pool.GetCount(); e-- > 0;)
            if (SameGhost(Pool[e].Ghost, msg->Ghosts[i]))
                RemoveAt(e);
}

// Removes the first entry for the object, whatever its cue or owner, and stops there. Walking
// upward works because the loop ends right after RemoveAt has reordered the pool.
void ContextualGhostManager::HandleRemoveContextualGhostFromTarget(GameObjHandle object)
{
    for (uint32_t e = 0; e < Pool.GetCount(); ++e) {
        if (Pool[e].Ghost.Register.Object == object) {
            RemoveAt(e);
            return;
        }
    }
}
