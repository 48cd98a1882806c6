/*
 * Keeps a pool of shots and fires them in volleys, driven by messages and a single state. A start
 * message picks a preset and requests Firing; updates there book a step after physics, which
 * derives a lead point and a miss radius from the hero's movement, asks the control whether this
 * hunter may fire, plans directions and hands them to idle shots. The same pass updates shots in
 * flight and turns those that end into trigger actions and hits. A stop message blocks new
 * volleys, and the state is left once no shot is flying. The control's budget links the steps:
 * volleys and collisions write it, and it must be at or below zero before a volley.
 */
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_ProjectileModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/Manager/HunterControl.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/ProjectileDraw.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Presets = GLArgBlockArray<BaseArgs>;
using Settings = Hunter_ProjectileModule::Settings;
using Preset = Hunter_ProjectileModule::Preset;

// Degrees to radians: 30 * kDegree is about 0.5236.
constexpr float kDegree = 0.017453292f;
constexpr float kfTiny = 1e-6f;
// The square of kfTiny, for tests on squared lengths that save a square root.
constexpr float kfTinySquared = 1e-12f;
// Each coordinate of the aim point is jittered by up to this much.
constexpr float kfAimJitter = 0.1f;
constexpr float kfHitScale = 1.0f;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kNoSaved = 0;
// An action's own values start right behind the common block header.
constexpr uint32_t kActionValues = BaseArgs::kHeaderSize;

// Works on a copy, so the caller's vector keeps its length.
BXVector3 Unit(const BXVector3& v)
{
    BXVector3 out = v;
    out.TryNormalize();
    return out;
}

} // namespace

Hunter_ProjectileModule::Hunter_ProjectileModule(const Settings* settings) : BaseModule(STATE_COUNT)
{
    SetStateFn(STATE_FIRING, static_cast<StepFn>(&Hunter_ProjectileModule::UpdateFiring),
               static_cast<TransitionFn>(&Hunter_ProjectileModule::EnterFiring),
               static_cast<TransitionFn>(&Hunter_ProjectileModule::ExitFiring), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Must be set before PresetCount and UpdatePreset, which both read it. With no presets the
    // index stays kNoPreset, which no count exceeds, so mpPreset stays null.
    mpSettings = settings;
    if (PresetCount() != 0)
        muiPresetIndex = 0;
    UpdatePreset();
    const uint32_t name = settings != nullptr ? settings->ReadField<uint32_t>(Settings::kTemplate, kNoName) : kNoName;
    mhTemplate = name != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, name) : kNoGameObjHandle;
    // Without a template the pool is left uninitialized, so its shots have no object to copy.
    if (mhTemplate == kNoGameObjHandle)
        return;
    GLAPIGameObj::Activate(mhTemplate, nullptr, 0);
    for (Projectile& shot : maShots)
        shot.Initialize(mhTemplate, settings);
}

// The pool owns the objects of its shots and kills them here; a shot that never got one is
// skipped.
Hunter_ProjectileModule::~Hunter_ProjectileModule()
{
    for (Projectile& shot : maShots) {
        if (shot.GetObject() != kNoGameObjHandle)
            GLAPIGameObj::Kill(shot.GetObject(), nullptr);
    }
}

// Until a control is set, CanFireVolley refuses, so the gun can be in Firing without launching
// anything.
void Hunter_ProjectileModule::SetControl(GameObjHandle control, uint32_t identifier)
{
    mhControl = control;
    muiIdentifier = identifier;
}

const Projectile& Hunter_ProjectileModule::GetShot(uint32_t i) const
{
    // The caller must keep i below kShotCount; the assert states that rule, no error value is
    // returned.
    BU_ASSERT(i < kShotCount, "gun shot index past the pool");
    return maShots[i];
}

uint32_t Hunter_ProjectileModule::PresetCount() const
{
    if (mpSettings == nullptr)
        return 0;
    return Presets::At(*mpSettings, Settings::kPresets).GetCount(*mpSettings, Preset::kFieldsEnd);
}

// An empty or unreadable preset array leaves no preset: the gun then fires
// nothing.
void Hunter_ProjectileModule::UpdatePreset()
{
    const Preset* preset = nullptr;
    if (muiPresetIndex < PresetCount())
        preset = static_cast<const Preset*>(Presets::At(*mpSettings, Settings::kPresets).Get(muiPresetIndex));
    // The same preset again needs no new curve lookups. A change to null goes on, so the old
    // preset's curves are cleared too.
    if (preset == mpPreset)
        return;
    mpPreset = preset;
    const auto curve = [preset](uint32_t offset) {
        const uint32_t name = preset != nullptr ? preset->ReadField<uint32_t>(offset, kNoName) : kNoName;
        return name != kNoName ? GLAPIResource::FindResourceFromCRC(CM_RESOURCE_CURVE, name) : kNoResourceHandle;
    };
    mhMissCurveA = curve(Preset::kMissCurveA);
    mhMissCurveB = curve(Preset::kMissCurveB);
}

// Start and stop are handled here; other ids go to the base module.
uint32_t Hunter_ProjectileModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStart: {
        if (data != nullptr) {
            uint32_t index = 0;
            std::memcpy(&index, data, sizeof(index));
            // An index out of range, or no data at all, keeps the preset chosen before. Only the
            // index changes here; EnterFiring refreshes mpPreset from it.
            if (index < PresetCount())
                muiPresetIndex = index;
        }
        // A start cancels a stop that is still waiting for its last shots.
        mbStopping = false;
        mfRunningMax = 0.0f;
        SetNextState(STATE_FIRING, 0);
        return 1;
    }
    case kMsgStop:
        Stop();
        return 1;
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

uint32_t Hunter_ProjectileModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    return id == kMsgIgnored ? 1 : BaseModule::HandleMessageWhenActive(id, data);
}

// Enabling the module requests no state: firing waits for kMsgStart.
void Hunter_ProjectileModule::Activate(LogicModuleEnabled_MsgData&)
{
    SetNextState(kNoState, 0);
}

void Hunter_ProjectileModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    DeactivateShots();
    SetNextState(kNoState, 0);
}

int32_t Hunter_ProjectileModule::DifficultyIndex(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return -1;
    const BaseArgs& action = *context->mpAction;
    // The block may be too short to hold the values, so its extent is checked before the cast
    // reads behind the header.
    if (!action.Covers(kActionValues, sizeof(GLArgMultiValue<int, 1>)))
        return -1;
    const auto& values =
        *reinterpret_cast<const GLArgMultiValue<int, 1>*>(reinterpret_cast<const uint8_t*>(&action) + kActionValues);
    return DDT::GetVar(values, action, -1);
}

uint32_t Hunter_ProjectileModule::HandleAction(const ActionContext* context)
{
    if (TriggerHelper::ActionId(context) != kActionPreset)
        return BaseModule::HandleAction(context);
    const int32_t index = DifficultyIndex(context);
    // The sign is tested first because -1 means no value. An index that fails leaves the preset
    // alone, yet the action still counts as handled.
    if (index >= 0 && static_cast<uint32_t>(index) < PresetCount()) {
        muiPresetIndex = static_cast<uint32_t>(index);
        // Applied at once rather than at the next start, so a gun already firing plans its next
        // volley from the new preset.
        UpdatePreset();
    }
    return 1;
}

// Every flying shot ends within 0.1 to 2.0 s.
void Hunter_ProjectileModule::Stop()
{
    // Blocks new volleys while the state keeps running, so that shots in flight are still updated
    // and their endings handled.
    mbStopping = true;
    for (Projectile& shot : maShots) {
        shot.ExpireSoon();
    }
}

// Ends shots silently: HandleProjectileExplosion isn't called, so no actions fire and no hit is
// posted. Planned directions are dropped with them.
void Hunter_ProjectileModule::DeactivateShots()
{
    for (Projectile& shot : maShots) {
        if (shot.IsActive())
            shot.Deactivate();
    }
    muiPlannedCount = 0;
    muiPlannedNext = 0;
}

void Hunter_ProjectileModule::EnterFiring(uint32_t)
{
    UpdatePreset();
    DeactivateShots();
    mfRunningMax = 0.0f;
}

void Hunter_ProjectileModule::UpdateFiring(float)
{
    // Booked anew on each update. The muzzle, hero position and velocity are thus read after
    // physics has moved things in this frame.
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<StepFn>(&Hunter_ProjectileModule::PostPhysicUpdateFiring));
}

// Clears the stop flag and the pool before telling the hunter, so a handler of kMsgEnded finds the
// gun already idle.
void Hunter_ProjectileModule::ExitFiring(uint32_t)
{
    mbStopping = false;
    DeactivateShots();
    gpAPILogic->SendMessage(kSelf, nullptr, kMsgEnded, nullptr);
}

float Hunter_ProjectileModule::PresetField(uint32_t offset, float fallback) const
{
    return mpPreset != nullptr ? mpPreset->ReadField<float>(offset, fallback) : fallback;
}

float Hunter_ProjectileModule::Curve(ResourceHandle curve, float x) const
{
    // A missing curve gives 0. For the miss radius that means no sphere, and ComputeConstraintPos
    // leaves the aim as it is.
    return curve != kNoResourceHandle ? gpAPICurve->GetYFromXAbs(curve, x) : 0.0f;
}

bool Hunter_ProjectileModule::CanFireVolley(const BXVector3& heroPoint, const BXVector3& origin) const
{
    if (mbStopping || mpPreset == nullptr || mhControl == kNoGameObjHandle)
        return false;
    // Starts as a value that can't equal the identifier, so a control that leaves it untouched
    // doesn't grant the turn.
    uint32_t focus = ~muiIdentifier;
    gpAPILogic->SendMessage(mhControl, nullptr, HunterControl::kMsgGetFocus, &focus);
    if (focus != muiIdentifier)
        return false;
    const float minDistance = PresetField(Preset::kMinDistance, 0.0f);
    // Compares squares, and a hero exactly at the minimum distance is still too close: with 5, a
    // squared distance of 25 refuses.
    if ((heroPoint - origin).SquaredLength() <= minDistance * minDistance)
        return false;
    // Here the start value works the other way: a budget left untouched stays 0 and allows the
    // volley.
    float budget = 0.0f;
    gpAPILogic->SendMessage(mhControl, nullptr, HunterControl::kMsgGetBudget, &budget);
    return budget <= 0.0f;
}

uint32_t Hunter_ProjectileModule::PlanVolley(const Preset& preset, const BXVector3& origin, const BXVector3& intercept,
                                             float missRadius, BXVector3* directions, BXVector3& rolledSide)
{
    const auto field = [&preset](uint32_t offset) { return preset.ReadField<float>(offset, 0.0f); };
    // Capped to the pool size, which is also the length of maPlanned, so the loop below can't
    // write past the buffer.
    const uint32_t shots = std::min(preset.ReadField<uint32_t>(Preset::kShotsPerVolley, 0), kShotCount);
    if (shots == 0)
        return 0;
    BXVector3 aim = intercept;
    aim.x += ProjectileDraw::Range(-kfAimJitter, kfAimJitter);
    aim.y += ProjectileDraw::Range(-kfAimJitter, kfAimJitter);
    aim.z += ProjectileDraw::Range(-kfAimJitter, kfAimJitter);
    // Comes after the jitter; the other way round, the jitter could move the aim back inside the
    // miss sphere.
    ComputeConstraintPos(origin, aim, intercept, missRadius);
    const BXVector3 dir = Unit(aim - origin);
    BXVector3 side = BXVector3::sUnitY ^ dir;
    // An aim almost straight up or down makes the cross product with Y vanish, so X supplies the
    // side axis instead.
    if (side.SquaredLength() < kfTinySquared)
        side = BXVector3::sUnitX ^ dir;
    side.TryNormalize();
    BXVector3 up = dir ^ side;

    const float roll = ProjectileDraw::Range(field(Preset::kRollMin), field(Preset::kRollMax)) * kDegree;
    // The sign is drawn apart from the size: a range of 10 to 20 degrees gives rolls of 10 to 20
    // or -20 to -10, with nothing in between. Turning side and up by the same angle keeps them
    // perpendicular.
    const float sign = ProjectileDraw::Range(-1.0f, 1.0f) > 0.0f ? 1.0f : -1.0f;
    side.Rotate(dir, sign * roll);
    up.Rotate(dir, sign * roll);
    rolledSide = side;

    // A lone shot goes straight down the aim; the fan below would divide by shots - 1, which is
    // zero here.
    if (shots == 1) {
        directions[0] = dir;
        return 1;
    }
    const float fan = ProjectileDraw::Range(field(Preset::kFanMin), field(Preset::kFanMax)) * kDegree;
    for (uint32_t k = 0; k < shots; ++k) {
        // Spreads the shots evenly from -fan/2 to +fan/2. With a 30 degree fan and 4 shots the
        // angles are -15, -5, 5 and 15.
        const float a = -fan * 0.5f + static_cast<float>(k) * fan / static_cast<float>(shots - 1);
        directions[k] = dir * std::cos(a) + up * std::sin(a);
    }
    return shots;
}

void Hunter_ProjectileModule::PostPhysicUpdateFiring(float dt)
{
    const BXVector3 heroPoint = Projectile::GetHeroAimPos();
    // Shared by all projectiles, so it is set before any shot is updated or launched in this pass.
    Projectile::smvVantorPos = heroPoint;
    const BXVector3 origin = Projectile::GetMuzzlePos();
    BXVector3 heroVelocity;
    gpAPIPhysic->GetLinearVelocity(PlayerData::smPlayerInfo.mhHero, nullptr, heroVelocity);

    // Curve A maps hero speed to a value whose maximum is kept until the next start or entry, and
    // curve B maps that maximum to the miss radius. If curve A yields 3, 5, then 2, curve B is
    // read at 5 on the third frame: slowing down doesn't lower its input.
    mfRunningMax = std::max(mfRunningMax, Curve(mhMissCurveA, heroVelocity.Length()));
    const float missRadius = Curve(mhMissCurveB, mfRunningMax);
    BXVector3 intercept = heroPoint;
    const BaseArgs* firstPhase =
        mpPreset != nullptr ? Presets::At(*mpPreset, Preset::kPhases).Get(*mpPreset, 0, Projectile::Phase::kFieldsEnd)
                            : nullptr;
    // The lead uses the lowest speed of the preset's first phase, or 0 when there is no such
    // phase.
    const float speed = firstPhase != nullptr ? firstPhase->ReadField<float>(Projectile::Phase::kSpeedMin, 0.0f) : 0.0f;
    PhysicUtil::ComputeAimPos(intercept, heroVelocity, origin, speed);

    muiPlannedCount = 0;
    if (CanFireVolley(heroPoint, origin)) {
        const float interval =
            ProjectileDraw::Range(PresetField(Preset::kIntervalMin, 0.0f), PresetField(Preset::kIntervalMax, 0.0f));
        // Writing the interval to the control holds back the next volley, since CanFireVolley
        // wants that budget at or below zero.
        gpAPILogic->SendMessage(mhControl, nullptr, HunterControl::kMsgSetBudget, const_cast<float*>(&interval));
        muiPlannedCount = PlanVolley(*mpPreset, origin, intercept, missRadius, maPlanned, mRolledSide);
        muiPlannedNext = 0;
    }

    const auto* phases = mpPreset != nullptr ? &Projectile::PhaseList::At(*mpPreset, Preset::kPhaseList) : nullptr;
    muiFlyingCount = 0;
    for (Projectile& shot : maShots) {
        // A slot whose shot ends in this pass is not refilled until a later one, because both
        // outcomes reach the continue.
        if (shot.IsActive()) {
            if (shot.Update(dt))
                ++muiFlyingCount;
            else
                HandleProjectileExplosion(shot);
            continue;
        }
        // A launch that fails leaves the direction for the next free shot.
        if (muiPlannedNext >= muiPlannedCount)
            continue;
        const BXVector3& direction = maPlanned[muiPlannedNext];
        if (!shot.Launch(origin, direction, mpPreset, phases))
            continue;
        ++muiPlannedNext;
        // The normal is perpendicular to the shot's direction and to the rolled side, so the plane
        // holds both. For a shot with no fan angle the normal is the rolled up axis.
        shot.SetPlaneNormal(Unit(direction ^ mRolledSide));
        shot.AddFlags(Projectile::kFlagLocked);
    }
    // Directions left without a free shot are dropped.
    muiPlannedCount = 0;
    muiPlannedNext = 0;
    // Shots launched in this pass aren't in the count, but a stopping gun launches none, so zero
    // really means that nothing is flying.
    if (mbStopping && muiFlyingCount == 0)
        SetNextState(kNoState, 0);
}

void Hunter_ProjectileModule::HandleProjectileExplosion(Projectile& shot)
{
    const uint16_t flags = shot.GetFlags();
    ActionContext context(shot.GetObject(), kNoSaved);
    const auto fire = [this, &context](uint32_t offset) { TriggerHelper::Fire(mpSettings, offset, &context); };
    // One cause is reported even if several flags are set, the earliest in this chain winning:
    // impact with expired fires just the impact actions.
    if ((flags & Projectile::kFlagImpact) != 0)
        fire(Settings::kImpactActions);
    else if ((flags & Projectile::kFlagCause2) != 0)
        fire(Settings::kCause2Actions);
    else if ((flags & Projectile::kFlagExpired) != 0)
        fire(Settings::kExpiryActions);
    else if ((flags & Projectile::kFlagBlast) != 0)
        fire(Settings::kBlastActions);

    // Collision is tested apart from the cause above. Striking anything, not just the hero, writes
    // the cool-down to the control and so delays the next volley.
    if ((flags & Projectile::kFlagCollided) != 0 && mpPreset != nullptr) {
        const GameObjHandle hit = shot.GetHitObject();
        if (hit != kNoGameObjHandle && hit == PlayerData::smPlayerInfo.mhHero)
            fire(Settings::kHeroHitActions);
        float coolDown = PresetField(Preset::kCoolDown, 0.0f);
        if (mhControl != kNoGameObjHandle)
            gpAPILogic->SendMessage(mhControl, nullptr, HunterControl::kMsgSetBudget, &coolDown);
        if (hit != kNoGameObjHandle) {
            HitData record;
            record.type = mpPreset->ReadField<uint32_t>(Preset::kHitType, 0);
            // The cast drops the fraction: 12.9 becomes 12.
            record.damage = static_cast<int32_t>(PresetField(Preset::kDamage, 0.0f));
            record.setting2 = kfHitScale;
            record.attacker = shot.GetObject();
            record.source = kNoGameObjHandle;
            record.origin = shot.GetPosition();
            // The cool-down also serves as the target's invincibility time.
            record.invincibility.duration = coolDown;
            HitData::PostHit(hit, record); // only objects that take hits
        }
    }
    // Fires for every ended shot, after the cause's own actions and any hit.
    fire(Settings::kExplosionActions);
}

// Treats the sphere as a cone seen from origin: an aim inside the cone is turned outward to its
// edge, keeping its distance from origin.
void Hunter_ProjectileModule::ComputeConstraintPos(const BXVector3& origin, BXVector3& aim, const BXVector3& centre,
                                                   float radius)
{
    if (radius < kfTiny)
        return;
    const BXVector3 toCentre = centre - origin;
    const float distanceSquared = toCentre.SquaredLength();
    // From inside or on the sphere there is no cone to leave, and the root below would get a value
    // of zero or less.
    if (distanceSquared <= radius * radius)
        return;
    const BXVector3 toAim = aim - origin;
    const float aimLength = toAim.Length();
    if (aimLength < kfTiny)
        return;
    const BXVector3 u = toCentre / std::sqrt(distanceSquared);
    // Cosine of the cone's half angle, whose sine is radius / distance. Radius 6 at distance 10
    // gives sine 0.6 and k = 0.8.
    const float k = std::sqrt(1.0f - radius * radius / distanceSquared);
    const BXVector3 w = toAim / aimLength;
    const float along = w * u;
    // A smaller cosine is a wider angle, so the line already misses the sphere. With k = 0.8, an
    // aim at 0.7 stays and one at 0.9 is moved.
    if (along < k)
        return;
    const BXVector3 across = w - u * along;
    // An aim straight at the centre points to no side, so there is no direction to push it in and
    // it stays unchanged.
    if (across.SquaredLength() <= kfTinySquared)
        return;
    // Rebuilds the direction from the sideways part times the sine and the central part times the
    // cosine, 0.6 and 0.8 in the example, which has unit length before aimLength scales it.
    aim = origin + (Unit(across) * std::sqrt(1.0f - k * k) + u * k) * aimLength;
}
