/*
 * Keeps one shared list of target handles and picks the best of them on request. Registration and
 * removal either change smTargetList at once or, when IsDeferred says so, post a message that
 * HandleMessage later turns into the same change. GetBestTarget walks the list, asks targets for
 * their aiming point and priority by message, and drops those out of range, off direction or
 * hidden. The survivors compete for as many slots as the query has entries, first by priority and
 * then by score.
 */
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// The best score a target can reach: on the aiming line, at the origin.
constexpr float kfWantedScore = 32.0f;
// The two weights add up to kfWantedScore, so change all three together; otherwise an ordinary
// target on the aiming line could outscore a wanted one of the same priority.
constexpr float kfLateralWeight = 25.0f;
constexpr float kfDepthWeight = 7.0f;
constexpr int32_t kEmptyPriority = -1;
// Below this squared length the horizontal direction is left unnormalised.
constexpr float kfMinHorizontalSquared = 1e-12f;
// The line-of-sight ray stops this short of the target, but is never
// shorter than kfMinSightRay.
constexpr float kfSightRayShortening = 1.0f;
constexpr float kfMinSightRay = 0.5f;
constexpr float kfSightRayRadius = 0.25f;
// Filters that meet the static environment and solid objects.
constexpr uint32_t kSightRayFlags = 64;
constexpr uint32_t kSightRayObjectMask = 1;
constexpr uint32_t kSightRayEnvironmentMask = 128;

// An empty slot has priority -1, so a target of priority 0 or more beats it whatever its score.
// FLT_MAX keeps a target of priority -1 from taking it, since no score is greater.
struct KeptEntry {
    GameObjHandle mhTarget = kNoGameObjHandle;
    float mfScore = FLT_MAX;
    int32_t miPriority = kEmptyPriority;
};

// Ties lose, so an equal target never pushes out one that is already kept.
bool Beats(int32_t priority, float score, const KeptEntry& entry)
{
    return priority > entry.miPriority || (priority == entry.miPriority && score > entry.mfScore);
}

// The first kept entry (in kept order) the target beats; null for none.
KeptEntry* FirstBeaten(KeptEntry* kept, unsigned int count, int32_t priority, float score)
{
    for (unsigned int i = 0; i < count; ++i) {
        if (Beats(priority, score, kept[i]))
            return &kept[i];
    }
    return nullptr;
}

// The shared list changes only in the single-threaded part of the update,
// never while objects are being built.
bool IsDeferred()
{
    if (gpAPILogic != nullptr && (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing()))
        return true;
    return !gpAPIEngine->IsInSingleThreadedState();
}

GameObjHandle Resolve(GameObjHandle target)
{
    // The alias means whichever object is calling at the time, so the shared list and posted
    // messages need the real handle.
    return target == WebshotTargetModule::kCallingObject ? GLAPIGameObj::GetGameObj(target, nullptr) : target;
}

BXVector3 AimPointOf(GameObjHandle target)
{
    PositionHelper aim;
    // A result of 0 means the target gave no aiming point, and its object's position is used
    // instead.
    if (gpAPILogic->SendMessage(target, nullptr, WebshotTargetModule::kMsgGetAimPoint, &aim) != 0)
        return aim.GetPos();
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(target, nullptr, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

int32_t PriorityOf(GameObjHandle target)
{
    int32_t priority = WebshotTargetModule::kDefaultPriority;
    // The result is ignored because a target that doesn't answer leaves the preset priority in
    // place.
    gpAPILogic->SendMessage(target, nullptr, WebshotTargetModule::kMsgGetPriority, &priority);
    return priority;
}

float IntegerPower(float value, uint32_t exponent)
{
    float result = 1.0f;
    for (uint32_t i = 0; i < exponent; ++i)
        result *= value;
    return result;
}

bool IsOnScreen(const BXVector3& point)
{
    BUVector3 screen(0.0f, 0.0f, 0.0f);
    gpAPICamera->WorldToScreen(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, point,
                               GLAPICamera::kWorldToScreenUnclamped, screen);
    // Only depth and screen height are tested here; the sideways direction is left to the cone
    // test in GetBestTarget.
    return screen.z >= 0.0f && screen.y >= 0.0f && screen.y <= 1.0f;
}

// True when the environment blocks the shot from `from` at the target.
bool HitEnv(const BXVector3& from, const BXVector3& to, GameObjHandle target)
{
    float height = 0.0f;
    gpAPILogic->SendMessage(target, nullptr, WebshotTargetModule::kMsgGetSightHeight, &height);
    BXVector3 ray = to + BXVector3(0.0f, height, 0.0f) - from;
    const float length = std::sqrt(ray.SquaredLength());
    // A distance of 10 gives a ray of 9, and a distance of 1.2 gives 0.5 rather than 0.2. A zero
    // distance is left alone to avoid dividing by it.
    if (length > 0.0f)
        ray = ray * (std::max(length - kfSightRayShortening, kfMinSightRay) / length);
    PSRayIntersectionIn query;
    query.start = from;
    query.rayVector = ray;
    query.radius = kfSightRayRadius;
    query.flags = kSightRayFlags;
    query.objectMask = kSightRayObjectMask;
    query.environmentMask = kSightRayEnvironmentMask;
    // No object is excluded from the query, so stopping the ray short helps keep the target's own
    // body from counting as a hit.
    query.ignoredObject = PSRayIntersectionIn::kNoObject;
    PSRayIntersectionOut result;
    return gpAPIPhysic->RayIntersect(query, result) != 0;
}

// Places a wanted target in the kept entries, once per query entry that
// wants it; true when it was placed at least once.
bool PlaceWanted(const BaseArray<WebshotTargetModule::WebshotTargetInfo>& targets, GameObjHandle target,
                 int32_t priority, KeptEntry* kept, unsigned int& wanted)
{
    bool placed = false;
    for (const WebshotTargetModule::WebshotTargetInfo& info : targets) {
        if (info.mhWantedTarget != target)
            continue;
        // Beating needs a strictly higher score, so a target wanted by two entries can't overwrite
        // its own first slot. With two empty slots and priority 4, the first pass takes slot 0 and
        // the second, tied there at 32, takes slot 1.
        KeptEntry* entry = FirstBeaten(kept, targets.GetCount(), priority, kfWantedScore);
        if (entry == nullptr)
            continue;
        --wanted;
        *entry = {target, kfWantedScore, priority};
        placed = true;
    }
    return placed;
}

} // namespace

WebshotTargetModule::~WebshotTargetModule()
{
    UnregisterTarget(kCallingObject);
}

uint32_t WebshotTargetModule::HandleMessage(uint32_t id, void* data)
{
    // Each of the three messages needs its payload.
    if (data == nullptr)
        return 0;
    switch (id) {
    case kMsgRegisterTarget: {
        GameObjHandle target;
        // The handle comes from the payload and need not be this module's owner. The result is 1
        // even when AddToList refuses it.
        std::memcpy(&target, data, sizeof(target));
        AddToList(target);
        return 1;
    }
    case kMsgUnregisterTarget: {
        GameObjHandle target;
        std::memcpy(&target, data, sizeof(target));
        RemoveFromList(target);
        return 1;
    }
    case kMsgGetAimPoint:
        static_cast<PositionHelper*>(data)->Init(GLAPIGameObj::GetGameObj(kCallingObject, nullptr),
                                                 PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_BONE,
                                                 nullptr);
        return 1;
    default:
        return 0;
    }
}

void WebshotTargetModule::ActivateTargetting()
{
    RegisterTarget(kCallingObject);
}

void WebshotTargetModule::DeactivateTargetting()
{
    UnregisterTarget(kCallingObject);
}

void WebshotTargetModule::RegisterTarget(GameObjHandle target)
{
    const GameObjHandle resolved = Resolve(target);
    if (IsDeferred()) {
        gpAPILogic->PostMessage(GLAPIGameObj::GetGameObj(kCallingObject, nullptr), nullptr, kMsgRegisterTarget,
                                &resolved, sizeof(resolved), ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    AddToList(resolved);
}

void WebshotTargetModule::UnregisterTarget(GameObjHandle target)
{
    const GameObjHandle resolved = Resolve(target);
    if (IsDeferred()) {
        gpAPILogic->PostMessage(kCallingObject, nullptr, kMsgUnregisterTarget, &resolved, sizeof(resolved),
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    RemoveFromList(resolved);
}

void WebshotTargetModule::AddToList(GameObjHandle target)
{
    // Refusing duplicates here is what lets RemoveFromList erase a single match and leave none
    // behind.
    if (smTargetList.IsFull() || std::find(smTargetList.begin(), smTargetList.end(), target) != smTargetList.end())
        return;
    smTargetList.PushBack(target);
}

void WebshotTargetModule::RemoveFromList(GameObjHandle target)
{
    smTargetList.EraseFirstUnordered(target);
    BU_ASSERT(std::find(smTargetList.begin(), smTargetList.end(), target) == smTargetList.end(),
              "a target is listed at most once");
}

void WebshotTargetModule::GetBestTarget(BaseArray<WebshotTargetInfo>& targets, const BXVector3& origin,
                                        const BXVector3& rayStart, const BXVector3& aim, float range,
                                        float halfAngle, bool onScreen, bool)
{
    unsigned int wanted = 0;
    for (WebshotTargetInfo& info : targets) {
        // Cleared before the early returns, so a query that finds nothing doesn't hand back
        // targets from an earlier one.
        info.mhTarget = kNoGameObjHandle;
        if (info.mhWantedTarget != kNoGameObjHandle)
            ++wanted;
    }
    const unsigned int count = targets.GetCount();
    if (smTargetList.IsEmpty() || count == 0)
        return;
    KeptEntry* kept = AllocUtil::ConstructArray(AllocUtil::NewTable<KeptEntry>(count, MEMALLOCTYPE_OBJECT), count);
    if (kept == nullptr)
        return;

    const float cosHalfAngle = std::cos(halfAngle);
    // Range and the sine of halfAngle are divisors and must be above zero. The dot products with
    // aim below also expect it to have length one.
    const float lateralFactor = 1.0f / (range * std::sin(halfAngle));
    const float depthFactor = 1.0f / range;
    for (const GameObjHandle target : smTargetList) {
        // The list is walked in place while targets answer messages, so their handlers must not
        // add or remove targets directly.
        const BXVector3 point = AimPointOf(target);
        const BXVector3 d = point - origin;
        const float squared = d.SquaredLength();
        if (squared > range * range)
            continue;
        BXVector3 horizontal(d.x, 0.0f, d.z);
        if (horizontal.SquaredLength() > kfMinHorizontalSquared)
            horizontal.Normalize();
        const int32_t priority = PriorityOf(target);
        if (wanted == 0) {
            // Once no wanted entry is outstanding, a target outranked by every slot is dropped
            // early. A remaining empty slot, at -1, lets any priority from 0 up through.
            if (std::all_of(kept, kept + count, [priority](const KeptEntry& e) { return e.miPriority > priority; }))
                continue;
        } else if (PlaceWanted(targets, target, priority, kept, wanted)) {
            // A wanted target that got a slot skips the screen, direction and sight tests; of the
            // geometric tests, only range applied to it.
            continue;
        }
        if (onScreen && !IsOnScreen(point))
            continue;
        // A target straight above or below has a horizontal part near zero, so its dot product is
        // too, and it fails any cone clearly narrower than 90 degrees to each side.
        if (horizontal * aim < cosHalfAngle)
            continue;
        // Ascending order puts the weakest slot first, empty ones before all others, so
        // FirstBeaten replaces the weakest and not just any slot it could beat.
        std::stable_sort(kept, kept + count, [](const KeptEntry& a, const KeptEntry& b) {
            return a.miPriority != b.miPriority ? a.miPriority < b.miPriority : a.mfScore < b.mfScore;
        });
        if (kept[0].miPriority > priority)
            continue;
        const float along = d * aim;
        const float perp = std::sqrt(std::max(0.0f, squared - along * along));
        // On the aiming line at half range the score is 25 + 7 x 0.5^5, about 25.2; halfway to the
        // lateral limit the first term is already down to 25 x 0.5^3, about 3.1. The cone ignores
        // height, so a high target can pass that limit, and the odd power then makes the term
        // negative.
        const float score = kfLateralWeight * IntegerPower(1.0f - perp * lateralFactor, suiDistOnRightPow) +
                            kfDepthWeight * IntegerPower(1.0f - along * depthFactor, suiDistOnAtPow);
        KeptEntry* entry = FirstBeaten(kept, count, priority, score);
        // The ray is cast last, and only for a target that would win a slot.
        if (entry == nullptr || HitEnv(rayStart, point, target))
            continue;
        *entry = {target, score, priority};
    }
    // Slots come out in working order, not best first, and a wanted target may return in another
    // entry than the one that asked for it. Slots never filled give kNoGameObjHandle.
    for (unsigned int i = 0; i < count; ++i)
        targets[i].mhTarget = kept[i].mhTarget;
    AllocUtil::MemFree(kept, 1);
}
