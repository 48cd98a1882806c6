/*
 * Runs a cycle of states in which each step function requests the next: STATE_SEARCH tests for the
 * hero, STATE_WAIT_TO_REACT counts down and sends the seen list, and STATE_ALERT counts down,
 * sends the alert-end list and returns to searching. Sight is tested only while searching, so a
 * hero who slips away during the delay is still reacted to. Actions can start the search or stop
 * the cycle from any state. Times, angles, distances and lists are read from the argument block
 * when needed, whereas the eye bone is looked up once in the constructor.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectVision.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectModuleInfo.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Args = CompositeObjectVision::Args;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
// What the sight ray may meet: first contact, objects of group 2, the environment.
constexpr uint32_t kRayFlags = 0x40;
constexpr uint32_t kRayObjectMask = 2;
constexpr uint32_t kRayEnvironmentMask = 1;

} // namespace

uint32_t CompositeObjectVisionCreate(uint8_t* buffer, const BaseArgs* args)
{
    return CompositeObjectCreate<CompositeObjectVision, Args>(buffer, args);
}

CompositeObjectVision::CompositeObjectVision(const Args* args) : CompositeObjectBaseModule(STATE_COUNT, 1), mpArgs(args)
{
    // STATE_OFF is given no functions, so the module does no sight tests or countdowns there.
    SetStateFn(STATE_ALERT, static_cast<StepFn>(&CompositeObjectVision::UpdateAlert),
               static_cast<TransitionFn>(&CompositeObjectVision::EnterAlert), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SEARCH, static_cast<StepFn>(&CompositeObjectVision::UpdateSearch), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WAIT_TO_REACT, static_cast<StepFn>(&CompositeObjectVision::UpdateWaitToReact),
               static_cast<TransitionFn>(&CompositeObjectVision::EnterWaitToReact), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    const uint32_t bone = Word(kArgEyeBone);
    if (bone != kNoName) {
        const uint32_t found = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, bone);
        // The engine's own not-found value is turned into this class's kNoBone, the value
        // UpdateSearch tests before falling back to the object's position.
        muiEyeBone = found == GLAPI3dObj::kNoBone ? kNoBone : found;
    }
    SetNextState(STATE_OFF, 0);
}

float CompositeObjectVision::Float(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t CompositeObjectVision::Word(size_t offset) const
{
    return mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(offset, 0) : 0;
}

void CompositeObjectVision::Fire(size_t list) const
{
    if (mpArgs == nullptr || !mpArgs->Covers(list, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* actions =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(mpArgs) + list);
    TriggerUtil::SendActions(*mpArgs, *actions, nullptr, TriggerDebugInfo{});
}

void CompositeObjectVision::OnModuleRegistered()
{
    // When the field is zero or missing, the module stays off until kActionSearch arrives.
    if (Word(kArgSearchFromStart) != 0)
        SetNextState(STATE_SEARCH, 0);
}

// Orders its tests so that the cheap ones reject first: hiding flags, distance, view cone, and
// last the ray cast. The axes and eye must be in world space, since they are compared with the
// hero's world position.
bool CompositeObjectVision::CheckIfHeroInSight(const BXVector3& right, const BXVector3& up, const BXVector3& front,
                                               const BXVector3& eye) const
{
    const PlayerData::PlayerInfo& info = PlayerData::smPlayerInfo;
    // Hiding counts only when the argument asks for it, flag 0 is set and flag 1 is clear; a set
    // flag 1 cancels the effect of flag 0.
    if (info.mabSightFlags[0] != 0 && Word(kArgRespectHiding) != 0 && info.mabSightFlags[1] == 0)
        return false;
    // Distances compared squared.
    const float d2 = (PlayerData::smHeroPos.GetTranslation() - eye).SquaredLength();
    const float nearDistance = Float(kArgNearDistance);
    // This early success also skips the ray, so an obstacle between the two does not matter here.
    // With a near distance of 3, the squared distance must be below 9.
    if (d2 < nearDistance * nearDistance && PlayerData::muiAnimState == kNearSeenAnimState)
        return true;
    const float viewDistance = Float(kArgViewDistance);
    // A view distance of 10 rejects a hero 12 away, as 144 is above 100, but accepts one at
    // exactly 10.
    if (d2 > viewDistance * viewDistance)
        return false;
    BUVector3 heroEye(0.0f, 0.0f, 0.0f);
    // The cone and the ray aim at the hero's eye bone, while the distance tests above use his
    // position.
    gpAPI3dObj->BoneGetWorldPos(info.mhHero, nullptr, info.mauiBoneIndices[kHeroEyeBoneEntry], nullptr, nullptr,
                                nullptr, &heroEye);
    const BXVector3 target(heroEye);
    // The arguments are full opening angles in degrees, but the test needs the cosine of half of
    // each: 90 becomes 45 degrees, or about 0.707.
    const float cosHorizontal = std::cos(Float(kArgHorizontalAngle) * skfDegToRad / 2.0f);
    const float cosVertical = std::cos(Float(kArgVerticalAngle) * skfDegToRad / 2.0f);
    if (!MathUtil::IsInFrustumOptimize(right, up, front, eye, target, cosVertical, cosHorizontal))
        return false;
    PSRayIntersectionIn ray;
    ray.start = eye;
    ray.rayVector = target - eye;
    ray.radius = 0.0f;
    // The ray starts at this object's own eye, so without this the object could block its own
    // view.
    ray.ignoredObject = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    ray.flags = kRayFlags;
    ray.objectMask = kRayObjectMask;
    ray.environmentMask = kRayEnvironmentMask;
    PSRayIntersectionOut hit;
    // The first thing hit must be the hero. A ray that meets nothing counts as not seen, just like
    // one stopped by something else.
    return gpAPIPhysic->RayIntersect(ray, hit) != 0 && hit.object == info.mhHero;
}

void CompositeObjectVision::UpdateSearch(float)
{
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    BUVector3 eye(0.0f, 0.0f, 0.0f);
    // Without an eye bone, the object's own position and axes serve as the eye, so the cone then
    // follows the object's front.
    if (muiEyeBone != kNoBone)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiEyeBone, &right, &up, &front, &eye);
    else
        gpAPIGameObj->GetPos(kSelf, nullptr, &right, &up, &front, &eye);
    if (CheckIfHeroInSight(right, up, front, eye))
        SetNextState(STATE_WAIT_TO_REACT, 0);
}

void CompositeObjectVision::EnterWaitToReact(uint32_t)
{
    mfReactionTimer = Float(kArgReactionTime);
}

void CompositeObjectVision::UpdateWaitToReact(float dt)
{
    mfReactionTimer -= dt;
    // The test is strict, so a delay of 0.5 with steps of 0.2 runs 0.3, 0.1, -0.1 and reacts on
    // the third update.
    if (mfReactionTimer < 0.0f) {
        // The state is requested before the list is sent, so a state request made by one of the
        // list's actions comes after this one.
        SetNextState(STATE_ALERT, 0);
        Fire(kArgSeenList);
    }
}

void CompositeObjectVision::EnterAlert(uint32_t)
{
    mfAlertTimer = Float(kArgAlertTime);
}

void CompositeObjectVision::UpdateAlert(float dt)
{
    mfAlertTimer -= dt;
    if (mfAlertTimer < 0.0f) {
        // A hero still in view is picked up again by the search, so the seen list is sent once per
        // cycle, not once per sighting.
        SetNextState(STATE_SEARCH, 0);
        Fire(kArgAlertEndList);
    }
}

uint32_t CompositeObjectVision::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        switch (context->mpAction->muiTypeId) {
        // Both actions cut a running countdown short, and the list that would have ended it is not
        // sent.
        case kActionSearch:
            SetNextState(STATE_SEARCH, 0);
            return 1;
        case kActionStop:
            SetNextState(STATE_OFF, 0);
            return 1;
        default:
            break;
        }
    }
    return CompositeObjectBaseModule::HandleAction(context);
}
