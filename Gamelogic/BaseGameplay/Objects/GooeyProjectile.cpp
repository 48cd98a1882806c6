/*
 * Leaves pools behind a flying projectile: some dropped to the floor below at random times, and
 * one where it hits the environment. Init reads the object's parameter block and decides whether
 * the drip layer runs, while the collision handler posts a message to itself that makes the impact
 * pool. Both routes end in CreatePool, which copies a pool object picked from the block's list,
 * places it and starts it. mbPoolMade limits the impact pool to one, and muiDripCount limits the
 * drips.
 */
#include "Gamelogic/BaseGameplay/Objects/GooeyProjectile.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateGooeyProjectile(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<GooeyProjectile>(args, first, second);
}

GooeyProjectile::GooeyProjectile(const BaseArgs* args) : SimpleProjectile(kStateCount, args, kLayerCount)
{
    SetStateFn(kStateDrip, static_cast<StepFn>(&GooeyProjectile::UpdateDrip), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

GooeyProjectile::~GooeyProjectile() = default;

// Looked up on each use from block 0 of the running object; callers must handle null.
const BaseArgs* GooeyProjectile::PoolBlock() const
{
    const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, 0));
    return block != nullptr ? block->GetData() : nullptr;
}

// Uniform in [0, interval].
float GooeyProjectile::DrawDripTimer() const
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) * mfDripInterval / kfRandRange;
}

// Without a parameter block there are no pools at all; without a drip
// interval only the impact pool.
void GooeyProjectile::Init()
{
    SimpleProjectile::Init();
    const BaseArgs* block = PoolBlock();
    if (block == nullptr) {
        // Marking the pool as already made keeps a later impact message from trying to create one.
        mbPoolMade = true;
        return;
    }
    const float interval = block->ReadField<float>(kBlockDripInterval, 0.0f);
    // Written as a negation so that a NaN interval also counts as none.
    if (!(interval > 0.0f)) {
        SetNextState(kFirstSpecialState, kLayerDrip);
        return;
    }
    // The interval must be stored before the first draw, because DrawDripTimer scales by it.
    mfDripInterval = interval;
    mfDripTimer = DrawDripTimer();
    SetNextState(kStateDrip, kLayerDrip);
}

// A drip counts whether or not it found a floor.
void GooeyProjectile::UpdateDrip(float dt)
{
    mfDripTimer -= dt;
    if (mfDripTimer > 0.0f)
        return;
    // A fresh delay is drawn and the overshoot is dropped, so one update makes at most one drip: a
    // timer of 0.01 with dt 0.05 drips once, not to catch up. A draw of 0 simply drips again on
    // the next update.
    mfDripTimer = DrawDripTimer();
    CreatePoolsAtFloor();
    ++muiDripCount;
    BU_ASSERT(muiDripCount <= kMaxDrips, "drips past their count");
    // Leaving kStateDrip is what stops the dripping; after the last permitted drip UpdateDrip no
    // longer runs.
    if (muiDripCount >= kMaxDrips)
        SetNextState(kFirstSpecialState, kLayerDrip);
}

void GooeyProjectile::CreatePoolsAtFloor()
{
    if (gpAPIPhysic == nullptr)
        return;
    BUVector3 position(0.0f, 0.0f, 0.0f);
    BUVector3 front(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &front, &position);
    PSRayIntersectionIn in;
    in.start = position;
    // The ray goes straight down for kfDripReach and tests the environment alone, since the object
    // mask is 0. If it meets nothing, no pool is made.
    in.rayVector = BUVector3(0.0f, -kfDripReach, 0.0f);
    in.flags = PSRayIntersectionIn::kFlagFirstContact;
    in.objectMask = 0;
    in.environmentMask = kFloorEnvMask;
    in.radius = 0.0f;
    in.ignoredObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    PSRayIntersectionOut out;
    gpAPIPhysic->RayIntersect(in, out);
    if (out.result == PSRayIntersectionOut::kResultNone)
        return;
    // Drip pools take world up instead of the surface normal, and keep the projectile's front.
    CreatePool(BXVector3(out.point.x, out.point.y, out.point.z), BXVector3(0.0f, 1.0f, 0.0f),
               BXVector3(front.x, front.y, front.z));
}

uint32_t GooeyProjectile::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgMakeImpactPool)
        return SimpleProjectile::HandleMessage(id, data);
    if (!mbPoolMade && data != nullptr)
        CreateImpactPool(*static_cast<const PhysicPrimCollisionWithEnv_MsgData*>(data));
    // Set even when no pool came of it: a contact refused for its flags, or a message without
    // data, still uses up the single chance. Of several contacts posted together, the first one
    // handled decides.
    mbPoolMade = true;
    return 1;
}

// The impact pool waits for the next flush with its own copy of the contact.
void GooeyProjectile::ManageEnvCollision(const PhysicPrimCollisionWithEnv_MsgData& contact)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgMakeImpactPool, &contact, sizeof(contact),
                                ENGINE_STATE_CURRENT_PHASE);
    SimpleProjectile::ManageEnvCollision(contact);
}

// Lies flat on the surface, turned about its normal at random.
void GooeyProjectile::CreateImpactPool(const PhysicPrimCollisionWithEnv_MsgData& contact)
{
    if ((contact.collisionFlags & kNoPoolContact) != 0)
        return;
    const BXVector3 normal(contact.normal.x, contact.normal.y, contact.normal.z);
    // The helper axis must not be nearly parallel to the normal, or the cross product would shrink
    // to nothing; a normal close to z therefore uses y.
    const BXVector3 helper =
        std::fabs(normal.z) > kfSteepNormal ? BXVector3(0.0f, 1.0f, 0.0f) : BXVector3(0.0f, 0.0f, 1.0f);
    // The double cross product keeps the part of the helper that lies in the surface. For the
    // normal (0, 1, 0) the helper is z: the first product is (1, 0, 0) and the second (0, 0, 1).
    BXVector3 front = normal.Cross(helper).Cross(normal);
    // Reached with a zero normal, for example, where no direction can be derived.
    if (front.TryNormalize() <= kfTinyLength)
        front = BXVector3(0.0f, 0.0f, 1.0f);
    const float angle = static_cast<float>(MathUtil::smRandGen.Rand()) * kfFullTurn / kfRandRange;
    front.Rotate(normal, angle);
    CreatePool(BXVector3(contact.contactPos.x, contact.contactPos.y, contact.contactPos.z), normal, front);
}

// An empty pool list makes no pool, as a missing block does.
void GooeyProjectile::CreatePool(const BXVector3& position, const BXVector3& up, const BXVector3& front)
{
    const BaseArgs* block = PoolBlock();
    if (block == nullptr)
        return;
    const GLArgArray<uint32_t>& names = GLArgArray<uint32_t>::At(*block, kBlockPoolObjects);
    const unsigned count = names.GetCount(*block);
    if (count == 0)
        return;
    // The empty list was turned away above, so the modulo never divides by zero. With 3 names a
    // draw of 7 picks index 1.
    const uint32_t name = names.Get(MathUtil::smRandGen.Rand() % count);
    if (gpAPIGameObj == nullptr)
        return;
    const GameObjHandle source = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, name);
    if (source == kNoGameObjHandle)
        return;
    // The listed object serves as a template: the copy is what gets moved and started, so the same
    // source can be used for many pools.
    const GameObjHandle pool = gpAPIGameObj->Copy(source, nullptr, nullptr, 0);
    if (pool == kNoGameObjHandle)
        return;
    const BUVector3 poolUp(up.x, up.y, up.z);
    const BUVector3 poolFront(front.x, front.y, front.z);
    const BUVector3 poolPosition(position.x, position.y, position.z);
    // Placed before it is activated and told to start, so the pool does not begin at the
    // template's position.
    GLAPIGameObj::SetPos(pool, nullptr, &poolUp, &poolFront, &poolPosition);
    GLAPIGameObj::Activate(pool, nullptr, GLAPIGameObj::kActivateOn);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(pool, nullptr, kMsgStartPool, nullptr);
}
