/*
 * Moves particles along a spline by the share of life they have used. On the post-update message
 * of emission 0 the handler obtains the current spline, found by name or generated from
 * CreateSplineDefinition; the other emissions reuse that handle, so emission 0 has to come first.
 * UpdateEmissionParticles then shifts each particle by the difference between a point on
 * mhPrevious and one on mhCurrent. Generated splines are owned here, while a named one is only
 * looked up. The parameter block is read on updates and in the destructor, so it must outlive the
 * module.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleSplineParticleUpdate.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The world frame of an end of the generated spline: the object's bone
// when one is named on a 3D object and found, else the object's.
struct FXSplineEnd {
    BXVector3 up{0.0f, 1.0f, 0.0f};
    BXVector3 at{0.0f, 0.0f, 1.0f};
    BXVector3 position;
};

FXSplineEnd FXSplineEndFrame(uint32_t objectName, uint32_t boneName)
{
    FXSplineEnd end;
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectName);
    unsigned int bone = GLAPI3dObj::kNoBone;
    if (boneName != FXEmitterModuleSplineParticleUpdate::kNone &&
        GLAPIGameObj::GetType(object, nullptr) == GAMEOBJ_3DOBJ)
        bone = GLAPI3dObj::FindBoneIndexFromCRC(object, nullptr, boneName);
    if (bone != GLAPI3dObj::kNoBone)
        GLAPI3dObj::BoneGetWorldPos(object, nullptr, bone, nullptr, &end.up, &end.at, &end.position);
    else
        GLAPIGameObj::GetPos(object, nullptr, nullptr, &end.up, &end.at, &end.position);
    return end;
}

BXVector3 FXSplineUnit(const BXVector3& v)
{
    BXVector3 unit = v;
    unit.Normalize();
    return unit;
}

// Incoming and outgoing are points in the same space as the position, not directions: callers pass
// the node position plus or minus an offset.
BSplinePoint FXSplineNode(const BXVector3& position, const BXVector3& incoming, const BXVector3& outgoing)
{
    BSplinePoint node;
    node.position = position;
    node.incoming = incoming;
    node.outgoing = outgoing;
    return node;
}

} // namespace

FXEmitterModuleSplineParticleUpdate::FXEmitterModuleSplineParticleUpdate() : FXEmitterModule(STATE_COUNT)
{
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

// The generated spline of the last frame goes with the module.
FXEmitterModuleSplineParticleUpdate::~FXEmitterModuleSplineParticleUpdate()
{
    // Only a generated spline is killed; one found by name belongs to the level. mhCurrent needs
    // no kill of its own, since the handler leaves both handles equal after emission 0.
    if (HasStartObject() && mhPrevious != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhPrevious, nullptr);
}

bool FXEmitterModuleSplineParticleUpdate::HasStartObject() const
{
    // Chooses between the two modes: a named start object wins over a named spline. The null test
    // lets the destructor ask even if no parameter block was ever set.
    return mpArgs != nullptr && mpArgs->ReadField<uint32_t>(kArgStartObject, kNone) != kNone;
}

bool FXEmitterModuleSplineParticleUpdate::Follows(uint32_t emission) const
{
    // Reads mpArgs unchecked: callers must have set or tested it before.
    return GLArgArray<uint32_t>::At(*mpArgs, kArgFollow).Get(*mpArgs, emission, 1) != 0;
}

void FXEmitterModuleSplineParticleUpdate::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    mpArgs = &args;
    // With neither source named, the module returns before it enters its state or registers with
    // the owner.
    if (args.ReadField<uint32_t>(kArgSpline, kNone) == kNone && !HasStartObject())
        return;
    SetNextState(STATE_ACTIVE, 0);
    const uint32_t count = gpAPIEmitter != nullptr ? gpAPIEmitter->GetEmissionCount(kSelf, nullptr) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!Follows(i))
            continue;
        EmissionParams params;
        gpAPIEmitter->GetEmissionParams(kSelf, nullptr, i, params);
        params.flags |= kEmissionFlagUserUpdate;
        gpAPIEmitter->SetEmissionParams(kSelf, nullptr, i, params);
    }
    RegisterEmitterModuleOwner(owner);
}

void FXEmitterModuleSplineParticleUpdate::MakeCurrentSpline()
{
    if (HasStartObject()) {
        mhCurrent = gpAPIBSpline != nullptr ? gpAPIBSpline->Create(CreateSplineDefinition()) : kNoGameObjHandle;
        return;
    }
    mhCurrent = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, mpArgs->ReadField<uint32_t>(kArgSpline, kNone));
}

uint32_t FXEmitterModuleSplineParticleUpdate::HandleMessageWhenActive(uint32_t id, void* data)
{
    auto* update = static_cast<EmitterUserUpdate_MsgData*>(data);
    if (id != EMITTER_MSG_POST_UPDATE || update == nullptr || mpArgs == nullptr)
        return FXEmitterModule::HandleMessageWhenActive(id, data);
    const bool first = update->index == 0;
    if (first) {
        MakeCurrentSpline();
        // The first frame only primes the previous spline.
        if (mhPrevious == kNoGameObjHandle) {
            mhPrevious = mhCurrent;
            return FXEmitterModule::HandleMessageWhenActive(id, data);
        }
    }
    if (Follows(update->index))
        UpdateEmissionParticles(update);
    // Both splines have been used for this emission, so the older generated one can go and the new
    // one becomes the reference for the next frame. Killing it before UpdateEmissionParticles
    // would take away the spline the offsets are measured from.
    if (first && HasStartObject()) {
        if (mhPrevious != mhCurrent)
            GLAPIGameObj::Kill(mhPrevious, nullptr);
        mhPrevious = mhCurrent;
    }
    return FXEmitterModule::HandleMessageWhenActive(id, data);
}

BSplineDefinition FXEmitterModuleSplineParticleUpdate::CreateSplineDefinition()
{
    const FXSplineEnd start = FXSplineEndFrame(mpArgs->ReadField<uint32_t>(kArgStartObject, kNone),
                                               mpArgs->ReadField<uint32_t>(kArgStartBone, kNone));
    // Building the definition also moves the emitter itself to the start frame.
    GLAPIGameObj::SetPos(kSelf, nullptr, &start.up, &start.at, &start.position);
    const FXSplineEnd end = FXSplineEndFrame(mpArgs->ReadField<uint32_t>(kArgEndObject, kNone),
                                             mpArgs->ReadField<uint32_t>(kArgEndBone, kNone));
    const float k = mpArgs->ReadField<float>(kArgTangentLength, 0.0f);
    const BXVector3& a = start.position;
    const BXVector3& b = end.position;
    // With a = (0, 0, 0), b = (0, 0, 10), both at axes (0, 0, 1) and k = 2, the inner nodes are n1
    // at z = 2, n2 at 5 and n3 at 8. The handles lie one unit either side whatever k is: n1 gets
    // incoming z = 1 and outgoing z = 3. With k = 0, n1 and n3 fall on the ends.
    const BXVector3 n1 = a + start.at * k;
    const BXVector3 n3 = b - end.at * k;
    const BXVector3 n2 = (a + b) * 0.5f;
    const BXVector3 d1 = FXSplineUnit(a - n2);
    const BXVector3 d2 = FXSplineUnit(b - n2);
    const BXVector3 d3 = FXSplineUnit(n1 - n3);
    const BSplinePoint all[kMaxNodes] = {
        FXSplineNode(a, a, a + start.at),   FXSplineNode(n1, n1 + d1, n1 - d1), FXSplineNode(n2, n2 + d3, n2 - d3),
        FXSplineNode(n3, n3 - d2, n3 + d2), FXSplineNode(b, b - end.at, b),
    };
    uint32_t count = kMaxNodes;
    // Three nodes leave out n1 and n3, so the tangent length then only influences the direction of
    // the midpoint's handles. Four nodes leave out the midpoint instead.
    switch (mpArgs->ReadField<uint32_t>(kArgNodeCount, 0)) {
    case 3:
        maNodes[0] = all[0];
        maNodes[1] = all[2];
        maNodes[2] = all[4];
        count = 3;
        break;
    case 4:
        maNodes[0] = all[0];
        maNodes[1] = all[1];
        maNodes[2] = all[3];
        maNodes[3] = all[4];
        count = 4;
        break;
    default:
        std::copy(all, all + kMaxNodes, maNodes);
        break;
    }
    BU_ASSERT(count <= kMaxNodes, "more spline nodes than the module keeps");
    BSplineDefinition definition;
    // The definition holds a pointer, not the nodes, so they sit in a member array that outlasts
    // this call.
    definition.points = maNodes;
    definition.pointCount = count;
    definition.samplesPerSegment = kSamplesPerSegment;
    return definition;
}

// Each particle keeps its offset from the spline while it rides from its
// previous share of life on last frame's spline to its present share on
// this frame's.
void FXEmitterModuleSplineParticleUpdate::UpdateEmissionParticles(EmitterUserUpdate_MsgData* update)
{
    if (gpAPIBSpline == nullptr || update->particles == nullptr || mhCurrent == kNoGameObjHandle ||
        mhPrevious == kNoGameObjHandle)
        return;
    const float currentLength = gpAPIBSpline->GetLength(mhCurrent, nullptr);
    const float previousLength = gpAPIBSpline->GetLength(mhPrevious, nullptr);
    const float spin = mpArgs->ReadField<float>(kArgSpin, 0.0f);
    for (uint32_t j = 0; j < update->capacity; ++j) {
        APIParticleData& particle = update->particles[j];
        if (particle.age == APIParticleData::kFree || particle.life <= kMinLife)
            continue;
        // With life 2, age 0.5 and step 0.1 the shares are 0.2 and 0.25, or distances 2 and 2.5 on
        // a spline of length 10. A particle younger than one step gets a negative share, which the
        // clamps below turn into the spline's start.
        const float before = (particle.age - update->step) / particle.life;
        const float now = particle.age / particle.life;
        BUVector3 q(0.0f, 0.0f, 0.0f);
        BUVector3 tangent(0.0f, 0.0f, 1.0f);
        gpAPIBSpline->GetPosAtDistance(mhPrevious, nullptr, std::clamp(before * previousLength, 0.0f, previousLength),
                                       &q, &tangent, nullptr);
        BXVector3 position = particle.position;
        if (spin != 0.0f) {
            // The offset from the spline is turned about the tangent by spin times step, so 2
            // radians per second over 0.1 seconds gives 0.2. Adding only the difference keeps the
            // particle relative to q.
            const BXVector3 offset = position - BXVector3(q);
            BXVector3 turned = offset;
            turned.Rotate(FXSplineUnit(tangent), spin * update->step);
            position = position + (turned - offset);
        }
        BUVector3 a(0.0f, 0.0f, 0.0f);
        BUVector3 b(0.0f, 0.0f, 0.0f);
        gpAPIBSpline->GetPosAtDistance(mhCurrent, nullptr, std::clamp(before * currentLength, 0.0f, currentLength), &a,
                                       nullptr, nullptr);
        gpAPIBSpline->GetPosAtDistance(mhCurrent, nullptr, std::clamp(now * currentLength, 0.0f, currentLength), &b,
                                       nullptr, nullptr);
        // The first bracket is the travel along the current spline, the second the shift of the
        // spline itself since the last frame; together they amount to b - q. With q = (0, 0, 2), b
        // = (0, 1, 2.5) and a particle at (1, 0, 2), the result is (1, 1, 2.5): the offset (1, 0,
        // 0) is kept.
        particle.position = position + (BXVector3(b) - BXVector3(a)) + (BXVector3(a) - BXVector3(q));
    }
}
