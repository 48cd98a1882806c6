/*
 * Keeps the lists of level objects the hero can web-rush to and routes the messages and actions
 * that change or query them. Entries live in a static array of tables shared by the managers: one
 * table per loaded package, allocated here, plus a table over this manager's own array for objects
 * registered at run time. A level-loaded message rebuilds a package's table by querying its
 * objects and reading their ghost parameter blocks; a kill message frees it. Hero and camera data
 * must be looked up before entries are built, since landing offsets are measured on the hero's
 * bone and the screen zones divide by the aspect ratio.
 */
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/GLLogicRegistry.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// The object query of a loaded package: the seven object types.
constexpr uint32_t kAllObjectTypes = 0x7F;
// Ghost types whose position is always computed at use time.
constexpr uint32_t kUseTimeTypes[] = {12, 7, 11, 4};

// A null block gives null data, so callers can walk a block list and test the result once instead
// of checking both the block and its data.
const BaseArgs* DataOf(const void* block)
{
    return block != nullptr ? static_cast<const GLParamBlock*>(block)->GetData() : nullptr;
}

// The type-4 land: which side of the wall the hero sees.
constexpr float kSideThreshold = 0.0f;
// The ground test: from this far above the aim point, this far down.
constexpr float kGroundRayLift = 1.0f;
// The depth counts from the lifted start, so the ray ends 4 units below the aim point: an aim at
// height 10 is tested from 11 down to 6. The lift lets ground lying exactly at the aim point be
// crossed instead of started on.
constexpr float kGroundRayDepth = 5.0f;

} // namespace

BaseObject* GLInstanciateWebRushGhostManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<WebRushGhostManager>(args, first, second);
}

// --- Life -------------------------------------------------------------------------------------

WebRushGhostManager::WebRushGhostManager(const BaseArgs* args) : BaseLogic(0, args)
{
    Cam = GhostCamera();
    // The handle has to be fetched before the lines below, which publish it in two statics and
    // store it as the owner of the table. The copy in PlayerData is the one the static entry
    // points send their messages to.
    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    smhWebRushManager = mhSelf;
    PlayerData::smhWebRushManager = mhSelf;
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupMask);
    gpAPIGameObj->SetGroupId(kSelf, nullptr, kGroupId);
    // With no slot left the manager runs without a table of its own: GetOwnTable then finds
    // nothing, and registering or unregistering a dynamic object does nothing.
    if (smInteractivePackages.IsFull())
        return;
    PackageInteractiveObject own;
    own.PackageId = PackageInteractiveObject::kOwnPackage;
    own.Capacity = kOwnCapacity;
    // The table points at the member array instead of allocated memory, so it must leave the
    // shared list before this manager is gone. The destructor sees to that through the owner
    // handle.
    own.Items = OwnObjects;
    own.Owner = mhSelf;
    smInteractivePackages.PushBack(own);
}

// Another manager may have taken the statics since (a new level's manager
// built before the old one goes): only what is still this one's is reset.
WebRushGhostManager::~WebRushGhostManager()
{
    ToLevelManager(kMsgRemoveListener);
    // The two statics are tested separately because a newer manager's handle may stand in one
    // without standing in the other. The priority floor and the centre zone are shared as well, so
    // they are reset only while the first static still names this manager.
    if (smhWebRushManager == mhSelf) {
        smuiMinGhostPriority = 0;
        smhWebRushManager = kNoGameObjHandle;
        ResetDefaultCenterZone();
    }
    if (PlayerData::smhWebRushManager == mhSelf)
        PlayerData::smhWebRushManager = kNoGameObjHandle;
    // Walks backwards because Erase closes the gap: going forwards, the table after an erased one
    // would move into the current index and be skipped. The owner test takes in both the manager's
    // own table and the package tables it allocated.
    for (unsigned i = smInteractivePackages.GetCount(); i-- > 0;) {
        if (smInteractivePackages[i].Owner != mhSelf)
            continue;
        // Frees the entries while the slot still holds their pointer, since Erase drops the slot.
        // For the own table FreeTable returns at once, as its entries are members of this object.
        FreeTable(smInteractivePackages[i]);
        smInteractivePackages.Erase(i);
    }
    for (WebRushInteractiveObject& entry : OwnObjects)
        entry.Reset();
    Possible.Clear();
    CombatProviders.Clear();
}

void WebRushGhostManager::Init()
{
    BaseLogic::Init();
    ScriptedClassCRC = GLLogicRegistry::ComputeClassId(kScriptedClassName);
    // Has to come before ResetDefaultCenterZone, which divides by the ratio read here.
    ReadCamAspect();
    ContextualManagerObject = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kContextualManagerName);
    ResetDefaultCenterZone();
    OutdoorParams = FindLimitBlock(kOutdoorLimitsName);
    IndoorParams = FindLimitBlock(kIndoorLimitsName);
    LevelObject = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kLevelObjectName);
    FindHero();
}

// The active camera's aspect ratio; a camera not there yet answers none
// (not above 0), which would turn the screen zones inside out: the ratio
// is asked again at the next request.
void WebRushGhostManager::ReadCamAspect()
{
    const GameObjHandle camera = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0);
    smfCamAspectRatio = gpAPICamera->GetAspectRatio(camera, nullptr);
}

// A level whose hero object goes by another name: the player's hero, so
// that distances are not measured from the world's origin. The player's
// hero may start after the manager: it is asked again once all have.
void WebRushGhostManager::FindHero()
{
    mhHero = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, kHeroName);
    if (mhHero == kNoGameObjHandle)
        mhHero = PlayerData::smPlayerInfo.mhHero;
    // The bone index belongs to the hero just found, so the two are always set together. A new
    // hero handle with an old index would measure landing offsets on the wrong bone.
    HeroBone = gpAPI3dObj->FindBoneIndexFromCRC(mhHero, nullptr, kHeroBoneName);
}

void WebRushGhostManager::PostInit()
{
    // The hero is looked up again before any table is built below, because each entry's animation
    // offset is read with the hero's handle and bone index.
    if (mhHero == kNoGameObjHandle)
        FindHero();
    ToLevelManager(kMsgAddListener);
    // The full package may already be active by the time this manager starts, so its table is
    // built here without waiting for a level-loaded message. Deleting first keeps a table that
    // already exists from being listed twice.
    if (gpAPIPackage->IsActivated(kFullPackage)) {
        DeleteStaticObjectTable(kFullPackage);
        CreateStaticObjectTable(kFullPackage);
    }
}

void WebRushGhostManager::ToLevelManager(uint32_t id) const
{
    // The message carries the address of this local copy, so the handle is only there for the
    // length of the SendMessage call; a receiver has to copy it to keep it.
    GameObjHandle self = mhSelf;
    gpAPILogic->SendMessage(gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kLevelManagerName), nullptr, id, &self);
}

// Returns the data of the first block of the limit type in the named resource, or null when the
// resource or such a block is absent. The result points into the resource and is not a copy.
const BaseArgs* WebRushGhostManager::FindLimitBlock(uint32_t resourceName)
{
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, resourceName);
    if (resource == kNoResourceHandle)
        return nullptr;
    const uint32_t count = gpAPIResource->GetParamBlockCount(resource);
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* block = DataOf(gpAPIResource->GetParamBlock(resource, i));
        if (block != nullptr && block->muiTypeId == kLimitBlockTypeId)
            return block;
    }
    return nullptr;
}

PackageInteractiveObject* WebRushGhostManager::GetOwnTable() const
{
    // Compares the entry array and not the package id, because the own table of every manager
    // carries the same kOwnPackage id and two managers can be in the list at once.
    for (PackageInteractiveObject& table : smInteractivePackages)
        if (table.Items == OwnObjects)
            return &table;
    return nullptr;
}

void WebRushGhostManager::ResetDefaultCenterZone()
{
    // The zone is set in screen fractions, so its width is divided by the aspect ratio to make it
    // look square: at a ratio of 2, it is half as wide as it is high in fractions. The tap zone
    // gets the same bounds as the centre zone.
    const float width = kResetZoneSize / smfCamAspectRatio;
    const float minX = kScreenCentre - width * 0.5f;
    const float maxX = kScreenCentre + width * 0.5f;
    const float minY = kScreenCentre - kResetZoneSize * 0.5f;
    const float maxY = kScreenCentre + kResetZoneSize * 0.5f;
    smfCenterZoneWidth = smfCenterTapZoneWidth = width;
    smfCenterZoneHeight = smfCenterTapZoneHeight = kResetZoneSize;
    smfCenterZoneMinX = smfCenterTapZoneMinX = minX;
    smfCenterZoneMaxX = smfCenterTapZoneMaxX = maxX;
    smfCenterZoneMinY = smfCenterTapZoneMinY = minY;
    smfCenterZoneMaxY = smfCenterTapZoneMaxY = maxY;
}

// --- Static entry points ----------------------------------------------------------------------

uint32_t WebRushGhostManager::RequestGhost(WebRushGhost* out, uint32_t capacity, GameObjHandle preferred)
{
    // The request lives on the stack and its count is read straight after the call, so this
    // depends on SendMessage running the handler before it returns. A posted message would answer
    // too late, into a dead object.
    WebRushGhostRequestData request;
    request.Ghosts = out;
    request.Capacity = capacity;
    request.Preferred = preferred;
    gpAPILogic->SendMessage(PlayerData::smhWebRushManager, nullptr, kMsgRequestGhost, &request);
    return request.Count;
}

void WebRushGhostManager::RequestWebRushBack()
{
    gpAPILogic->PostMessage(PlayerData::smhWebRushManager, nullptr, kMsgWebRushBack, nullptr, 0,
                            ENGINE_STATE_CURRENT_PHASE);
}

// --- Land conversion --------------------------------------------------------------------------

uint8_t WebRushGhostManager::ConvertToRealWebRushLand(uint32_t landType, WebRushGhost& ghost)
{
    // Authored land types 1 to 13 and what the rush performs for them; 0
    // and 4 depend on the scene.
    static constexpr uint8_t kFixedLand[] = {0, 6, 5, 4, 0, 9, 7, 8, 11, 15, 10, 1, 2, 8};
    constexpr uint32_t kGroundOrAir = 0;
    constexpr uint32_t kWall = 4;
    // The table has 14 entries, so 14 and above give no land. Slots 0 and 4 hold placeholders that
    // are never returned, since both types branch off before the lookup. Type 5, for example,
    // gives 9, the air land.
    if (landType >= sizeof(kFixedLand))
        return WEBRUSHLAND_NONE;
    if (landType == kGroundOrAir)
        return GroundBelow(ghost.AimPos.GetPos()) ? WEBRUSHLAND_GROUND : WEBRUSHLAND_AIR;
    if (landType != kWall)
        return kFixedLand[landType];

    // Direction from the hero to the aim point and the wall normal are both flattened to the
    // ground plane, so height differences do not sway the choice of side. The normal is taken from
    // the landing orientation's up axis and must be read before that orientation is rebuilt below.
    BXVector3 toAim = ghost.AimPos.GetPos() - PlayerData::GetHeroPos().GetTranslation();
    toAim.y = 0.0f;
    toAim.Normalize();
    BXVector3 normal = ghost.LandOri.GetUp();
    normal.y = 0.0f;
    normal.Normalize();
    // This is the height component of the cross product of the two flat vectors, so its sign tells
    // the side. With toAim (0,0,1), a normal of (1,0,0) gives 1 and WALL_B, a normal of (-1,0,0)
    // gives -1 and WALL_A. A wall met head on gives 0, which falls to WALL_A.
    const float side = toAim.z * normal.x - toAim.x * normal.z;
    // Changes the caller's ghost: up becomes the world's up and the flat wall normal becomes the
    // wanted facing. The up axis no longer holds the wall normal afterwards, so the conversion is
    // meant to run once on a ghost.
    ghost.LandOri.FromUpAndWantedAt(BXVector3::sUnitY, normal);
    return side > kSideThreshold ? WEBRUSHLAND_WALL_B : WEBRUSHLAND_WALL_A;
}

bool WebRushGhostManager::GroundBelow(const BXVector3& point)
{
    PSRayIntersectionIn ray;
    ray.start = point + BXVector3(0.0f, kGroundRayLift, 0.0f);
    ray.rayVector = BXVector3(0.0f, -kGroundRayDepth, 0.0f);
    ray.objectMask = kRayObjectFilter;
    ray.environmentMask = kRaySurfaceFilter;
    PSRayIntersectionOut hit;
    return gpAPIPhysic->RayIntersect(ray, hit) != 0;
}

// --- Parameter blocks -------------------------------------------------------------------------

const BaseArgs* WebRushGhostManager::FindParams(GameObjHandle object, uint32_t typeId)
{
    if (object == kNoGameObjHandle)
        return nullptr;
    const unsigned int count = gpAPIGameObj->GetParamBlockCount(object, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const BaseArgs* block = DataOf(gpAPIGameObj->GetParamBlock(object, nullptr, i));
        if (block != nullptr && block->muiTypeId == typeId)
            return block;
    }
    if (gpAPIGameObj->GetType(object, nullptr) != GAMEOBJ_3DOBJ)
        return nullptr;
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(object, nullptr);
    if (geometry == kNoResourceHandle)
        return nullptr;
    const uint32_t geometryCount = gpAPIResource->GetParamBlockCount(geometry);
    for (uint32_t i = 0; i < geometryCount; ++i) {
        const BaseArgs* block = DataOf(gpAPIResource->GetParamBlock(geometry, i));
        if (block != nullptr && block->muiTypeId == typeId)
            return block;
    }
    return nullptr;
}

// --- Tables -----------------------------------------------------------------------------------

// An object counts when one of its own ghost blocks, or for a 3D object
// one of its geometry's, is static.
bool WebRushGhostManager::CountsAsStatic(GameObjHandle object)
{
    const unsigned int count = gpAPIGameObj->GetParamBlockCount(object, nullptr);
    bool ownBlock = false;
    for (unsigned int i = 0; i < count; ++i) {
        const WebRushGhostParams* params =
            WebRushGhostParams::From(DataOf(gpAPIGameObj->GetParamBlock(object, nullptr, i)));
        if (params == nullptr)
            continue;
        ownBlock = true;
        if (params->Flag(WebRushGhostParams::kStatic))
            return true;
    }
    // An object with a ghost block of its own has already given its answer, so its geometry is not
    // asked. The geometry is read only when the object carries no ghost block at all.
    if (ownBlock || gpAPIGameObj->GetType(object, nullptr) != GAMEOBJ_3DOBJ)
        return false;
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(object, nullptr);
    if (geometry == kNoResourceHandle)
        return false;
    const uint32_t geometryCount = gpAPIResource->GetParamBlockCount(geometry);
    for (uint32_t i = 0; i < geometryCount; ++i) {
        const WebRushGhostParams* params = WebRushGhostParams::From(DataOf(gpAPIResource->GetParamBlock(geometry, i)));
        if (params != nullptr && params->Flag(WebRushGhostParams::kStatic))
            return true;
    }
    return false;
}

// Adds to the caller's count without clearing it, so the caller has to start from zero.
void WebRushGhostManager::GetStaticObjectCount(uint32_t package, uint32_t& count)
{
    // The full package is not walked for its count; it gets a fixed capacity.
    if (package == kFullPackage) {
        count += kOwnCapacity;
        return;
    }
    GetObjParams query;
    query.muiFlags = kAllObjectTypes | GetObjParams::kFlagPackage;
    query.muiPackageIndex = package;
    // The same query object must be passed to the first call and to each next one, as it carries
    // the filter for the whole walk.
    for (GameObjHandle object = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
         object != kNoGameObjHandle; object = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query))
        count += CountsAsStatic(object) ? 1 : 0;
}

void WebRushGhostManager::CreateStaticObjectTable(uint32_t package)
{
    uint32_t count = 0;
    GetStaticObjectCount(package, count);
    // Tests for a free slot before allocating, so the PushBack below cannot fail and leave the new
    // array without an owner. A package with no static ghost gets no table, and messages about its
    // objects then find none.
    if (count == 0 || smInteractivePackages.IsFull())
        return;
    WebRushInteractiveObject* items =
        AllocUtil::ConstructArray(AllocUtil::NewTable<WebRushInteractiveObject>(count, MEMALLOCTYPE_OBJECT), count);
    if (items == nullptr)
        return;
    PackageInteractiveObject table;
    table.PackageId = package;
    table.Capacity = count;
    table.Items = items;
    table.Owner = mhSelf;
    // Entries are added through the stored table, not the local one: the count grows in the table
    // that is passed on, and a count raised in the local copy would be lost.
    PackageInteractiveObject& added = *smInteractivePackages.PushBack(table);

    GetObjParams query;
    query.muiFlags = kAllObjectTypes | GetObjParams::kFlagPackage;
    query.muiPackageIndex = package;
    for (GameObjHandle object = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryFirst, &query);
         object != kNoGameObjHandle && !added.IsFull();
         object = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleQueryNext, &query))
        AddStaticObject(object, added, true, kNoGameObjHandle);
}

// The manager's own tables are not a package's: a package notice never
// frees them.
void WebRushGhostManager::DeleteStaticObjectTable(uint32_t package)
{
    if (package == PackageInteractiveObject::kOwnPackage)
        return;
    for (unsigned i = 0; i < smInteractivePackages.GetCount(); ++i) {
        PackageInteractiveObject& table = smInteractivePackages[i];
        if (table.Items == nullptr || table.PackageId != package)
            continue;
        FreeTable(table);
        // The reference above names a slot, which Erase fills with another table or drops, so the
        // function returns without touching it again.
        smInteractivePackages.Erase(i);
        return;
    }
}

void WebRushGhostManager::FreeTable(PackageInteractiveObject& table)
{
    if (table.PackageId == PackageInteractiveObject::kOwnPackage || table.Items == nullptr)
        return;
    AllocUtil::MemFree(table.Items, 1);
    // Clearing the pointer makes a second call on the same table harmless. The slot itself stays
    // in the list until the caller erases it.
    table.Items = nullptr;
}

bool WebRushGhostManager::AddStaticObject(GameObjHandle object, PackageInteractiveObject& table, bool isStatic,
                                          GameObjHandle target)
{
    const unsigned int count = gpAPIGameObj->GetParamBlockCount(object, nullptr);
    // Only the first matching block on the object itself is used, whereas the geometry loop below
    // adds an entry for each matching block. One object can therefore hold several entries in a
    // table.
    for (unsigned int i = 0; i < count; ++i) {
        const BaseArgs* block = DataOf(gpAPIGameObj->GetParamBlock(object, nullptr, i));
        const WebRushGhostParams* params = WebRushGhostParams::From(block);
        if (params != nullptr && params->Flag(WebRushGhostParams::kStatic) == isStatic)
            return AddStaticObject(object, block, table, target);
    }
    if (gpAPIGameObj->GetType(object, nullptr) != GAMEOBJ_3DOBJ)
        return false;
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(object, nullptr);
    if (geometry == kNoResourceHandle)
        return false;
    bool added = false;
    const uint32_t geometryCount = gpAPIResource->GetParamBlockCount(geometry);
    for (uint32_t i = 0; i < geometryCount; ++i) {
        const BaseArgs* block = DataOf(gpAPIResource->GetParamBlock(geometry, i));
        const WebRushGhostParams* params = WebRushGhostParams::From(block);
        if (params != nullptr && params->Flag(WebRushGhostParams::kStatic) == isStatic)
            added = AddStaticObject(object, block, table, target) || added;
    }
    return added;
}

bool WebRushGhostManager::AddStaticObject(GameObjHandle object, const BaseArgs* block, PackageInteractiveObject& table,
                                          GameObjHandle target)
{
    const WebRushGhostParams* params = WebRushGhostParams::From(block);
    if (params == nullptr)
        return false;
    // True means that the block is a ghost block, not that an entry was written: a full table
    // drops it and still answers true.
    if (table.IsFull())
        return true;
    BU_ASSERT(table.Items != nullptr, "a package table with room has no entries");
    WebRushInteractiveObject& entry = table.Items[table.Count++];
    entry.Reset();
    // The entry keeps a pointer into the parameter block, not a copy, so it must be removed before
    // the block's data goes away. Killing a level frees that package's whole table for this
    // reason.
    entry.Params = params;
    entry.Object = object;
    // A target handed in by the caller takes precedence over the one named in the block. With
    // neither, the entry keeps the target that Reset gave it.
    if (target != kNoGameObjHandle) {
        entry.Target = target;
    } else {
        const uint32_t targetName = params->Name(WebRushGhostParams::kTargetCRC);
        if (targetName != WebRushGhostParams::kNoName)
            entry.Target = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, targetName);
    }

    // Decides whether the position can be stored once. Any one reason is enough to compute it at
    // use time: either of two flags, a block that is not static, or one of the listed types. A
    // static block of type 7, for example, still gets no stored position.
    bool atUse = params->Flag(WebRushGhostParams::kOption94) || params->Flag(WebRushGhostParams::kAskPosition) ||
                 !params->Flag(WebRushGhostParams::kStatic);
    const uint32_t type = params->Word(WebRushGhostParams::kGhostType);
    for (uint32_t useTimeType : kUseTimeTypes)
        atUse = atUse || type == useTimeType;
    if (atUse) {
        entry.Flags |= WebRushInteractiveObject::kFlagPositionAtUse;
    } else {
        BXVector3 axes[3];
        BXVector3 position;
        gpAPIGameObj->GetPos(object, nullptr, &axes[0], &axes[1], &axes[2], &position);
        for (int row = 0; row < 3; ++row)
            entry.Orientation.SetRow(row, axes[row]);
        entry.Position.Init(position);
    }
    // Must come after the parameters and the object are set, since it reads the cue name from the
    // one and the active state from the other.
    InitAnimOffset(entry);
    return true;
}

// The result tells whether the cue exists, not whether an offset was measured. A cue without
// animations gives true with a zero offset; a missing cue gives false and leaves the output
// unwritten. Otherwise the offset is the hero bone's position in the first frame of the cue's
// first animation.
bool WebRushGhostManager::ComputeAnimOffset(const WebRushGhostParams& params, BXVector3& offset) const
{
    const ResourceHandle cue =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, params.Name(WebRushGhostParams::kAnimCueCRC));
    if (cue == kNoResourceHandle)
        return false;
    offset = BXVector3::sZero;
    if (gpAPIAnimation->AnimCueResourceGetAnimsCount(cue) == 0)
        return true;
    ResourceHandle anim = kNoResourceHandle;
    if (gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &anim) == 0)
        return true;
    BXVector3 axes[3];
    BXVector3 position;
    if (gpAPIAnimation->AnimGetBoneFirstFramePosition(mhHero, nullptr, HeroBone, anim, &axes[0], &axes[1], &axes[2],
                                                      &position))
        offset = position;
    return true;
}

void WebRushGhostManager::InitAnimOffset(WebRushInteractiveObject& entry) const
{
    BXVector3 offset;
    const bool hasCue = ComputeAnimOffset(*entry.Params, offset);
    if (!hasCue) {
        entry.AnimOffset = BXVector3::sZero;
        entry.Flags &= ~WebRushInteractiveObject::kFlagOffsetPending;
        return;
    }
    // For an inactive object the offset is marked invalid and the pending flag is left as it is,
    // so the entry can be told apart from one whose offset is truly zero.
    if (!gpAPIGameObj->IsActive(entry.Object, nullptr)) {
        entry.AnimOffset = BXVector3::sInvalid;
        return;
    }
    entry.AnimOffset = offset;
    entry.Flags &= ~WebRushInteractiveObject::kFlagOffsetPending;
}

PackageInteractiveObject* WebRushGhostManager::FindPackageTable(uint32_t package)
{
    // Searches from the newest table backwards, so if two tables share an id the one added last is
    // found.
    for (unsigned i = smInteractivePackages.GetCount(); i-- > 0;)
        if (smInteractivePackages[i].PackageId == package)
            return &smInteractivePackages[i];
    return nullptr;
}

bool WebRushGhostManager::IsListed(GameObjHandle object)
{
    for (const PackageInteractiveObject& table : smInteractivePackages)
        for (uint32_t i = 0; i < table.Count; ++i)
            if (table.Items[i].Object == object)
                return true;
    return false;
}

// The table's last entry takes the removed one's place.
bool WebRushGhostManager::RemoveFromTable(PackageInteractiveObject& table, GameObjHandle object)
{
    BU_ASSERT(table.Count <= table.Capacity, "a package table counts past its capacity");
    for (uint32_t i = 0; i < table.Count; ++i) {
        if (table.Items[i].Object != object)
            continue;
        // With five entries and the one at index 1 removed, entry 4 is copied to index 1, slot 4
        // is reset and the count becomes 4. The order of entries changes, so indices and pointers
        // into the table must not be kept across a removal.
        const uint32_t last = --table.Count;
        if (i != last)
            table.Items[i] = table.Items[last];
        table.Items[last].Reset();
        return true;
    }
    return false;
}

void WebRushGhostManager::RemoveStaticObject(GameObjHandle object)
{
    // The package handle is masked to the same form of id the tables are stored under. If that
    // package has no table, each table is searched instead, so an object filed elsewhere is still
    // removed.
    const uint32_t package = gpAPIGameObj->GetPackage(object, nullptr) & kPackageMask;
    if (PackageInteractiveObject* table = FindPackageTable(package)) {
        RemoveFromTable(*table, object);
        return;
    }
    for (PackageInteractiveObject& table : smInteractivePackages)
        RemoveFromTable(table, object);
}

void WebRushGhostManager::RegisterDynamicObject(GameObjHandle object, GameObjHandle target)
{
    PackageInteractiveObject* own = GetOwnTable();
    // The listed check covers the tables of all packages and managers, not just this one, so an
    // object already present as a static ghost is not added a second time as a dynamic one.
    if (own == nullptr || own->IsFull() || IsListed(object))
        return;
    AddStaticObject(object, *own, false, target);
}

void WebRushGhostManager::UnregisterDynamicObject(GameObjHandle object)
{
    if (PackageInteractiveObject* own = GetOwnTable())
        RemoveFromTable(*own, object);
}

void WebRushGhostManager::HandleActivateWebRushHotSpots(const BaseArgs* record)
{
    // The record comes from authored data of varying size, so it must be large enough to hold the
    // name array's header before that header is read.
    if (record == nullptr || !record->Covers(kHotSpotNames, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* names =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(record) + kHotSpotNames);
    const bool activate = record->ReadField<uint32_t>(kHotSpotActivate, 0) != 0;
    const unsigned count = names->GetCount(*record);
    // The count is tested first because element 0 exists only in a non-empty array. The element
    // must then reach past the end of its name field, or reading the name would run outside it.
    if (count == 0 || names->Get(0)->muiSize < WebRushGhostParams::kNameElementField + sizeof(uint32_t))
        return;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t name =
            names->Get(i)->ReadField<uint32_t>(WebRushGhostParams::kNameElementField, WebRushGhostParams::kNoName);
        const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, name);
        if (object == kNoGameObjHandle)
            continue;
        PackageInteractiveObject* table = FindPackageTable(gpAPIGameObj->GetPackage(object, nullptr) & kPackageMask);
        if (table == nullptr)
            continue;
        // The loop goes on after a match, because an object can have one entry for each ghost
        // block of its geometry and all of them have to switch together.
        for (uint32_t j = 0; j < table->Count; ++j) {
            WebRushInteractiveObject& entry = table->Items[j];
            if (entry.Object != object)
                continue;
            if (activate)
                entry.Flags |= WebRushInteractiveObject::kFlagEnabled;
            else
                entry.Flags &= ~WebRushInteractiveObject::kFlagEnabled;
        }
    }
}

void WebRushGhostManager::HandleRegisterForcedGhostObjects(GameObjHandle object)
{
    // The block is looked up before the old forced object is cleared, so a request for an object
    // without ghost parameters leaves the current one in place.
    const WebRushGhostParams* params = WebRushGhostParams::From(FindParams(object, WebRushGhostParams::kTypeId));
    if (params == nullptr)
        return;
    ClearForcedObject();
    ForcedObject.Object = object;
    ForcedObject.Params = params;
    InitAnimOffset(ForcedObject);
    ForcedObject.Flags = WebRushInteractiveObject::kInitialFlags;
    const uint32_t targetName = params->Name(WebRushGhostParams::kTargetCRC);
    if (targetName != WebRushGhostParams::kNoName)
        ForcedObject.Target = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, targetName);
}

void WebRushGhostManager::ClearForcedObject()
{
    ForcedObject.Reset();
}

// --- Messages and actions ---------------------------------------------------------------------

namespace {

// Copies the bytes out instead of casting the pointer, so the message data need not be aligned for
// T. The sender must supply at least sizeof(T) bytes, and T must be trivially copyable.
template <class T>
T Payload(const void* data)
{
    T value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

} // namespace

uint32_t WebRushGhostManager::HandleMessage(uint32_t id, void* data)
{
    // Each id handled here answers 1 even when its data is null and nothing was done; only unknown
    // ids reach the base class.
    switch (id) {
    case kMsgRaycastAnswer:
        if (data != nullptr)
            HandleRaycastRequest(static_cast<const PSRayIntersectionOut*>(data));
        return 1;
    case kMsgRequestGhost:
        if (data != nullptr)
            HandleGhostRequest(static_cast<WebRushGhostRequestData*>(data));
        return 1;
    case kMsgGetCenterGhost:
        if (data != nullptr)
            HandleGetCenterGhost(static_cast<WebRushGetCenterGhost_MsgData*>(data));
        return 1;
    case kMsgGetTransitionGhost:
        if (data != nullptr)
            HandleGetTransitionGhosts(static_cast<WebRushTransitionGhostData*>(data));
        return 1;
    // These ids are answered without any work, which keeps them from reaching the base class.
    case kMsgIgnoredA:
    case kMsgIgnoredB:
        return 1;
    case kMsgWebRushBack:
        if (data != nullptr) {
            auto* ghost = static_cast<WebRushGhost*>(data);
            if (IsIndoors())
                AskForInDoorsWebRushBack(ghost);
            else
                AskForOutDoorsWebRushBack(ghost);
        }
        return 1;
    case kMsgWebRushRetreat:
        if (data != nullptr)
            AskForWebRushRetreat(static_cast<WebRushGhost*>(data));
        return 1;
    case kMsgRegisterDynamic:
        if (data != nullptr)
            RegisterDynamicObject(Payload<GameObjHandle>(data), kNoGameObjHandle);
        return 1;
    case kMsgRegisterDynamicWithTarget:
        if (data != nullptr) {
            // The data is two handles in a row: the object first, then its target.
            const auto* pair = static_cast<const GameObjHandle*>(data);
            RegisterDynamicObject(Payload<GameObjHandle>(pair), Payload<GameObjHandle>(pair + 1));
        }
        return 1;
    case kMsgUnregisterDynamic:
        if (data != nullptr)
            UnregisterDynamicObject(Payload<GameObjHandle>(data));
        return 1;
    case kMsgAddStatic:
        if (data != nullptr) {
            const GameObjHandle object = Payload<GameObjHandle>(data);
            const uint32_t package = gpAPIGameObj->GetPackage(object, nullptr) & kPackageMask;
            // An object whose package has no table is dropped; no table is made for it here.
            if (PackageInteractiveObject* table = FindPackageTable(package))
                AddStaticObject(object, *table, true, kNoGameObjHandle);
        }
        return 1;
    case kMsgRemoveStatic:
        if (data != nullptr)
            RemoveStaticObject(Payload<GameObjHandle>(data));
        return 1;
    case kMsgLevelLoaded:
        if (data != nullptr) {
            const uint32_t package = Payload<uint32_t>(data) & kPackageMask;
            // The old table goes first, so loading a package again replaces its table and does not
            // leave two with the same id.
            DeleteStaticObjectTable(package);
            CreateStaticObjectTable(package);
        }
        return 1;
    case kMsgKillLevel:
        if (data != nullptr)
            DeleteStaticObjectTable(Payload<uint32_t>(data) & kPackageMask);
        return 1;
    case kMsgAddCombatProvider:
        if (data != nullptr) {
            const GameObjHandle provider = Payload<GameObjHandle>(data);
            bool present = false;
            // Each provider is listed at most once, which is why the removal below can stop at its
            // first match.
            for (GameObjHandle listed : CombatProviders)
                present = present || listed == provider;
            if (!present && !CombatProviders.IsFull())
                CombatProviders.PushBack(provider);
        }
        return 1;
    case kMsgRemoveCombatProvider:
        if (data != nullptr) {
            const GameObjHandle provider = Payload<GameObjHandle>(data);
            for (unsigned i = 0; i < CombatProviders.GetCount(); ++i) {
                if (CombatProviders[i] == provider) {
                    // Erase moves the later providers down and changes the count, so the loop ends
                    // right after it.
                    CombatProviders.Erase(i);
                    break;
                }
            }
        }
        return 1;
    case kMsgRegisterForced:
        if (data != nullptr)
            HandleRegisterForcedGhostObjects(Payload<GameObjHandle>(data));
        return 1;
    case kMsgClearForced:
        ClearForcedObject();
        return 1;
    case kMsgGhostDisplayed:
        if (data != nullptr)
            smbGhostDisplayed = Payload<uint8_t>(data) != 0;
        return 1;
    case kMsgCombatOnly:
        if (data != nullptr)
            smbCombatOnly = Payload<uint8_t>(data) != 0;
        return 1;
    case kMsgSectionReady:
        // Drops the priority floor and any zone set earlier, so a new section starts from the
        // defaults.
        smuiMinGhostPriority = 0;
        ResetDefaultCenterZone();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void WebRushGhostManager::HandleRegisterAction(const BaseArgs* record)
{
    // Same layout checks as for the hot spots: the array header must lie inside the record, and
    // the first element must be large enough to hold a name.
    if (!record->Covers(kActionNames, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    // A single word in the record picks the direction for the whole list: non-zero registers every
    // named object, zero or an absent word unregisters them.
    const bool doRegister = record->ReadField<uint32_t>(kActionWord, 0) != 0;
    const auto* names =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(record) + kActionNames);
    const unsigned count = names->GetCount(*record);
    if (count == 0 || names->Get(0)->muiSize < WebRushGhostParams::kNameElementField + sizeof(uint32_t))
        return;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t name =
            names->Get(i)->ReadField<uint32_t>(WebRushGhostParams::kNameElementField, WebRushGhostParams::kNoName);
        const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, name);
        if (doRegister)
            RegisterDynamicObject(object, kNoGameObjHandle);
        else
            UnregisterDynamicObject(object);
    }
}

uint32_t WebRushGhostManager::HandleAction(const ActionContext* context)
{
    // The base class gets the call when there is no action record, since the type id below could
    // not be read.
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs* record = context->mpAction;
    switch (record->muiTypeId) {
    case kActionRegisterDynamic:
        HandleRegisterAction(record);
        return 1;
    case kActionSetHint: {
        const uint32_t name = record->ReadField<uint32_t>(kActionWord, WebRushGhostParams::kNoName);
        // An action without a name clears the hint, just as the clear action does. A name is
        // resolved to a handle now, so an object that appears later under that name is not picked
        // up.
        HintObject = name == WebRushGhostParams::kNoName ? kNoGameObjHandle
                                                         : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, name);
        return 1;
    }
    case kActionClearHint:
        HintObject = kNoGameObjHandle;
        return 1;
    case kActionActivateHotSpots:
        HandleActivateWebRushHotSpots(record);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
