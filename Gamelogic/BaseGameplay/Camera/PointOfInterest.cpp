/*
 * Registers its own game object with the camera manager as a point of interest and withdraws it on
 * destruction. PostInit starts the registration if the object is active by then, and mbRegistered
 * links it to the destructor, which sends the matching unregister message.
 */
#include "Gamelogic/BaseGameplay/Camera/PointOfInterest.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOn = 1;

} // namespace

BaseObject* GLInstanciatePointOfInterest(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PointOfInterest>(args, first, second);
}

PointOfInterest::PointOfInterest(const BaseArgs* args)
    : BaseLogic(0, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{
}

PointOfInterest::~PointOfInterest()
{
    // An object that was inactive at PostInit and never registered has nothing to withdraw.
    if (mbRegistered == 0)
        return;
    GameObjHandle self = mhSelf;
    CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgUnregister, &self, sizeof(self));
    mbRegistered = 0;
}

void PointOfInterest::PostInit()
{
    if (GLAPIGameObj::IsActive(mhSelf, nullptr))
        RegisterPOI();
}

uint32_t PointOfInterest::HandleMessage(uint32_t id, void* data)
{
    return BaseLogic::HandleMessage(id, data);
}

// The point is this object's own place; a bone named in the arguments is
// looked up on the object they name.
void PointOfInterest::RegisterPOI()
{
    // A repeated call does nothing, so the manager is not sent the same point twice.
    if (mbRegistered != 0)
        return;
    mbRegistered = 1;
    GLAPIGameObj::Activate(mhSelf, nullptr, kActivateOn);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    CameraManagerPOIDetails details =
        CameraManagerPOI::ReadDetails(*args, mhSelf, CameraManagerPOI::BONE_ON_NAMED_OBJECT_ONLY);
    // Replaces whatever object ReadDetails filled in. The destructor unregisters with mhSelf, so
    // the point has to be registered under that same handle.
    details.mhObject = mhSelf;
    CameraManagerPOI::DeliverToManager(CameraManagerPOI::kMsgRegister, &details, sizeof(details));
}
