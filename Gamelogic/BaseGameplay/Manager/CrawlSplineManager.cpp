/*
 * Keeps a static list of spline handles, changed by add and remove messages, and answers proximity
 * queries on it. A query skips inactive splines, rejects far ones by bounding sphere, and asks for
 * the exact nearest point only on the rest. The first match in list order is returned, even if a
 * later spline is closer.
 */
#include "Gamelogic/BaseGameplay/Manager/CrawlSplineManager.h"

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;
constexpr unsigned int kNoIgnoredAxis = 0;

} // namespace

BaseObject* GLInstanciateCrawlSplineManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CrawlSplineManager>(args, first, second);
}

CrawlSplineManager::CrawlSplineManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhMyHandle(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
    Managers::Register(Managers::MANAGER_CRAWLSPLINE, mhMyHandle);
    // The list is static and outlives an instance, so handles left from an earlier manager are
    // dropped here. Splines have to be added after construction.
    smhSplines.Clear();
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

CrawlSplineManager::~CrawlSplineManager()
{
    Managers::Unregister(Managers::MANAGER_CRAWLSPLINE, mhMyHandle);
}

uint32_t CrawlSplineManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAddSpline:
        // Once 32 splines are listed, further ones are ignored, yet the message returns 1. A
        // handle added twice takes two entries.
        if (data != nullptr && !smhSplines.IsFull())
            smhSplines.PushBack(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgRemoveSpline:
        if (data != nullptr)
            smhSplines.EraseFirstUnordered(*static_cast<const GameObjHandle*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

GameObjHandle CrawlSplineManager::GetSpline(const BXVector3& point, float distance, unsigned int, BXVector3* nearest,
                                            float* param)
{
    // A miss leaves the parameter at 0 but does not write the nearest point, so callers must test
    // the returned handle first.
    if (param != nullptr)
        *param = 0.0f;
    if (gpAPIBSpline == nullptr)
        return kNoGameObjHandle;
    for (GameObjHandle spline : smhSplines) {
        if (!GLAPIGameObj::IsActive(spline, nullptr))
            continue;
        BUVector3 centre;
        float radius = 0.0f;
        gpAPIBSpline->GetBSphere(spline, nullptr, &centre, &radius);
        // A spline inside its sphere cannot be within distance of the point if the centre is
        // beyond this sum. With radius 10 and distance 2, a centre 13 away gives 169 against 144
        // and is skipped.
        const float reach = radius + distance;
        if ((point - BXVector3(centre)).SquaredLength() > reach * reach)
            continue;
        BUVector3 onSpline;
        const float t = gpAPIBSpline->GetNearestPoint(spline, nullptr, kNoIgnoredAxis, point, &onSpline, nullptr);
        if ((point - BXVector3(onSpline)).SquaredLength() > distance * distance)
            continue;
        if (nearest != nullptr)
            *nearest = BXVector3(onSpline);
        if (param != nullptr)
            *param = t;
        return spline;
    }
    return kNoGameObjHandle;
}
