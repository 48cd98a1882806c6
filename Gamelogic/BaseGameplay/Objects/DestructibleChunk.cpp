/*
 * Runs one piece of debris through two states, active and fade-out, driven mostly by messages. A
 * physic-type message loads the settings that the switch-on and the throw read later, so it has to
 * arrive before them. Switching on enables the body and enters the active state. A throw sets both
 * velocities, and accepted hits add impulses afterwards. The active timer or a kill message leads
 * to the fade-out, and the object is killed when that ends.
 */
#include "Gamelogic/BaseGameplay/Objects/DestructibleChunk.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/Physic/PSBody.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {
// A unit draw: r / 32767 in single precision.
constexpr float kChunkUnitDraw = 3.0518499e-5f;
constexpr float kChunkDegreesToRadians = 3.14159265f / 180.0f;
// Added to a unit draw, this gives a speed factor from 0.5 to 1.5.
constexpr float kChunkThrowMinFactor = 0.5f;
// Impulse mode and point mode of a push at the body's origin.
constexpr unsigned int kChunkImpulseAtOrigin = 2;
constexpr unsigned int kChunkActivateOff = 0;
constexpr uint32_t kChunkNoName = 0xFFFFFFFFu;

float ChunkUnitDraw()
{
    // Both ends can be drawn: 0 gives 0 and 32767 gives about 1.
    return static_cast<float>(MathUtil::smRandGen.Rand()) * kChunkUnitDraw;
}
} // namespace

BaseObject* GLInstanciateDestructibleChunk(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DestructibleChunk>(args, first, second);
}

DestructibleChunk::DestructibleChunk(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Each state registers only an update and an enter function. The enter function resets the
    // timer that the update counts.
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&DestructibleChunk::UpdateActive),
               static_cast<TransitionFn>(&DestructibleChunk::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_FADEOUT, static_cast<StepFn>(&DestructibleChunk::UpdateFadeOut),
               static_cast<TransitionFn>(&DestructibleChunk::EnterFadeOut), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // A template waits inactive; its copies are switched on by the spawner.
    GLAPIGameObj::Activate(kSelf, nullptr, kChunkActivateOff);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, true);
}

void DestructibleChunk::Init()
{
    BaseLogic::Init();
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupChunk);
    const BaseArgs* args = GetArgs();
    // Without arguments or with a zero field the chunk stays out of the hit group. HitPush tests
    // the same field again.
    if (args != nullptr && args->ReadField<uint32_t>(kArgHittable, 0) != 0)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, HitData::kGroupCanBeHit);
}

uint32_t DestructibleChunk::HandleMessage(uint32_t id, void* data)
{
    // The cases that return keep their message from the base class. Those that break act first and
    // then pass it on to BaseLogic.
    switch (id) {
    case ChunkHelper::kMsgChunkFlagB:
        SwitchOn();
        return 1;
    case ChunkHelper::kMsgChunkPhysicType: {
        if (data == nullptr)
            return 0;
        uint32_t type;
        // The payload comes as an untyped pointer, so its bytes are copied out rather than read
        // through a cast.
        std::memcpy(&type, data, sizeof(type));
        mPhysic.LoadParams(static_cast<Enums::ObjectPhysicType_e>(type));
        return 1;
    }
    case ChunkHelper::kMsgChunkFlagA:
        return data != nullptr ? 1 : 0;
    case kMsgKill:
        // The object is not killed here. It goes through the fade-out first and stays for
        // kFadeTime.
        SetNextState(STATE_FADEOUT, kExecutingSlot);
        break;
    case kMsgSetMass:
        if (data != nullptr && gpAPIPhysic != nullptr) {
            float mass;
            std::memcpy(&mass, data, sizeof(mass));
            gpAPIPhysic->SetMass(kSelf, nullptr, mass);
        }
        break;
    case kMsgSleep:
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateOutside);
        break;
    case HitData::kMsgHit:
        if (data != nullptr)
            HitPush(*static_cast<const HitData*>(data));
        break;
    case ChunkHelper::kMsgChunkThrow:
        if (data != nullptr)
            ThrowDesctructibleChunk(static_cast<const ChunkHelper::Throw_MsgData*>(data));
        break;
    case kMsgLevelRespawn:
        // Copies made at run time have no name and go at a respawn.
        if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kChunkNoName)
            GLAPIGameObj::Kill(kSelf, nullptr);
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

void DestructibleChunk::SwitchOn()
{
    // A chunk without collision primitives skips the body setup but is still activated and starts
    // its lifetime.
    if (gpAPIPhysic != nullptr && gpAPIPhysic->ColPrimGetNb(kSelf, nullptr) != 0) {
        mPhysic.ActivateAllCollisions(kEnvCollisionOn, kObjCollisionOn);
        mPhysic.SetDisableFlagOnAllCollision(kDisableFlag);
        gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
        gpAPIPhysic->CollidableFlagsAdd(kSelf, nullptr, kCollidableFlag);
    }
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupChunk);
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    // EnterActive sets the timer back to zero, so the lifetime counts from the switch-on and not
    // from construction.
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

// Builds the velocity from a random push plus the given impulse, caps its speed and derives the
// spin from the result. The velocities are set directly and not applied as impulses, so the mass
// only decides whether the chunk is thrown at all.
void DestructibleChunk::ThrowDesctructibleChunk(const ChunkHelper::Throw_MsgData* data)
{
    BU_ASSERT(data != nullptr, "chunk throw without its data");
    if (gpAPIPhysic == nullptr || gpAPIPhysic->GetMass(kSelf, nullptr) <= kTiny)
        return;
    BXVector3 velocity = data->mvImpulse;
    if (data->mfForce > kTiny) {
        BXVector3 direction;
        // Each component maps a draw from 0..1 to -1..1, so 0.25 becomes -0.5.
        direction.x = 2.0f * ChunkUnitDraw() - 1.0f;
        direction.y = 2.0f * ChunkUnitDraw() - 1.0f;
        direction.z = 2.0f * ChunkUnitDraw() - 1.0f;
        const float length = direction.Length();
        // Three draws near the middle leave almost no length to divide by, so the z axis stands in
        // as the direction.
        direction = length > kTiny ? direction * (1.0f / length) : BXVector3(0.0f, 0.0f, 1.0f);
        // With a force of 10 the random part has a speed between 5 and 15. The impulse is added
        // unscaled.
        velocity = direction * (data->mfForce * (kChunkThrowMinFactor + ChunkUnitDraw())) + data->mvImpulse;
    }
    const float speed = velocity.Length();
    // Only the length is cut and the direction stays: a speed of 500 is scaled by 0.5 to reach
    // 250. The division is reached only above the limit, so speed cannot be zero there.
    if (speed * speed > kMaxThrowSpeed * kMaxThrowSpeed)
        velocity = velocity * (kMaxThrowSpeed / speed);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);

    // Without loaded physic settings the capped velocity itself serves as the angular velocity.
    BXVector3 spin = velocity;
    if (const ParamDescBlocks::CompositeObjectPhysicSettingsArgs* settings = mPhysic.GetSettings()) {
        const float low = settings->mafSpinRange[0];
        const float high = settings->mafSpinRange[1];
        const float r = static_cast<float>(MathUtil::smRandGen.Rand());
        // The range is in degrees. For 90 to 270 a middle draw gives 180 degrees, which is 3.14
        // radians, and 4.71 after kSpinScale.
        const float spinSpeed = (low + r * (high - low) * kChunkUnitDraw) * kChunkDegreesToRadians * kSpinScale;
        const float length = velocity.Length();
        // The chunk spins about its line of flight, or about z when it has no velocity to take an
        // axis from.
        spin = length > kTiny ? velocity * (spinSpeed / length) : BXVector3(0.0f, 0.0f, spinSpeed);
    }
    gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, spin);
}

bool DestructibleChunk::TakesHitKind(uint32_t kind) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return true;
    const GLArgArray<uint32_t>& kinds = GLArgArray<uint32_t>::At(*args, kArgHitKinds);
    const unsigned count = kinds.GetCount(*args);
    // An empty list is no filter: every kind of hit is taken.
    if (count == 0)
        return true;
    for (unsigned i = 0; i < count; ++i)
        if (kinds.Get(i) == kind)
            return true;
    return false;
}

void DestructibleChunk::HitPush(const HitData& hit)
{
    const BaseArgs* args = GetArgs();
    if (!TakesHitKind(hit.type) || args == nullptr || args->ReadField<uint32_t>(kArgHittable, 0) == 0)
        return;
    const BXVector3 impulse = ChunkHelper::CalculateHit(&hit, args->ReadField<float>(kArgHitImpulseScale, 0.0f));
    // kTiny is compared with the squared length here, so impulses up to a length of about 0.001
    // are dropped.
    if (impulse.SquaredLength() <= kTiny || gpAPIPhysic == nullptr)
        return;
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ApplyImpulse(kSelf, nullptr, impulse, kChunkImpulseAtOrigin, &origin, kChunkImpulseAtOrigin);
}

void DestructibleChunk::EnterActive(uint32_t)
{
    mfActiveTimer = 0.0f;
}

void DestructibleChunk::UpdateActive(float dt)
{
    const BaseArgs* args = GetArgs();
    const float lifetime = args != nullptr ? args->ReadField<float>(kArgLifetime, 0.0f) : 0.0f;
    // A lifetime of zero means no time limit. The chunk then stays active until a message ends it.
    if (lifetime == 0.0f)
        return;
    mfActiveTimer += dt;
    // The negated test also ends the state when the comparison fails because of a NaN. A negative
    // lifetime ends it at the first update.
    if (!(mfActiveTimer < lifetime))
        SetNextState(STATE_FADEOUT, kExecutingSlot);
}

void DestructibleChunk::EnterFadeOut(uint32_t)
{
    mfFadeTimer = kFadeTime;
}

void DestructibleChunk::UpdateFadeOut(float dt)
{
    mfFadeTimer -= dt;
    // The test is strict, so a timer landing exactly on zero waits for one more update.
    if (mfFadeTimer < 0.0f)
        GLAPIGameObj::Kill(kSelf, nullptr);
}
