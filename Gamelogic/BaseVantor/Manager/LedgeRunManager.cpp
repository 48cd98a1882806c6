/*
 * Collects spline handles from register and unregister messages and finds the closest one to a
 * point. The list is shared by the whole class and emptied by each new manager, while the query is
 * answered from it in a single pass. A candidate must survive the sphere test, the direction
 * filters chosen by the flags and the radius test before it can replace the best one so far.
 */
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"

#include <cfloat>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 1;
constexpr unsigned int kFullDistance = 0;

} // namespace

StaticArray<GameObjHandle, LedgeRunManager::kuiMaxSplines> LedgeRunManager::smhSplines;

BaseObject* GLInstanciateLedgeRunManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LedgeRunManager>(args, first, second);
}

LedgeRunManager::LedgeRunManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    if (!GLAPIGameObj::IsKilled(mhSelf, nullptr))
        Managers::Register(Managers::MANAGER_LEDGERUN, mhSelf);
    smhSplines.Clear();
}

LedgeRunManager::~LedgeRunManager()
{
    Managers::Unregister(Managers::MANAGER_LEDGERUN, mhSelf);
}

uint32_t LedgeRunManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRegisterSpline:
        // When the list is full the spline is dropped silently. The same handle can be listed
        // twice, and one unregistration removes one entry.
        if (data != nullptr && !smhSplines.IsFull())
            smhSplines.PushBack(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgUnregisterSpline:
        if (data != nullptr)
            HandleUnregisterSpline(*static_cast<const GameObjHandle*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void LedgeRunManager::HandleUnregisterSpline(GameObjHandle spline)
{
    smhSplines.EraseFirstUnordered(spline);
}

GameObjHandle LedgeRunManager::GetSpline(const BXVector3& pos, const BXMatrix3* ori, float radius, uint32_t flags,
                                         BXVector3* outPoint, BXVector3* outTangent, float* outParam,
                                         GameObjHandle ignore)
{
    float best = FLT_MAX;
    GameObjHandle result = kNoGameObjHandle;
    // This affects only how the spline picks its nearest point. The distance computed from that
    // point below still includes the height.
    const unsigned int mode = (flags & kFlagIgnoreHeight) != 0 ? GLAPIBSpline::kIgnoreY : kFullDistance;
    for (GameObjHandle spline : smhSplines) {
        // A spline destroyed without its unregistration reaching a manager
        // would answer an empty sphere at the origin.
        if (spline == ignore || GLAPIGameObj::IsKilled(spline, nullptr))
            continue;
        BUVector3 centre;
        float sphereRadius = 0.0f;
        gpAPIBSpline->GetBSphere(spline, nullptr, &centre, &sphereRadius);
        const float reach = sphereRadius + radius;
        // Cheap rejection before the costlier nearest-point query: the curve cannot be within
        // radius if its bounding sphere is not.
        if ((pos - BXVector3(centre)).SquaredLength() > reach * reach)
            continue;
        BUVector3 nearest;
        BUVector3 tangent;
        const float t = gpAPIBSpline->GetNearestPoint(spline, nullptr, mode, pos, &nearest, &tangent);
        // Runs from the query position to the spline, so a negative y means that the spline is
        // below.
        const BXVector3 d = BXVector3(nearest) - pos;
        if ((flags & kFlagRejectBelow) != 0 && d.y < 0.0f)
            continue;
        if ((flags & kFlagRejectAbove) != 0 && d.y > 0.0f)
            continue;
        // Without an orientation the flag has no effect. A point exactly sideways gives 0 and is
        // kept.
        if ((flags & kFlagRejectBehind) != 0 && ori != nullptr && d * ori->GetAt() < 0.0f)
            continue;
        const float distanceSq = d.SquaredLength();
        // Squared distances are compared throughout. With radius 2, a point at distance 2 passes
        // (4 < 4 is false), and of two equally close splines the earlier in the list stays.
        if (radius * radius < distanceSq || distanceSq >= best)
            continue;
        best = distanceSq;
        result = spline;
        // The outputs are written only for an accepted candidate, so they always belong to the
        // current result and stay untouched when nothing is found.
        if (outPoint != nullptr)
            *outPoint = nearest;
        if (outTangent != nullptr)
            *outTangent = tangent;
        if (outParam != nullptr)
            *outParam = t;
    }
    return result;
}
