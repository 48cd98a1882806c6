#include "Engine/GameLogic/GLAPIGameObj.h"

#include <cmath>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

APIGameObj* gpAPIGameObj = nullptr;

namespace {

// Intervals of 0 or less would fire at every update; they become tiny instead.
constexpr float kSmallestInterval = 0.00001f;

float ValidInterval(float interval)
{
    return interval > 0.0f ? interval : kSmallestInterval;
}

GOTimer* CreateTimerOnFirst(GameObjHandle handle, GetObjParams* params, unsigned int value)
{
    for (GOGameObj* object = gpGameObjMgrPtr->GetNextObj(handle, params, nullptr, GAMEOBJ_ALL, false); object;
         object = gpGameObjMgrPtr->GetNextObj(handle, params, object, GAMEOBJ_ALL, false)) {
        if (GOTimer* timer = object->CreateTimer(value))
            return timer;
    }
    return nullptr;
}

void ChangeTimerFlags(unsigned int handle, uint32_t set, uint32_t clear)
{
    GOTimer* timer = GOTimer::Get(handle);
    if (timer)
        timer->flags = (timer->flags & ~clear) | set;
}

// The type a query for no object answers.
constexpr GameObjectTypes_e kNoType = static_cast<GameObjectTypes_e>(256);
// Set on a body whenever game code places its object.
constexpr unsigned int kPhysicFlagPlacedByGame = 0x80000000u;
// Below this squared length a direction straightened against another one is
// taken as parallel to it.
constexpr float kDegenerateSquared = 1e-10f;

GOGameObj* FirstObject(GameObjHandle handle, GetObjParams* params)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, params, nullptr, GAMEOBJ_ALL, false, false);
}

template <class Fn>
void ForEachObject(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->ForEachObj(handle, params, GAMEOBJ_ALL, false, fn);
}

void WriteRows(const BUMatrix& source, BUVector3* right, BUVector3* up, BUVector3* at, BUVector3* position)
{
    BUVector3* outputs[4] = {right, up, at, position};
    for (int row = 0; row < 4; ++row) {
        if (outputs[row] != nullptr)
            *outputs[row] = source.GetRow(row);
    }
}

GameObjHandle HandleOf(GOGameObj* object)
{
    return object != nullptr ? object->GetHandle() : GOGameObj::kNoHandle;
}

// A given zero direction stands for its default.
BUVector3 OrDefault(const BUVector3& v, const BUVector3& fallback)
{
    return v.LengthSq() <= 0.0f ? fallback : v;
}

// wanted minus its part along the unit vector exact, normalised; when they
// are parallel, the axis of exact's smallest component is straightened instead.
BUVector3 Straighten(const BUVector3& wanted, const BUVector3& exact)
{
    BUVector3 result = wanted - exact * wanted.Dot(exact);
    if (result.LengthSq() < kDegenerateSquared) {
        const float ax = std::fabs(exact.x);
        const float ay = std::fabs(exact.y);
        const float az = std::fabs(exact.z);
        // Ties go to z, then x, as the frame built around up does.
        BUVector3 axis(0.0f, 1.0f, 0.0f);
        if (az <= std::fmin(ax, ay))
            axis = BUVector3(0.0f, 0.0f, 1.0f);
        else if (ax < ay)
            axis = BUVector3(1.0f, 0.0f, 0.0f);
        result = axis - exact * axis.Dot(exact);
    }
    result.SetLength(1.0f);
    return result;
}

void PlaceByUp(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
               const BUVector3* position, bool safe)
{
    const BUVector3 upValue = up ? OrDefault(*up, BUVector3(0, 1, 0)) : BUVector3();
    const BUVector3 atValue = at ? OrDefault(*at, BUVector3(0, 0, 1)) : BUVector3();
    BUMatrix frame;
    frame.SetIdentity();
    frame.MakeOrthoNormal(up ? &upValue : nullptr, at ? &atValue : nullptr, position);
    ForEachObject(handle, params, [&](GOGameObj* object) {
        BUMatrix scaled = frame;
        for (int row = 0; row < 3; ++row)
            scaled.SetRow(row, frame.GetRow(row) * object->scale[row]);
        object->AddPhysicFlags(kPhysicFlagPlacedByGame);
        object->SetPos(scaled, up != nullptr, position != nullptr, safe);
    });
}

void ResetBodyAfterPlaceAt(GOGameObj& object, bool rotated, bool moved, bool safe)
{
    PSRigidBodyGO* body = object.physicBody;
    if (body == nullptr)
        return;
    bool wholeReset = false;
    if (rotated) {
        if (body->muiPhysicFlags & PSRigidBody::kPhysicKeepRotation) {
            body->ResetRotations(false);
        } else {
            body->ResetTransform();
            wholeReset = true;
        }
    }
    if (moved && !wholeReset)
        body->ResetPositions();
    object.AddPhysicFlags(kPhysicFlagPlacedByGame);
    if (moved && !(safe && body->miKeyPrimIndex != PSRigidBodyGO::kNoKeyPrim))
        body->muiPhysicFlags |= PSRigidBody::kPhysicNoKeyPhysicsStep;
}

void PlaceByAt(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
               const BUVector3* position, bool safe)
{
    const bool rotate = up != nullptr && at != nullptr;
    BUVector3 axes[3];
    if (rotate) {
        axes[2] = OrDefault(*at, BUVector3(0, 0, 1));
        axes[2].SetLength(1.0f);
        axes[1] = Straighten(OrDefault(*up, BUVector3(0, 1, 0)), axes[2]);
        axes[0] = axes[1] ^ axes[2];
    }
    ForEachObject(handle, params, [&](GOGameObj* object) {
        if (rotate) {
            for (int row = 0; row < 3; ++row)
                object->localMatrix.SetRow(row, axes[row] * object->scale[row]);
        }
        if (position != nullptr) {
            object->localMatrix.SetRow(3, *position);
            object->Update2SoundPos(false);
        }
        object->UpdateFrame();
        ResetBodyAfterPlaceAt(*object, rotate, position != nullptr, safe);
        for (unsigned int i = 0; i < object->GetNbPhysicPrim(); ++i)
            object->GetPhysicPrim(i)->UpdateTransform();
    });
}

} // namespace

void GLAPIGameObj::InitAPI() {}

void GLAPIGameObj::GetPos(GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up, BUVector3* at,
                          BUVector3* position)
{
    const GOGameObj* object = FirstObject(handle, params);
    BUMatrix identity;
    identity.SetIdentity();
    WriteRows(object != nullptr ? object->worldMatrix : identity, right, up, at, position);
}

void GLAPIGameObj::GetLocalPos(GameObjHandle handle, GetObjParams* params, BUVector3* right, BUVector3* up,
                               BUVector3* at, BUVector3* position)
{
    const GOGameObj* object = FirstObject(handle, params);
    BUMatrix zero;
    for (int row = 0; row < 4; ++row)
        zero.SetRow(row, BUVector3(0, 0, 0));
    WriteRows(object != nullptr ? object->localMatrix : zero, right, up, at, position);
}

void GLAPIGameObj::SetPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                          const BUVector3* position)
{
    PlaceByUp(handle, params, up, at, position, false);
}

void GLAPIGameObj::SafeSetPos(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                              const BUVector3* position)
{
    PlaceByUp(handle, params, up, at, position, true);
}

void GLAPIGameObj::SetPosAt(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                            const BUVector3* position)
{
    PlaceByAt(handle, params, up, at, position, false);
}

void GLAPIGameObj::SafeSetPosAt(GameObjHandle handle, GetObjParams* params, const BUVector3* up, const BUVector3* at,
                                const BUVector3* position)
{
    PlaceByAt(handle, params, up, at, position, true);
}

GameObjHandle GLAPIGameObj::GetChild(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = FirstObject(handle, params);
    return object != nullptr ? HandleOf(object->firstChild) : GOGameObj::kNoHandle;
}

GameObjHandle GLAPIGameObj::GetSibling(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = FirstObject(handle, params);
    return object != nullptr ? HandleOf(object->nextSibling) : GOGameObj::kNoHandle;
}

GameObjHandle GLAPIGameObj::GetSourceGameObj(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = FirstObject(handle, params);
    return object != nullptr ? object->sourceHandle : GOGameObj::kNoHandle;
}

GameObjectTypes_e GLAPIGameObj::GetType(GameObjHandle handle, GetObjParams* params)
{
    const GOGameObj* object = FirstObject(handle, params);
    return object != nullptr ? object->type : kNoType;
}

GameObjHandle GLAPIGameObj::FindGameObjFromCRC(GameObjectTypes_e type, unsigned int nameId)
{
    if (nameId == GOGameObjMgrBC::kHandleCurrentLogic)
        return GOGameObjMgrBC::kHandleCurrentLogic;
    if (nameId == GOGameObj::kNoHandle || gpGameObjMgrPtr == nullptr)
        return GOGameObj::kNoHandle;
    return gpGameObjMgrPtr->FindGameObjFromCRC(type, nameId, false);
}

void GLAPIGameObj::AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                            GetObjParams* childParams)
{
    GOGameObj* parentObject = gpGameObjMgrPtr->GetObj(parent, parentParams, nullptr, GAMEOBJ_ALL, false, false);
    if (!parentObject)
        return;
    gpGameObjMgrPtr->ForEachObj(child, childParams, GAMEOBJ_ALL, false, [parentObject](GOGameObj* object) {
        parentObject->AddChild(object);
        object->Update2SoundPos(false);
    });
}

unsigned int GLAPIGameObj::TimerCreate(GameObjHandle handle, GetObjParams* params, unsigned int value)
{
    const GOTimer* timer = CreateTimerOnFirst(handle, params, value);
    return timer ? timer->handle : 0;
}

// The timer goes at its object's next timer update.
void GLAPIGameObj::TimerKill(unsigned int timer)
{
    ChangeTimerFlags(timer, GOTimer::kFlagDelete, 0);
}

void GLAPIGameObj::TimerReset(unsigned int timer)
{
    GOTimer* object = GOTimer::Get(timer);
    if (!object)
        return;
    object->elapsed = 0.0f;
    object->flags &= ~GOTimer::kFlagRunning;
}

float GLAPIGameObj::TimerGetTime(unsigned int timer)
{
    const GOTimer* object = GOTimer::Get(timer);
    return object ? object->elapsed : 0.0f;
}

void GLAPIGameObj::TimerSetInterval(unsigned int timer, float interval)
{
    GOTimer* object = GOTimer::Get(timer);
    if (object)
        object->interval = ValidInterval(interval);
}

void GLAPIGameObj::TimerStart(unsigned int timer)
{
    ChangeTimerFlags(timer, GOTimer::kFlagRunning, 0);
}

void GLAPIGameObj::TimerStop(unsigned int timer)
{
    ChangeTimerFlags(timer, 0, GOTimer::kFlagRunning);
}

void GLAPIGameObj::TimerUseScale(unsigned int timer, bool useScale)
{
    if (useScale)
        ChangeTimerFlags(timer, 0, GOTimer::kFlagUnscaled);
    else
        ChangeTimerFlags(timer, GOTimer::kFlagUnscaled, 0);
}

unsigned int GLAPIGameObj::TimerSingleShot(GameObjHandle handle, GetObjParams* params, unsigned int value,
                                           float interval, bool useScale)
{
    GOTimer* timer = CreateTimerOnFirst(handle, params, value);
    if (!timer)
        return 0;
    timer->interval = ValidInterval(interval);
    timer->flags = useScale ? (timer->flags & ~GOTimer::kFlagUnscaled) : (timer->flags | GOTimer::kFlagUnscaled);
    timer->flags |= GOTimer::kFlagRunning | GOTimer::kFlagSingleShot;
    return timer->handle;
}
