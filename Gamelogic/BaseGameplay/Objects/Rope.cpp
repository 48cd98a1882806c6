/*
 * Hangs a soft-body rope between this object and an end object and draws it as a textured web. The
 * end point comes from the data in PostInit or from a setup message, and both paths meet in
 * SetupRope, which creates the body, attaches both ends and adds the web. The update then copies
 * the particle positions into the web, while actions and messages shake, reset or stop the body.
 * The particle count stored at setup sizes the position buffers and identifies the last particle.
 */
#include "Gamelogic/BaseGameplay/Objects/Rope.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/SBRopeParams.h"
#include "Engine/Physic/SBSpringSystemParams.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/WorkBuffer.h"

namespace {
constexpr uint32_t kRopeNoName = 0xFFFFFFFFu;
constexpr uint32_t kRopePinned = 1;
constexpr uint32_t kRopeEnvFlags = 1;
constexpr uint32_t kRopeObjFlags = 2;
constexpr uint32_t kRopeAttachMode = 1;
constexpr uint32_t kRopeNoCount = 0;
constexpr uint32_t kRopePrimitiveFlag = 1;
// Spring-system settings unless the data says otherwise.
constexpr float kRopeGravityY = -10.0f;
constexpr float kRopeSpringValue1 = 0.005f;
constexpr uint32_t kRopeSpringValue2 = 4;
// This value and kRopeSpringExtra0 are used as they stand; the other spring values and the gravity
// are fallbacks for fields of the record.
constexpr float kRopeSpringValue3 = 1.0f;
constexpr float kRopeSpringExtra0 = 0.2f;
constexpr float kRopeSpringValue4 = 1.0f;
// Scales a random draw so that 32767 becomes 1 and 16384 about 0.5.
constexpr float kRopeUnitDraw = 1.0f / 32767.0f;
} // namespace

BaseObject* GLInstanciateRope(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Rope>(args, first, second);
}

Rope::Rope(const BaseArgs* args) : BaseLogic(1, args)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupRope);
    SetStateFn(0, static_cast<StepFn>(&Rope::UpdateActive), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Entered from construction on; UpdateActive does nothing until a setup has produced a web.
    SetNextState(0, kExecutingSlot);
}

Rope::~Rope()
{
    // The web is held only by its id, so it is removed here along with the rope.
    if (miWeb != kNoWeb && gpAPIGraphics != nullptr)
        gpAPIGraphics->WebRemove(miWeb);
    miWeb = kNoWeb;
}

float Rope::ArgFloat(uint32_t offset, float fallback) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(offset, fallback) : fallback;
}

uint32_t Rope::ArgWord(uint32_t offset, uint32_t fallback) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, fallback) : fallback;
}

void Rope::PostInit()
{
    // Such a rope gets its end point from kMsgSetup, so nothing is built yet.
    if (ArgWord(kArgSetupByMessage, 0) != 0)
        return;
    const BaseArgs* args = GetArgs();
    const ParamDescBlocks::PositionHelperArgs* end = nullptr;
    // The field must lie inside the record before the link is followed, and the linked record must
    // be large enough before the cast, or fields past its end would be read.
    if (args != nullptr && args->Covers(kArgEndPoint, sizeof(GLArgPtr<BaseArgs>))) {
        const auto* link =
            reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgEndPoint);
        const BaseArgs* record = link->Get(*args);
        if (record != nullptr && record->muiSize >= sizeof(ParamDescBlocks::PositionHelperArgs))
            end = static_cast<const ParamDescBlocks::PositionHelperArgs*>(record);
    }
    SetupRope(PositionHelper(end));
}

void Rope::SetupRope(const PositionHelper& endPoint)
{
    // Without an end object there is nothing to hang the rope from, so no body or web is created.
    const GameObjHandle endObject = endPoint.GetObjHandle();
    if (endObject == kNoGameObjHandle || gpAPISoftBody == nullptr)
        return;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    BXVector3 start;
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &start);
    BXVector3 endPos;
    GLAPIGameObj::GetPos(endObject, nullptr, nullptr, nullptr, nullptr, &endPos);
    const float length = ArgFloat(kArgLength, 0.0f);
    // Only ropes set up by message use the length: from (0, 0, 0) towards (0, 0, 4) with length 6
    // the end becomes (0, 0, 6). If both objects share one position the z axis stands in, which
    // avoids a division by zero.
    if (ArgWord(kArgSetupByMessage, 0) != 0 && length != 0.0f) {
        BXVector3 direction = endPos - start;
        const float distance = direction.Length();
        direction = distance > 0.0f ? direction * (1.0f / distance) : BXVector3(0.0f, 0.0f, 1.0f);
        endPos = start + direction * length;
    }

    SBRopeParams rope{start, endPos, kRopePinned, ArgWord(kArgParticleCount, 0)};
    // Gravity is three consecutive floats, and only the y part falls back to something other than
    // zero.
    SBSpringSystemParams params{BUVector3(ArgFloat(kArgGravity, 0.0f), ArgFloat(kArgGravity + 4, kRopeGravityY),
                                          ArgFloat(kArgGravity + 8, 0.0f)),
                                ArgFloat(kArgSpringValue1, kRopeSpringValue1),
                                ArgWord(kArgSpringValue2, kRopeSpringValue2),
                                kRopeSpringValue3,
                                {kRopeSpringExtra0, ArgFloat(kArgSpringValue4, kRopeSpringValue4)}};
    mSoftBody.Create(rope, kRopeNoCount, &params, kRopeEnvFlags, kRopeObjFlags);
    const SoftBodyHandle body = mSoftBody.GetHandle();
    // Taken from the created body, not from the requested number; all later buffers and indices
    // rely on it.
    muiParticleCount = gpAPISoftBody->SpringSysGetNbParticles(body);
    const float mass = ArgFloat(kArgParticleMass, 0.0f);
    for (uint32_t i = 0; i < muiParticleCount; ++i)
        gpAPISoftBody->ParticleSetMass(body, i, mass);
    gpAPISoftBody->SpringSysAddDisableCollisionFlags(body, kDisableFlag);

    // The same change is made to the primitives of both objects the rope hangs between; one
    // without physics is passed over.
    SetAllObjColPrimData primitives{};
    primitives.primFlagsAdd = kRopePrimitiveFlag;
    primitives.primFlagsRemove = kDisableFlag;
    if (GLAPIGameObj::HasPhysic(kSelf, nullptr))
        PhysicUtil::SetAllObjColPrim(kSelf, nullptr, &primitives);
    if (GLAPIGameObj::HasPhysic(endObject, nullptr)) {
        PhysicUtil::SetAllObjColPrim(endObject, nullptr, &primitives);
        // The last particle takes the mass of the object attached to it. This has to follow the
        // loop above, which would overwrite it.
        if (muiParticleCount != 0 && gpAPIPhysic != nullptr)
            gpAPISoftBody->ParticleSetMass(body, muiParticleCount - 1, gpAPIPhysic->GetMass(endObject, nullptr));
    }
    // Guards the index below: the count is unsigned, so zero minus one would wrap to a huge value.
    if (muiParticleCount == 0)
        return;
    // Particle 0 goes to this object and the last to the end object; with 10 particles these are 0
    // and 9.
    mSoftBody.AttachTo(self, PositionHelper::kuiNoBone, 0, kRopeAttachMode);
    PositionHelper end(endPoint);
    mSoftBody.AttachTo(end, muiParticleCount - 1, kRopeAttachMode);

    const ResourceHandle texture =
        gpAPIResource != nullptr
            ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, ArgWord(kArgTexture, kRopeNoName))
            : kNoResourceHandle;
    // Without a texture the rope is still simulated and attached, it just has no web to draw.
    if (texture == kNoResourceHandle || gpAPIGraphics == nullptr)
        return;
    WorkBuffer<BUVector3> positions(muiParticleCount, MEMALLOCTYPE_WORKBUFFER);
    if (positions.Get() == nullptr)
        return;
    gpAPISoftBody->GetParticlePositions(body, positions.Get());
    // A setup message can arrive more than once, so the old web is removed before its id is
    // overwritten.
    if (miWeb != kNoWeb)
        gpAPIGraphics->WebRemove(miWeb);
    miWeb =
        gpAPIGraphics->WebAdd(static_cast<int>(muiParticleCount), positions.Get(), ArgFloat(kArgWidth, 0.0f), texture);
    gpAPIGraphics->WebSetRenderCamMask(miWeb, kRenderCamMask);
    gpAPIGraphics->WebSetOpacity(miWeb, ArgFloat(kArgOpacity, 0.0f));
}

void Rope::UpdateActive(float)
{
    // Also covers the time before setup and ropes without a texture.
    if (miWeb == kNoWeb || muiParticleCount == 0 || gpAPISoftBody == nullptr || gpAPIGraphics == nullptr)
        return;
    WorkBuffer<BUVector3> positions(muiParticleCount, MEMALLOCTYPE_WORKBUFFER);
    if (positions.Get() == nullptr)
        return;
    gpAPISoftBody->GetParticlePositions(mSoftBody.GetHandle(), positions.Get());
    gpAPIGraphics->WebRefresh(miWeb, static_cast<int>(muiParticleCount), positions.Get());
}

void Rope::ResetSoftBody()
{
    // A reset that arrives before setup has no body to act on and is ignored.
    if (gpAPISoftBody != nullptr && mSoftBody.GetHandle() != kNoSoftBodyHandle)
        gpAPISoftBody->ResetDynamicMesh(mSoftBody.GetHandle());
}

uint32_t Rope::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetup: {
        if (data == nullptr)
            return 1;
        PositionHelper end;
        // Copied as raw bytes, so the sender must supply a whole PositionHelper.
        std::memcpy(static_cast<void*>(&end), data, sizeof(end));
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        SetupRope(end);
        return 1;
    }
    // Other ropes stay and only have their soft body reset.
    case kMsgLevelRespawn:
        // A copy made at run time and hung by message goes with the respawn.
        if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == kRopeNoName && ArgWord(kArgSetupByMessage, 0) != 0)
            GLAPIGameObj::Kill(kSelf, nullptr);
        else
            ResetSoftBody();
        return 1;
    case kMsgStop:
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateOutside);
        if (gpAPISoftBody != nullptr && mSoftBody.GetHandle() != kNoSoftBodyHandle)
            gpAPISoftBody->SetActivationState(mSoftBody.GetHandle(), PSBody::kStateOutside);
        // With the state left the web is no longer refreshed, so it keeps its last shape; it is
        // removed by a new setup or the destructor.
        SetNextState(kStopState, kExecutingSlot);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t Rope::HandleAction(const ActionContext* context)
{
    // A missing context or action goes to the base class, as does an action type not handled here.
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseLogic::HandleAction(context);
    if (action->muiTypeId == kActionShake) {
        ApplyImpulse(*action);
        return 1;
    }
    if (action->muiTypeId == kActionReset) {
        ResetSoftBody();
        return 1;
    }
    return BaseLogic::HandleAction(context);
}

// Each axis between the smallest and the largest impulse; a strength gives
// the impulse that length.
void Rope::ApplyImpulse(const BaseArgs& shake)
{
    if (gpAPISoftBody == nullptr || mSoftBody.GetHandle() == kNoSoftBodyHandle || muiParticleCount == 0)
        return;
    float impulse[3];
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // With low 1, high 3 and a draw of 16384 the axis gets about 2. Equal bounds skip the
        // draw, so a fixed axis takes nothing from the shared random generator.
        const float high = shake.ReadField<float>(kShakeMaxImpulse + axis * sizeof(float), 0.0f);
        const float low = shake.ReadField<float>(kShakeMinImpulse + axis * sizeof(float), 0.0f);
        impulse[axis] =
            low == high ? low : low + (high - low) * static_cast<float>(MathUtil::smRandGen.Rand()) * kRopeUnitDraw;
    }
    BXVector3 push(impulse[0], impulse[1], impulse[2]);
    const float strength = shake.ReadField<float>(kShakeStrength, 0.0f);
    // Keeps the drawn direction and replaces the length: (3, 0, 4) with strength 10 becomes (6, 0,
    // 8). Zero or less leaves the drawn impulse as it is.
    if (strength > 0.0f)
        push.SetLength(strength);
    // Set active before the push, so that the impulse meets a body that is being simulated. It
    // acts on the last particle, the one at the end object.
    gpAPISoftBody->SetActivationState(mSoftBody.GetHandle(), PSBody::kStateActive);
    gpAPISoftBody->ParticleApplyImpulse(mSoftBody.GetHandle(), muiParticleCount - 1, push);
}
