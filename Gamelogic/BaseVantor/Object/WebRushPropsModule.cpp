/*
 * Runs a prop that the hero can web rush to and bring down on the enemies around it. Idle updates
 * test distance and line of sight, and the result decides whether the prop offers itself as a
 * target. Being chosen warns nearby enemies, landing hands the hero mInteraction, and a further
 * message plays the prop's animation, whose event triggers the area damage. HandleAoeHit then sets
 * each target's damage, and a posted message moves the object to its pivot bone. Reset returns the
 * prop to its home position and to idle.
 */
#include "Gamelogic/BaseVantor/Object/WebRushPropsModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObject.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushInteractionData.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Settings = WebRushPropsModule::Settings;
using Upgrades = WebRushPropsModule::Upgrades;

// Answer to the save and restore messages, given whether or not a cursor came with them.
constexpr uint32_t kPassOn = 2;
constexpr uint32_t kPropTree = 0;
constexpr uint32_t kFirstBlock = 0;
constexpr float kfPi = 3.14159265358979f;
// An up axis no longer than this is replaced by a fixed one, because normalising it would divide
// by a length near zero.
constexpr float kfMinUpLength = 1e-6f;
// A bone-name array element: a header, then the name.
constexpr size_t kNameElementField = BaseArgs::kHeaderSize;
// NameArray turns down arrays whose first element is smaller than this, so reading the name cannot
// run past an element.
constexpr size_t kNameElementSize = kNameElementField + sizeof(uint32_t);
// Upgrades of the web rush that scale the prop's damage.
constexpr uint32_t kUpgradeLevel8 = 8;
constexpr uint32_t kUpgradeLevel9 = 9;
constexpr float kfNoScale = 1.0f;
// Update throttling: visible curve {near, delay, middle, delay, far,
// delay, cut-off}; the hidden curve never throttles near the prop.
constexpr float kfVisibleDelay = 0.5f;
constexpr float kfHiddenFar = 100.0f;
constexpr float kfHiddenCutOff = 5.0f;
// Object-primitive cache registrations: as a walkable prop, and for the
// crawl sphere mover.
constexpr unsigned int kPrimCacheFlags = 0x1000;
constexpr unsigned int kCrawlPrimCacheFlags = 4;
constexpr unsigned int kAllFaces = 0xFFFFFFFFu;
constexpr unsigned int kActiveCollisionFlag = 1;
constexpr unsigned int kResetCollisionFlags = 0x2 | 0x80;
// The area request.
constexpr uint32_t kAoeTag = 0x4E3F000F;
constexpr uint32_t kAoeObjectMask = 2;
constexpr uint32_t kAoeAreaFlags = AoeDataIn::kFlagAskOwner | AoeDataIn::kFlagWallsBlock;
constexpr uint32_t kAoeHitType = 3;
constexpr uint32_t kAoeHitFlags = 0x00100005;
constexpr uint32_t kAoeMarkedWord = 1;
constexpr uint32_t kUnsetWord = 0xFFFFFFFFu;
constexpr uint32_t kAnswerAvailable = 1;
constexpr uint32_t kAnswerUnavailable = 0;
constexpr uint8_t kHideContextual = 0;

// Finds a param block resource by name and returns the data of its first block. A missing name,
// API, resource or block gives null, so callers have a single failure to test.
const BaseArgs* FirstBlockOf(uint32_t name)
{
    if (name == WebRushPropsModule::kNoName || gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, kFirstBlock);
    return block != nullptr ? block->GetData() : nullptr;
}

// The first block of the type among the param blocks of the object's
// geometry (not the object's own).
const BaseArgs* GeometryBlock(GameObjHandle object, uint32_t typeId)
{
    if (gpAPI3dObj == nullptr || gpAPIResource == nullptr)
        return nullptr;
    // The blocks searched belong to the geometry resource, so objects that share a geometry share
    // the data found here.
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(object, nullptr);
    if (geometry == kNoResourceHandle)
        return nullptr;
    const uint32_t count = gpAPIResource->GetParamBlockCount(geometry);
    for (uint32_t i = 0; i < count; ++i) {
        const GLParamBlock* block = gpAPIResource->GetParamBlock(geometry, i);
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        if (data != nullptr && data->muiTypeId == typeId)
            return data;
    }
    return nullptr;
}

// Whether the object's own param blocks hold one of the type.
bool HasOwnBlock(GameObjHandle object, uint32_t typeId)
{
    const unsigned int count = GLAPIGameObj::GetParamBlockCount(object, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(object, nullptr, i));
        if (block != nullptr && block->GetData() != nullptr && block->GetData()->muiTypeId == typeId)
            return true;
    }
    return false;
}

// Bone-name arrays: accepted only when the stride covers the name and the
// elements lie inside the record; otherwise empty.
const GLArgBlockArray<BaseArgs>* NameArray(const BaseArgs& record, size_t offset)
{
    if (!record.Covers(offset, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    const auto* array =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&record) + offset);
    const uint32_t count = array->GetCount(record);
    // The count is tested first because Get(0) needs at least one element to look at.
    if (count == 0 || array->Get(0)->muiSize < kNameElementSize)
        return nullptr;
    return array;
}

uint32_t NameCount(const BaseArgs& record, size_t offset)
{
    const GLArgBlockArray<BaseArgs>* array = NameArray(record, offset);
    return array != nullptr ? array->GetCount(record) : 0;
}

uint32_t NameAt(const BaseArgs& record, size_t offset, uint32_t index)
{
    const GLArgBlockArray<BaseArgs>* array = NameArray(record, offset);
    // An index past the end gives kNoName, the same answer as an array that was turned down.
    if (array == nullptr || index >= array->GetCount(record))
        return WebRushPropsModule::kNoName;
    return array->Get(index)->ReadField<uint32_t>(kNameElementField, WebRushPropsModule::kNoName);
}

ResourceHandle FindAnim(uint32_t crc)
{
    if (gpAPIResource == nullptr || crc == WebRushPropsModule::kNoName)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, crc);
}

uint32_t FindBone(GameObjHandle object, uint32_t crc)
{
    return gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, crc) : WebRushPropsModule::kNoBone;
}

bool IsBone(uint32_t bone)
{
    // Valid indices lie below kNoBone, so kNoBone itself and anything above it count as missing.
    return bone < WebRushPropsModule::kNoBone;
}

bool IsFinite(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

BXVector3 HeroPosition()
{
    return PlayerData::GetHeroPos().GetTranslation();
}

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return pos;
}

} // namespace

uint32_t WebRushPropsModuleCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<WebRushPropsModule, WebRushPropsModule::Args>(buffer, args);
}

// Collects three data blocks: settings by the name in the arguments, upgrades by a fixed name, and
// ghost parameters from the object's geometry. Upgrades may be missing, in which case the damage
// and radius scales stay at 1; the other two are required.
WebRushPropsModule::WebRushPropsModule(const Args* args)
    : CompositeObjectBaseModule(STATE_COUNT, kLayerCount), mpArgs(args), mvHomePos(0.0f, 0.0f, 0.0f),
      mvLastHeroPos(0.0f, 0.0f, 0.0f), mvGhostOffset(0.0f, 0.0f, 0.0f), mvTargetPoint(0.0f, 0.0f, 0.0f),
      mmHomeOri(BXMatrix3::sIdentity), mAnimTree(kPropTree, kSelf), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&WebRushPropsModule::UpdateIdle),
               static_cast<TransitionFn>(&WebRushPropsModule::EnterIdle), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&WebRushPropsModule::UpdateActive),
               static_cast<TransitionFn>(&WebRushPropsModule::EnterActive), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    const uint32_t settings = args != nullptr ? args->ReadField<uint32_t>(Args::kSettingsCrc, kNoName) : kNoName;
    mpSettings = static_cast<const Settings*>(FirstBlockOf(settings));
    mpUpgrades = static_cast<const Upgrades*>(FirstBlockOf(Upgrades::kResourceName));
    mpGhostParams = WebRushGhostParams::From(GeometryBlock(mhSelf, WebRushGhostParams::kTypeId));
    if (mpSettings == nullptr || mpGhostParams == nullptr) {
        KillSelf();
        return;
    }
    if (gpAPIResource == nullptr)
        return;
    // Requests the discardable data of the prop, hero and ghost animations at construction, ahead
    // of their use. Names that resolve to no resource are skipped.
    for (const ResourceHandle anim :
         {FindAnim(ReadSettingWord(Settings::kPropAnim)), FindAnim(ReadSettingWord(Settings::kHeroAnim)),
          FindAnim(mpGhostParams->Name(WebRushGhostParams::kAnimCueCRC))})
        if (anim != kNoResourceHandle)
            gpAPIResource->LoadDiscardableData(anim);
}

WebRushPropsModule::~WebRushPropsModule()
{
    // Covers destruction while the crawl registration is still held; after a Deactivate the flag
    // is already false and nothing is left to undo.
    if (mbCrawlRegistered)
        SphereMoveOnCol::smObjPrimCache.Unregister(mhSelf);
    mbCrawlRegistered = false;
}

void WebRushPropsModule::KillSelf()
{
    // Clearing the settings marks the prop as dead for the rest of the class: OnModuleRegistered
    // returns early and the setting readers give zero.
    mpSettings = nullptr;
    GLAPIGameObj::Kill(mhSelf, nullptr);
}

float WebRushPropsModule::ReadSetting(size_t offset) const
{
    return mpSettings != nullptr ? mpSettings->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t WebRushPropsModule::ReadSettingWord(size_t offset) const
{
    return mpSettings != nullptr ? mpSettings->ReadField<uint32_t>(offset, 0) : 0;
}

uint32_t WebRushPropsModule::SendToHero(uint32_t id, void* data) const
{
    // The hero's handle is read at the time of each call, so a message goes to whichever object is
    // the hero then.
    if (gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, id, data);
}

// --- Registration -----------------------------------------------------------------------------

void WebRushPropsModule::OnModuleRegistered()
{
    if (mpSettings == nullptr)
        return;
    if (gpAPIAnimation != nullptr && gpAPIResource != nullptr)
        gpAPIAnimation->TreeInitializeFromResourceID(
            mhSelf, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kAnimTreeName));
    // PostApplyDamage moves the object to the pivot bone, so a prop without that bone cannot work
    // and is killed here.
    muiPivotBone = FindBone(mhSelf, ReadSettingWord(Settings::kPivotBone));
    if (!IsBone(muiPivotBone)) {
        KillSelf();
        return;
    }
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 home(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(mhSelf, nullptr, &right, &up, &at, &home);
    // The home position and orientation are kept so that Reset can put the prop back after
    // PostApplyDamage has moved it.
    mvHomePos = home;
    mmHomeOri = VantorModule::AxesOf(right, up, at);
    mvLastHeroPos = HeroPosition();
    BUVector3 first(0.0f, 0.0f, 0.0f);
    const ResourceHandle propAnim = FindAnim(ReadSettingWord(Settings::kPropAnim));
    // Without the animation, the API or a first frame for the pivot, the offset is zero and the
    // target point falls on the home position.
    if (propAnim == kNoResourceHandle || gpAPIAnimation == nullptr ||
        !gpAPIAnimation->AnimGetBoneFirstFramePosition(mhSelf, nullptr, muiPivotBone, propAnim, nullptr, nullptr,
                                                       nullptr, &first))
        first = BUVector3(0.0f, 0.0f, 0.0f);
    // The pivot's first-frame offset is turned by the home orientation and added to the home
    // position. With an unrotated prop at (10, 0, 5) and an offset of (0, 2, 0), the target point
    // is (10, 2, 5). Sight distance, enemy searches and area damage are all measured from it.
    mvTargetPoint = mvHomePos + BXVector3(first) * mmHomeOri;
    SetUpdateFrequency();
    ResolveRopeBones();
    muiRopeBoneIndex = 0;
    // The manager is looked up by name once; HandleWebRushLand sends its ghost messages to this
    // handle.
    mhContextualGhostMgr = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, ContextualGhostManager::kName);
    InitForceGhost();
    if (!HasOwnBlock(mhSelf, kCrawlBlock))
        SphereMoveOnCol::smObjPrimCache.Register(mhSelf, kPrimCacheFlags, kAllFaces);
}

void WebRushPropsModule::SetUpdateFrequency() const
{
    if (gpAPILogic == nullptr)
        return;
    const float sightMin = ReadSetting(Settings::kSightMinDistance);
    UpdateFrequencyParams params;
    UpdateFrequencyCurve& seen = params.curves[0];
    seen.nearDistance = 0.0f;
    seen.nearDelay = kfVisibleDelay;
    seen.middleDistance = sightMin;
    seen.middleDelay = kfVisibleDelay;
    seen.farDistance = ReadSetting(Settings::kSightMaxDistance);
    seen.farDelay = kfVisibleDelay;
    // The visible curve cuts off at the minimum sight distance plus the inner diameter: with a
    // minimum of 5 and an inner radius of 4, that is 5 + 2 * 4 = 13.
    seen.cutOffDistance = sightMin + 2.0f * ReadSetting(Settings::kInnerRadius);
    UpdateFrequencyCurve& hidden = params.curves[1];
    hidden.nearDistance = 0.0f;
    hidden.nearDelay = 0.0f;
    hidden.middleDistance = 0.0f;
    hidden.middleDelay = 0.0f;
    hidden.farDistance = kfHiddenFar;
    hidden.farDelay = 0.0f;
    hidden.cutOffDistance = kfHiddenCutOff;
    gpAPILogic->SetUpdateFrequency(mhSelf, nullptr, params);
}

// Four slots: names past them are ignored, and so are names the prop lacks.
void WebRushPropsModule::ResolveRopeBones()
{
    // The count and all slots are cleared first, so a repeated call does not add to the bones of
    // an earlier one.
    muiRopeBoneCount = 0;
    std::fill(std::begin(mauiRopeBones), std::end(mauiRopeBones), kNoBone);
    const uint32_t count = std::min(NameCount(*mpSettings, Settings::kRopeBones), kMaxRopeBones);
    for (uint32_t i = 0; i < count; ++i)
        mauiRopeBones[muiRopeBoneCount++] = FindBone(mhSelf, NameAt(*mpSettings, Settings::kRopeBones, i));
    BU_ASSERT(muiRopeBoneCount <= kMaxRopeBones, "rope bones overrun their slots");
}

// The base class is activated before the prop's own work and deactivated after it, so both run
// while the base is active. Clearing mbUsed makes a prop that was landed on usable again.
void WebRushPropsModule::Activate(LogicModuleEnabled_MsgData& data)
{
    CompositeObjectBaseModule::Activate(data);
    SetNextState(STATE_IDLE, 0);
    mbUsed = false;
    RegisterCrawl(true);
}

void WebRushPropsModule::Deactivate(LogicModuleDisabled_MsgData& data)
{
    SetNextState(kFirstSpecialState, 0);
    RegisterCrawl(false);
    CompositeObjectBaseModule::Deactivate(data);
}

// Keeps crawl registrations paired through mbCrawlRegistered: a second request to switch on, or
// off, leaves the cache alone. Activate, Deactivate and kMsgRegisterCrawl all come through here. A
// prop not marked crawlable returns before the flag changes, so it stays false.
void WebRushPropsModule::RegisterCrawl(bool on)
{
    if (ReadSettingWord(Settings::kCrawlable) == 0)
        return;
    if (on && !mbCrawlRegistered)
        SphereMoveOnCol::smObjPrimCache.Register(mhSelf, kCrawlPrimCacheFlags, kAllFaces);
    else if (!on && mbCrawlRegistered)
        SphereMoveOnCol::smObjPrimCache.Unregister(mhSelf);
    mbCrawlRegistered = on;
}

// --- The ghost --------------------------------------------------------------------------------

void WebRushPropsModule::InitForceGhost()
{
    if (mpGhostParams == nullptr)
        return;
    WebRushDynamicGhostRegister& reg = mGhost.Register;
    reg.Object = mhSelf;
    reg.LinkedObject = mhSelf;
    reg.AnimCue = FindAnim(mpGhostParams->Name(WebRushGhostParams::kAnimCueCRC));
    reg.LandType = mpGhostParams->Word(WebRushGhostParams::kLandType);
    if (mpGhostParams->Flag(WebRushGhostParams::kOption38))
        reg.Flags |= WebRushDynamicGhostRegister::kFlagOption38;
    // The register's object and cue must be filled in by now, since CalculateGhostOffset reads
    // both of them.
    mvGhostOffset = CalculateGhostOffset();
}

BXVector3 WebRushPropsModule::CalculateGhostOffset() const
{
    if (gpAPIAnimation == nullptr || gpAPI3dObj == nullptr || gpAPIResource == nullptr || gpAPIGameObj == nullptr)
        return BXVector3(0.0f, 0.0f, 0.0f);
    return ContextualGhostManager::CalculateGhostOffset(mGhost.Register.Object, mGhost.Register.AnimCue);
}

// Picks the anchor bone to land on and writes the aim position, landing position and landing
// orientation into mGhost, which UpdateIdle and the ghost position message then read. When no bone
// qualifies, it returns with the previous values still in place.
void WebRushPropsModule::CalculateGhostPos()
{
    if (mpGhostParams == nullptr || gpAPI3dObj == nullptr)
        return;
    const uint32_t count = mpGhostParams->NameCount(WebRushGhostParams::kAnchorBones);
    if (count == 0)
        return;
    // A lone anchor is taken without an angle or distance test, so the hero may come from any
    // side.
    if (count == 1) {
        const uint32_t bone = FindBone(mhSelf, mpGhostParams->NameAt(WebRushGhostParams::kAnchorBones, 0));
        if (!IsBone(bone))
            return;
        BUVector3 right, up, at, pos;
        gpAPI3dObj->BoneGetWorldPos(mhSelf, nullptr, bone, &right, &up, &at, &pos);
        mGhost.LandOri = VantorModule::AxesOf(right, up, at);
        mGhost.AimPos.Init(mhSelf, PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
        mGhost.LandPos.Init(mhSelf, bone, &mvGhostOffset, Enums::POSITIONOFFSET_BONE, nullptr);
        return;
    }
    // Several: the nearest bone whose front faces the hero within pi / n.
    const BXVector3 hero = HeroPosition();
    // The full turn is shared among the anchors: with four of them the limit is pi / 4, or 45
    // degrees to either side, which gives each a sector of 90 degrees.
    const float limit = kfPi / static_cast<float>(count);
    uint32_t best = kNoBone;
    float bestSq = 0.0f;
    BXMatrix3 bestOri;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bone = FindBone(mhSelf, mpGhostParams->NameAt(WebRushGhostParams::kAnchorBones, i));
        if (!IsBone(bone))
            continue;
        BUVector3 right(1.0f, 0.0f, 0.0f);
        BUVector3 up(0.0f, 1.0f, 0.0f);
        BUVector3 at(0.0f, 0.0f, 1.0f);
        BUVector3 pos(0.0f, 0.0f, 0.0f);
        gpAPI3dObj->BoneGetWorldPos(mhSelf, nullptr, bone, &right, &up, &at, &pos);
        // This vector runs from the hero to the bone, so an angle of zero means that the bone's at
        // axis points along the hero's line of approach.
        const BXVector3 d = BXVector3(pos) - hero;
        BXVector3 upAxis(up);
        if (upAxis.Length() <= kfMinUpLength)
            upAxis = BXVector3(0.0f, 0.0f, 1.0f);
        else
            upAxis.Normalize();
        // The angle is measured around the bone's own up axis, and its sign is dropped so that one
        // limit serves both sides.
        const float angle = std::fabs(MathUtil::Get2DVectorAngle(BXVector3(at), d, upAxis));
        if (angle > limit)
            continue;
        const float dSq = d.SquaredLength();
        // Squared distances give the same order as true ones without a root. The first bone within
        // the angle is taken whatever its distance, and on a tie the earlier one stays.
        if (best != kNoBone && dSq >= bestSq)
            continue;
        best = bone;
        bestSq = dSq;
        bestOri = VantorModule::AxesOf(right, upAxis, at);
    }
    // If every anchor is missing or turned too far, the ghost keeps its last landing place.
    if (best == kNoBone)
        return;
    mGhost.AimPos.Init(mhSelf, PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    mGhost.LandPos.Init(mhSelf, best, &mvGhostOffset, Enums::POSITIONOFFSET_OBJECT, nullptr);
    mGhost.LandOri = bestOri;
}

bool WebRushPropsModule::IsAvailable() const
{
    // Offered only while idle, with the last sight test passed, not landed on since the last
    // Activate or Reset, and not already chosen by the hero.
    return GetCurrentState(0) == STATE_IDLE && mbVisible && !mbUsed && !mbTargeted;
}

// --- States -----------------------------------------------------------------------------------

void WebRushPropsModule::EnterIdle(uint32_t)
{
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->HierarchyReset(mhSelf, nullptr, true);
    mfCheckTimer = 0.0f;
    // Drops the result of the earlier sight test, so the prop is unavailable after entering idle
    // until UpdateIdle passes a new one.
    mbVisible = false;
    mbTargeted = false;
}

void WebRushPropsModule::UpdateIdle(float)
{
    // The timer adds up the engine's clamped delta instead of the step's own argument; without the
    // engine API it stands still and no check is made.
    mfCheckTimer += gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
    if (mfCheckTimer < kfCheckInterval)
        return;
    mfCheckTimer = 0.0f;
    const BXVector3 hero = HeroPosition();
    // The stored hero position changes only once the threshold is passed, so slow movement adds up
    // over several checks until it counts. A hero who stands still costs no raycast.
    if ((hero - mvLastHeroPos).SquaredLength() <= kfMinHeroMoveSq)
        return;
    mvLastHeroPos = hero;
    const float sightMin = ReadSetting(Settings::kSightMinDistance);
    const float sightMax = ReadSetting(Settings::kSightMaxDistance);
    const float distSq = (mvTargetPoint - hero).SquaredLength();
    // The band is open at both ends: with limits of 5 and 20, a squared distance of 100 passes,
    // while 25 and 400 do not. Writing the test as a negation also turns away a distance that is
    // not a number. Outside the band the previous sight result stands.
    if (!(sightMin * sightMin < distSq && distSq < sightMax * sightMax))
        return;
    CalculateGhostPos();
    const BXVector3 land = mGhost.LandPos.GetPos();
    // A landing position that is not finite would make the ray meaningless, so the prop counts as
    // unseen until a later check.
    if (!IsFinite(land)) {
        mbVisible = false;
        return;
    }
    const BXVector3 heroUp = PlayerData::GetHeroPos().GetRow(1);
    // Each end is raised by kfSightLift along its own up axis, the hero's here and the ghost's
    // below, so the ray does not start or end right at the two positions.
    const BXVector3 from = hero + heroUp * kfSightLift;
    const BXVector3 to = land + mGhost.LandOri.GetUp() * kfSightLift;
    PSRayIntersectionOut out;
    // The prop ignores itself in the cast, as its own collision could otherwise block the view.
    // Without the physics API the hit is zero and the prop counts as visible.
    const unsigned int hit = gpAPIPhysic != nullptr
                                 ? PhysicUtil::Raycast(from, to - from, kfSightRadius, kSightObjectMask,
                                                       kSightEnvironmentMask, mhSelf, out, kSightFlags)
                                 : 0;
    mbVisible = hit == 0 || out.result == PSRayIntersectionOut::kResultNone;
}

void WebRushPropsModule::EnterActive(uint32_t)
{
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->SetCamVelocityMaskObj(mhSelf, nullptr, true);
    // Save writes this flag, so a prop saved once its animation has started is killed on restore.
    mbDestroyed = true;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimFlagsRemoveFromAllPrimitives(mhSelf, nullptr, kActiveCollisionFlag);
    // This search covers the wider outer radius and accepts enemies in combat, unlike the inner
    // search of CheckEnemiesInRange.
    FindEnemies(ReadSetting(Settings::kOuterRadius), true);
}

// Nothing needs stepping here: the prop waits for the animation event that HandleMessage passes to
// ApplyPropsDamage.
void WebRushPropsModule::UpdateActive(float) {}

void WebRushPropsModule::FindEnemies(float radius, bool acceptInCombat)
{
    CombatTableManager::CombatTableSpecialiseTargetting query;
    query.mpCentre = &mvTargetPoint;
    query.mfMaxRange = radius;
    query.mfMinRange = 0.0f;
    // The query holds the address of the member list, so the enemies found arrive in
    // maEnemiesInRange and not in a return value.
    query.mpResult = &maEnemiesInRange;
    CombatTableManager::ProcessGetTargetInRange(query, acceptInCombat);
}

// --- Enemies ----------------------------------------------------------------------------------

void WebRushPropsModule::CheckEnemiesInRange(bool warn)
{
    // Both lists are emptied so that the visible list holds only enemies of this search.
    // RemoveEnemiesForceIdle works on that list afterwards.
    maEnemiesInRange.Clear();
    maVisibleEnemies.Clear();
    // Only enemies truly near are warned, even those fighting the hero.
    FindEnemies(ReadSetting(Settings::kInnerRadius), false);
    for (const CombatTargettingData& entry : maEnemiesInRange) {
        PSRayIntersectionIn ray;
        // The ray runs from the enemy's eye height to a raised point above the target, so it asks
        // whether the enemy could see the prop.
        const BXVector3 from = PositionOf(entry.mhEnemy) + BXVector3(0.0f, kfEnemyEyeHeight, 0.0f);
        const BXVector3 to = mvTargetPoint + BXVector3(0.0f, kfTargetEyeHeight, 0.0f);
        ray.start = from;
        ray.rayVector = to - from;
        ray.ignoredObject = mhSelf;
        ray.requester = mhSelf;
        PSRayIntersectionOut out;
        const unsigned int result = gpAPIPhysic != nullptr ? gpAPIPhysic->RayIntersect(ray, out) : 0;
        // Only a hit on the environment hides the prop from an enemy; a hit on another object does
        // not. Once the list is full, further enemies are neither stored nor warned.
        if (result == PSRayIntersectionOut::kResultEnvironment || maVisibleEnemies.IsFull())
            continue;
        maVisibleEnemies.PushBack(entry.mhEnemy);
        // The warning is optional because FillInteractObjects also calls this, just to refresh the
        // list.
        if (warn && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(entry.mhEnemy, nullptr, BaseEnemy::kMsgThrowEvent, &kEnemyEvent,
                                    sizeof(kEnemyEvent), ENGINE_STATE_FLUSH_PHASE_0);
    }
}

// Ends the event that CheckEnemiesInRange posted to the visible enemies. The list is left as it
// is, so a second call sends the end again to those still active.
void WebRushPropsModule::RemoveEnemiesForceIdle()
{
    if (gpAPILogic == nullptr)
        return;
    for (const GameObjHandle enemy : maVisibleEnemies) {
        // An enemy may have been switched off or killed since the list was filled, so each handle
        // is checked again before sending.
        if (!GLAPIGameObj::IsActive(enemy, nullptr) || GLAPIGameObj::IsKilled(enemy, nullptr))
            continue;
        uint8_t event = kEnemyEvent;
        gpAPILogic->SendMessage(enemy, nullptr, BaseEnemyModule::kMsgEventEnd, &event);
    }
}

// --- Damage -----------------------------------------------------------------------------------

float WebRushPropsModule::GetRadiusScale() const
{
    if (mpUpgrades == nullptr)
        return kfNoScale;
    // The higher level is tested first and replaces the lower one instead of adding to it: with
    // scales of 1.5 for level 8 and 2 for level 9, a player with both gets 2, not 3.
    if (UpgradeManager::IsWebRushUpgradeUnlocked(kUpgradeLevel9))
        return mpUpgrades->ReadField<float>(Upgrades::kLevel9RadiusScale, kfNoScale);
    if (UpgradeManager::IsWebRushUpgradeUnlocked(kUpgradeLevel8))
        return mpUpgrades->ReadField<float>(Upgrades::kLevel8RadiusScale, kfNoScale);
    return kfNoScale;
}

// Follows the same order as GetRadiusScale, with level 9 taking the place of level 8, and a scale
// of 1 when no upgrade applies or its data is missing.
float WebRushPropsModule::GetDamageScale() const
{
    if (mpUpgrades == nullptr)
        return kfNoScale;
    if (UpgradeManager::IsWebRushUpgradeUnlocked(kUpgradeLevel9))
        return mpUpgrades->ReadField<float>(Upgrades::kLevel9DamageScale, kfNoScale);
    if (UpgradeManager::IsWebRushUpgradeUnlocked(kUpgradeLevel8))
        return mpUpgrades->ReadField<float>(Upgrades::kLevel8DamageScale, kfNoScale);
    return kfNoScale;
}

void WebRushPropsModule::FillAoeRequest(AoeDataIn& request) const
{
    // The request is cleared first, so fields not named below hold their defaults whatever the
    // caller passed in.
    request = AoeDataIn{};
    PSSphereCastIn& cast = request.mCast;
    cast.tag = kAoeTag;
    cast.size = sizeof(PSSphereCastIn);
    cast.requester = mhSelf;
    cast.centre = mvTargetPoint;
    // Upgrades widen the whole area: an outer radius of 6 with a radius scale of 1.5 reaches 9.
    cast.radius = ReadSetting(Settings::kOuterRadius) * GetRadiusScale();
    cast.flags = 0;
    cast.objectMask = kAoeObjectMask;
    cast.unused = 0;
    cast.disableMask = 0;
    cast.exclusionMask = 0;
    cast.ignoredObject = kNoGameObjHandle;
    cast.userWord = 0;
    request.mfGrowthTime = 0.0f;
    request.muiAreaFlags = kAoeAreaFlags;
    AoeHitSettings& hit = request.mHit;
    hit.muiType = kAoeHitType;
    hit.muiElement = 0;
    hit.muiSetting1 = kAoeMarkedWord;
    hit.mfSetting2 = 1.0f;
    hit.muiSetting3 = 0;
    hit.mauiUnused[0] = 0;
    hit.mauiUnused[1] = kUnsetWord;
    hit.mauiUnused[2] = 0;
    // The damage range stays at zero because the amount depends on each target's distance;
    // HandleAoeHit writes it into the prepared hit.
    hit.miMinDamage = 0;
    hit.miMaxDamage = 0;
    hit.muiCode = 0;
    hit.muiHitFlags = kAoeHitFlags;
    // The hero is named as the attacker, while the prop is the requester of the cast.
    hit.mhAttacker = PlayerData::smPlayerInfo.mhHero;
    hit.mhSource = kNoGameObjHandle;
    request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
    request.muiGroupMaskFilter = 0;
    request.mfStartRadius = 0.0f;
}

void WebRushPropsModule::ApplyPropsDamage()
{
    AoeDataIn request;
    FillAoeRequest(request);
    AoeManager::ExecuteAoe(request);
    // The warned enemies are released once the area has been requested, which ends the event they
    // were given when the prop was chosen.
    RemoveEnemiesForceIdle();
    SetNextState(kFirstSpecialState, 0);
    if (gpAPIAnimation != nullptr) {
        AnimCueGetParams cue;
        // The cue to stop is found by the same name under which StartPropAnim played it; the two
        // must stay equal.
        cue.muiNameCRC = kPropCue;
        gpAPIAnimation->AnimCueStop(mhSelf, nullptr, cue);
    }
    // Posted instead of called, so the object is not moved while the animation event that led here
    // is still being handled.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhSelf, nullptr, kMsgPostDamage, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_0);
}

// The inner test scales the squared radius by the radius scale, not by its
// square: props tuned with the upgrades rely on that band.
void WebRushPropsModule::HandleAoeHit(AoeHitData& hit)
{
    // The hero often stands close to the prop, so a hit on the hero is cancelled before anything
    // else is done with it.
    if (hit.mhTarget == PlayerData::smPlayerInfo.mhHero) {
        hit.mbCancel = 1;
        return;
    }
    if (GLAPIGameObj::GetGroupId(hit.mhTarget, nullptr) == kHeroCombatGroup)
        SendToHero(VantorCombat::kMsgHoldStreak, nullptr);
    // Set before the null test below, so the hit is marked even when there is no prepared record
    // to write damage into.
    hit.mbSendAsPrepared = 1;
    if (hit.mpHit == nullptr)
        return;
    const float inner = ReadSetting(Settings::kInnerRadius);
    const float distSq = (PositionOf(hit.mhTarget) - hit.mCentre).SquaredLength();
    // With an inner radius of 4 and a scale of 1.5 the limit is 16 * 1.5 = 24, so the inner band
    // ends at about 4.9 and not at 6.
    const bool inside = distSq <= inner * inner * GetRadiusScale();
    const uint32_t damage = ReadSettingWord(inside ? Settings::kInnerDamage : Settings::kOuterDamage);
    // The clamp comes before the conversion, as turning a negative float into an unsigned integer
    // is undefined. The fraction is then cut off: a damage of 25 with a scale of 1.5 gives 37.5
    // and is stored as 37.
    const float scaled = std::max(0.0f, static_cast<float>(damage) * GetDamageScale());
    hit.mpHit->damage = static_cast<int32_t>(static_cast<uint32_t>(scaled));
}

// Runs from the message that ApplyPropsDamage posts. It moves the object's origin to where the
// animation left the pivot bone, then fires the damage actions, which go out even without the 3D
// object API.
void WebRushPropsModule::PostApplyDamage()
{
    if (gpAPI3dObj != nullptr) {
        BUVector3 right(1.0f, 0.0f, 0.0f);
        BUVector3 up(0.0f, 1.0f, 0.0f);
        BUVector3 at(0.0f, 0.0f, 1.0f);
        BUVector3 pivot(0.0f, 0.0f, 0.0f);
        gpAPI3dObj->BoneGetWorldPos(mhSelf, nullptr, muiPivotBone, &right, &up, &at, &pivot);
        BUVector3 objectUp(0.0f, 1.0f, 0.0f);
        BUVector3 objectAt(0.0f, 0.0f, 1.0f);
        // The object's own axes are read and passed back unchanged, so only its position moves;
        // the pivot's axes are not used.
        GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, &objectUp, &objectAt, nullptr);
        GLAPIGameObj::SetPos(mhSelf, nullptr, &objectUp, &objectAt, &pivot);
        const BUVector3 zero(0.0f, 0.0f, 0.0f);
        // Bone 0 returns to a zero local position because the object itself has taken over the
        // move; an offset left in the bone would be added on top of it.
        gpAPI3dObj->BoneSetLocalPos(mhSelf, nullptr, 0, nullptr, nullptr, &zero);
    }
    FireActions(Args::kOnDamageActions);
}

void WebRushPropsModule::Reset()
{
    // Puts collision flags back on the reset primitive before the prop returns to its home
    // position.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(mhSelf, nullptr, muiResetPrimitive, kResetCollisionFlags);
    const BUVector3 up = mmHomeOri.GetUp();
    const BUVector3 at = mmHomeOri.GetAt();
    const BUVector3 home = mvHomePos;
    // Undoes the move made by PostApplyDamage, using the position and axes stored in
    // OnModuleRegistered.
    GLAPIGameObj::SetPos(mhSelf, nullptr, &up, &at, &home);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(ArkelSenseTingle::smhMyHandle, nullptr, ArkelSenseTingle::kMsgResetBaseEffect, nullptr,
                                0, ENGINE_STATE_FLUSH_PHASE_0);
    muiRopeBoneIndex = 0;
    maEnemiesInRange.Clear();
    maVisibleEnemies.Clear();
    if (mpGhostParams != nullptr && gpAPI3dObj != nullptr) {
        const uint32_t material = gpAPI3dObj->FindMaterialIndexFromCRC(
            mhSelf, nullptr, mpGhostParams->Name(WebRushGhostParams::kMaterialCRC));
        gpAPI3dObj->MaterialSwap(mhSelf, nullptr, material, material);
    }
    // Clearing this is needed for the prop to be offered again, as EnterIdle resets the visible
    // and targeted flags but not this one.
    mbUsed = false;
    InitForceGhost();
    SetNextState(STATE_IDLE, 0);
}

// --- Messages ---------------------------------------------------------------------------------

void WebRushPropsModule::HandleChosen(WebRushGhost& ghost)
{
    // While this is set, IsAvailable answers no. HandleNoLongerTarget or a new entry into idle
    // clears it.
    mbTargeted = true;
    // The land type is written into the ghost that came with the message, so the sender sees the
    // change.
    ghost.Register.LandType = kLandType;
    // The interaction is prepared now because HandleWebRushLand hands out its address without
    // initialising it again.
    mInteraction.Init(this, mhSelf);
    float distance = kfWantedLandDistance;
    SendToHero(VantorWebRush::kMsgWantedLandDistance, &distance);
    CheckEnemiesInRange(true);
}

// Undoes HandleChosen when the hero turns to something else: the prop can be targeted again and
// the warned enemies are released. mbUsed is left alone, so a prop already landed on stays
// unavailable.
void WebRushPropsModule::HandleNoLongerTarget()
{
    mbTargeted = false;
    SendToHero(VantorCombat::kMsgStartStreakTimer, nullptr);
    RemoveEnemiesForceIdle();
}

void WebRushPropsModule::HandleWebRushLand(WebRushInteractionData& data)
{
    FireActions(Args::kOnLandActions);
    mbUsed = true;
    // The verdict and module are filled in before the logic API is tested, so the hero gets an
    // answer even when the ghost messages cannot be sent. The module is a member of this prop, so
    // the pointer is good only as long as the prop exists.
    data.mucVerdict = WebRushInteractionData::kRunModule;
    data.mpModule = &mInteraction;
    if (gpAPILogic == nullptr)
        return;
    uint8_t display = kHideContextual;
    gpAPILogic->SendMessage(mhContextualGhostMgr, nullptr, ContextualGhostManager::kMsgDisplay, &display);
    // The request lives on the stack and points at mGhost, so it is sent at once; a posted message
    // could be read after this function has returned.
    ContextualGhosts_MsgData remove;
    remove.Ghosts = &mGhost;
    remove.Count = 1;
    remove.Owner = kNoGameObjHandle;
    remove.ByOwner = 0;
    gpAPILogic->SendMessage(mhContextualGhostMgr, nullptr, ContextualGhostManager::kMsgRemoveGhosts, &remove);
}

void WebRushPropsModule::StartPropAnim()
{
    if (gpAPIAnimation != nullptr) {
        AnimCueGetParams cue;
        cue.muiNameCRC = kPropCue;
        AnimCuePlayParams play;
        play.muiCue = FindAnim(ReadSettingWord(Settings::kPropAnim));
        play.muiFlags = VantorWebRushInteraction::kPlayFlags;
        play.muiBone = AnimTreeHelper::kDefaultPlayValue;
        gpAPIAnimation->AnimCuePlay(mhSelf, nullptr, cue, &play);
    }
    // The state changes even when there was no animation API to play the cue; EnterActive then
    // marks the prop as destroyed and strips its active collision flag.
    SetNextState(STATE_ACTIVE, 0);
}

void WebRushPropsModule::FillRopeEnd(RopeEnd_MsgData& request) const
{
    if (request.mpRope == nullptr)
        return;
    // An index at or past the count gives kNoBone, so a prop without rope bones has its rope end
    // attached to no particular bone.
    const uint32_t bone = muiRopeBoneIndex < muiRopeBoneCount ? mauiRopeBones[muiRopeBoneIndex] : kNoBone;
    request.mpRope->mEndPt.Init(mhSelf, bone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    request.mpRope->mfFadeTime = kfRopeEndFadeTime;
}

// Rebuilds the sender's object list from zero: the prop itself first if its ghost parameters ask
// for that, then the enemies that can see it. The enemy search replaces maVisibleEnemies without
// sending new warnings.
void WebRushPropsModule::FillInteractObjects(WebRushDynamicGhostRegister& reg)
{
    reg.InteractCount = 0;
    if (mpGhostParams != nullptr && mpGhostParams->Word(WebRushGhostParams::kInteractMode) == 1)
        reg.InteractObjs[reg.InteractCount++] = mhSelf;
    CheckEnemiesInRange(false);
    for (const GameObjHandle enemy : maVisibleEnemies) {
        // The list has a fixed size, so enemies that no longer fit are left out; the prop, added
        // first, keeps its place.
        if (reg.InteractCount >= WebRushDynamicGhostRegister::kMaxInteractObjs)
            break;
        reg.InteractObjs[reg.InteractCount++] = enemy;
    }
}

uint32_t WebRushPropsModule::Restore(uint8_t*& cursor)
{
    uint32_t word = 0;
    // Copied bytewise, since a cursor into a packed save buffer need not be aligned for a 32-bit
    // read.
    std::memcpy(&word, cursor, sizeof(word));
    // Any value other than kSavedStanding kills the prop, not just kSavedDestroyed.
    if (word != kSavedStanding)
        GLAPIGameObj::Kill(mhSelf, nullptr);
    // The cursor moves by four bytes on both outcomes, matching what Save wrote; otherwise
    // whatever is read next would start at the wrong place.
    cursor += sizeof(uint32_t);
    return kPassOn;
}

uint32_t WebRushPropsModule::Save(uint8_t*& cursor)
{
    // Restore reads exactly one 32-bit word, so a change to what is written here needs the same
    // change there.
    const uint32_t word = mbDestroyed ? kSavedDestroyed : kSavedStanding;
    std::memcpy(cursor, &word, sizeof(word));
    cursor += sizeof(uint32_t);
    return kPassOn;
}

// Casts each payload to the type its message implies and passes it to the matching handler.
// Handled messages return 1 even when a null payload left nothing to do; a break leads to the base
// class.
uint32_t WebRushPropsModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEvent: {
        const auto* event = static_cast<const AnimEvent_MsgData*>(data);
        // Other animation events, and one without data, go on to the base class.
        if (event != nullptr && event->muiId == kEventApplyDamage) {
            ApplyPropsDamage();
            return 1;
        }
        break;
    }
    case kMsgRegisterCrawl:
        // The message is acted on and still reaches the base class, unlike most of the cases here.
        if (data != nullptr)
            RegisterCrawl(*static_cast<const uint8_t*>(data) != 0);
        break;
    case kMsgHighlight:
        return 1;
    case AoeManager::kMsgAoeHit:
        if (data != nullptr)
            HandleAoeHit(*static_cast<AoeHitData*>(data));
        return 1;
    case kMsgChosen:
        if (data != nullptr)
            HandleChosen(*static_cast<WebRushGhost*>(data));
        return 1;
    case kMsgNoLongerTarget:
        HandleNoLongerTarget();
        return 1;
    case kMsgGhostPosition:
        if (data != nullptr) {
            auto* answer = static_cast<WebRushGhostData*>(data);
            // The answer is a copy of the ghost as CalculateGhostPos last left it; nothing is
            // recomputed for the query.
            answer->AimPos = mGhost.AimPos;
            answer->LandPos = mGhost.LandPos;
            answer->LandOri = mGhost.LandOri;
            answer->HasLandPos = 1;
        }
        return 1;
    case kMsgActivate:
        Reset();
        return 1;
    case kMsgWebRushLand:
        if (data != nullptr)
            HandleWebRushLand(*static_cast<WebRushInteractionData*>(data));
        return 1;
    case kMsgStartPropAnim:
        StartPropAnim();
        return 1;
    case kMsgIsAvailable:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = IsAvailable() ? kAnswerAvailable : kAnswerUnavailable;
        return 1;
    case CompositeObject::kMsgRestoreCursor:
        // The payload is the address of the caller's cursor. Both pointers are tested, and passing
        // the cursor by reference lets Restore advance it for the caller.
        return data != nullptr && *static_cast<uint8_t**>(data) != nullptr ? Restore(*static_cast<uint8_t**>(data))
                                                                           : kPassOn;
    case CompositeObject::kMsgSaveCursor:
        return data != nullptr && *static_cast<uint8_t**>(data) != nullptr ? Save(*static_cast<uint8_t**>(data))
                                                                           : kPassOn;
    case kMsgRopeEnd:
        if (data != nullptr)
            FillRopeEnd(*static_cast<RopeEnd_MsgData*>(data));
        return 1;
    case kMsgPostDamage:
        PostApplyDamage();
        return 1;
    case kMsgInteractObjects:
        if (data != nullptr)
            FillInteractObjects(*static_cast<WebRushDynamicGhostRegister*>(data));
        return 1;
    default:
        break;
    }
    return CompositeObjectBaseModule::HandleMessage(id, data);
}

uint32_t WebRushPropsModule::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionIdle:
        // A prop in STATE_UNUSED is not brought back to idle, though the action still counts as
        // handled.
        if (GetCurrentState(0) != STATE_UNUSED)
            SetNextState(STATE_IDLE, 0);
        return 1;
    case kActionNoState:
        SetNextState(kFirstSpecialState, 0);
        return 1;
    default:
        return CompositeObjectBaseModule::HandleAction(context);
    }
}

// Sends the action list found at the given byte offset of the argument record; landing and damage
// each pass their own. Missing arguments, or a record too short to hold the list header, fire
// nothing.
void WebRushPropsModule::FireActions(size_t offset) const
{
    if (mpArgs == nullptr || !mpArgs->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpArgs) + offset);
    // The context is built with the prop's own handle, and the record goes along with the list
    // that was found in it.
    ActionContext context(mhSelf, 0);
    TriggerUtil::SendActions(*mpArgs, *list, &context, TriggerDebugInfo());
}
