/*
 * Collects object handles from register and unregister messages and answers proximity queries over
 * them. The query and the removal are static and work on the shared list, so callers need no
 * manager instance, but the list is filled only through a manager's HandleMessage. Each query
 * walks the list, passes over killed objects, rejects distant ones by a cheap sphere test and only
 * then asks a spline for its nearest point.
 */
#include "Gamelogic/BaseVantor/Manager/CrawlWallIdleTransitionManager.h"

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 1;
constexpr unsigned int kActivateOff = 0;
constexpr unsigned int kFullDistance = 0;

} // namespace

StaticArray<GameObjHandle, CrawlWallIdleTransitionManager::kuiMaxObjs> CrawlWallIdleTransitionManager::smhObjs;

BaseObject* GLInstanciateCrawlWallIdleTransitionManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CrawlWallIdleTransitionManager>(args, first, second);
}

CrawlWallIdleTransitionManager::CrawlWallIdleTransitionManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    // A manager whose own object is already killed is not entered in the registry.
    if (!GLAPIGameObj::IsKilled(mhSelf, nullptr))
        Managers::Register(Managers::MANAGER_CRAWLTOWALLIDLE, mhSelf);
    smhObjs.Clear();
    GLAPIGameObj::Activate(mhSelf, nullptr, kActivateOff);
}

CrawlWallIdleTransitionManager::~CrawlWallIdleTransitionManager()
{
    Managers::Unregister(Managers::MANAGER_CRAWLTOWALLIDLE, mhSelf);
}

uint32_t CrawlWallIdleTransitionManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRegisterObj:
        // A full list ignores the object without telling the sender, as the message still returns
        // 1. Duplicates are not filtered, so a handle registered twice has to be unregistered
        // twice.
        if (data != nullptr && !smhObjs.IsFull())
            smhObjs.PushBack(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgUnregisterObj:
        if (data != nullptr)
            HandleUnregisterObj(*static_cast<const GameObjHandle*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void CrawlWallIdleTransitionManager::HandleUnregisterObj(GameObjHandle obj)
{
    smhObjs.EraseFirstUnordered(obj);
}

GameObjHandle CrawlWallIdleTransitionManager::GetObj(const BXVector3& pos, const BXMatrix3*, float radius, uint32_t,
                                                     BXVector3* nearest)
{
    for (GameObjHandle obj : smhObjs) {
        // An object destroyed without its unregistration reaching a manager
        // would answer the origin.
        if (GLAPIGameObj::IsKilled(obj, nullptr))
            continue;
        const bool spline = GLAPIGameObj::GetType(obj, nullptr) == GAMEOBJ_SPLINE;
        BUVector3 centre;
        float sphereRadius = 0.0f;
        if (spline)
            gpAPIBSpline->GetBSphere(obj, nullptr, &centre, &sphereRadius);
        else
            GLAPIGameObj::GetPos(obj, nullptr, nullptr, nullptr, nullptr, &centre);
        // A spline with sphere radius 4 and a query radius of 1 reach 5, so at distance 6 it is
        // skipped (36 > 25). For a point object the sphere radius stays 0.
        const float reach = sphereRadius + radius;
        if ((pos - BXVector3(centre)).SquaredLength() > reach * reach)
            continue;
        BUVector3 point = centre;
        if (spline)
            gpAPIBSpline->GetNearestPoint(obj, nullptr, kFullDistance, pos, &point, nullptr);
        // Needed for splines, whose sphere may be in reach while the curve is not. A point exactly
        // at the radius is accepted.
        if ((BXVector3(point) - pos).SquaredLength() > radius * radius)
            continue;
        if (nearest != nullptr)
            *nearest = point;
        return obj;
    }
    return kNoGameObjHandle;
}
