/*
 * Keeps a static list of registered targets and shares them out among the caller's records.
 * GetBestTarget filters the list through Qualifies, sorts what is left by priority and distance,
 * and then fills the records in two passes: first those that keep their previous target, then the
 * others with the best target still free.
 */
#include "Gamelogic/BaseGameplay/Manager/WebshotTargetModuleStandIn.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace {

struct Candidate {
    GameObjHandle mhTarget = kNoGameObjHandle;
    uint32_t muiPriority = WebshotTargetModuleStandIn::kDefaultPriority;
    float mfDistance = 0.0f;
};

BXVector3 PositionOf(GameObjHandle target)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(target, nullptr, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

uint32_t PriorityOf(GameObjHandle target)
{
    uint32_t priority = WebshotTargetModuleStandIn::kDefaultPriority;
    // A return of 0 counts as no answer, and whatever was written to priority is then dropped in
    // favour of the default.
    if (gpAPILogic == nullptr ||
        gpAPILogic->SendMessage(target, nullptr, WebshotTargetModuleStandIn::kMsgGetPriority, &priority) == 0)
        return WebshotTargetModuleStandIn::kDefaultPriority;
    return priority;
}

bool Qualifies(GameObjHandle target, const BXVector3& position, const BXVector3& from, const BXVector3& direction,
               float range, float cosHalfAngle, Candidate& out)
{
    const BXVector3 at = PositionOf(target);
    // Range is measured from position even when the angle below is measured from the view
    // position.
    const float distance = std::sqrt((at - position).SquaredLength());
    if (distance > range)
        return false;
    BXVector3 toTarget = at - from;
    BXVector3 axis = direction;
    // Both vectors must have unit length before the product, which is then the cosine of the angle
    // between them. A zero vector has no direction and fails. With a half angle of 60 degrees the
    // limit is 0.5, so a product of 0.4 lies outside.
    if (toTarget.TryNormalize() <= 0.0f || axis.TryNormalize() <= 0.0f || toTarget * axis < cosHalfAngle)
        return false;
    out.mhTarget = target;
    out.muiPriority = PriorityOf(target);
    out.mfDistance = distance;
    return true;
}

} // namespace

void WebshotTargetModuleStandIn::RegisterTarget(GameObjHandle target)
{
    // No handle, a full list and a target already listed are all ignored without notice.
    if (target == kNoGameObjHandle || smTargets.IsFull() ||
        std::find(smTargets.begin(), smTargets.end(), target) != smTargets.end())
        return;
    smTargets.PushBack(target);
}

void WebshotTargetModuleStandIn::UnregisterTarget(GameObjHandle target)
{
    smTargets.EraseFirstUnordered(target);
}

void WebshotTargetModuleStandIn::ClearTargets()
{
    smTargets.Clear();
}

void WebshotTargetModuleStandIn::GetBestTarget(BaseArray<WebshotTargetInfo>& records, const BXVector3& position,
                                               const BXVector3& viewPosition, const BXVector3& direction, float range,
                                               float halfAngle, bool onScreen, bool)
{
    const BXVector3 from = onScreen ? viewPosition : position;
    const float cosHalfAngle = std::cos(halfAngle);
    // As large as the registry, so every registered target fits.
    StaticArray<Candidate, kMaxRegistered> candidates;
    for (const GameObjHandle target : smTargets) {
        Candidate candidate;
        if (!GLAPIGameObj::IsKilled(target, nullptr) &&
            Qualifies(target, position, from, direction, range, cosHalfAngle, candidate))
            candidates.PushBack(candidate);
    }
    // Priority outranks distance: priority 2 at distance 30 comes before priority 4 at distance 5.
    // Full ties keep the order of smTargets.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.muiPriority != b.muiPriority ? a.muiPriority < b.muiPriority : a.mfDistance < b.mfDistance;
    });
    auto taken = [&records](GameObjHandle target) {
        return std::any_of(records.begin(), records.end(),
                           [target](const WebshotTargetInfo& record) { return record.mhTarget == target; });
    };
    // Kept targets are settled in a pass of their own, so that a record without one cannot take a
    // target that a later record is keeping.
    for (WebshotTargetInfo& record : records) {
        record.mhTarget = kNoGameObjHandle;
        const bool kept = std::any_of(candidates.begin(), candidates.end(),
                                      [&record](const Candidate& c) { return c.mhTarget == record.mhPrevious; });
        if (record.mhPrevious != kNoGameObjHandle && kept && !taken(record.mhPrevious))
            record.mhTarget = record.mhPrevious;
    }
    // A record finds nothing when every candidate is taken and then stays at kNoGameObjHandle.
    for (WebshotTargetInfo& record : records) {
        if (record.mhTarget != kNoGameObjHandle)
            continue;
        for (const Candidate& candidate : candidates) {
            if (!taken(candidate.mhTarget)) {
                record.mhTarget = candidate.mhTarget;
                break;
            }
        }
    }
}
