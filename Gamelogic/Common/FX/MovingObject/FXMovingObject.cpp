/*
 * Runs a travelling effect object with two slots: the move module, allocated afresh for each
 * start, and a material module that is a plain member. Activation, by message or action, leads to
 * StartModule, which picks the module from the first parameter block. When a module already
 * exists, the move slot is first sent to STATE_UNREGISTER, whose step frees the old module and
 * starts the next if the object is active. Respawn and reset take the same route, so a module is
 * not freed from within a message handler.
 */
#include "Gamelogic/Common/FX/MovingObject/FXMovingObject.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/MovingObject/FXBoneToBoneMoveModule.h"
#include "Gamelogic/Common/FX/MovingObject/FXModule.h"
#include "Gamelogic/Common/FX/MovingObject/FXPhysicsMoveModule.h"
#include "Gamelogic/Common/FX/MovingObject/FXSplineMoveModule.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

FXMovingObject::FXMovingObject(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, kSlotCount)
{
    SetStateFn(STATE_UNREGISTER, static_cast<StepFn>(&FXMovingObject::UpdateUnregister), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kMaskEffect);
}

FXMovingObject::~FXMovingObject()
{
    FreeModule();
}

void FXMovingObject::Init()
{
    const uint32_t blocks = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    // The first matching block wins and may sit at any index, unlike the move block, which must be
    // at index 0.
    for (uint32_t i = 0; i < blocks; ++i) {
        const BaseArgs* block = FXModule::ParamBlockArgs(kSelf, i);
        if (block != nullptr && block->muiTypeId == FXMatAnimChainingModule::kBlockType) {
            mMatAnim.SetParams(this, block);
            SetNextModule(&mMatAnim, kSlotMaterial);
            break;
        }
    }
}

// An Activate that came before (a spawner's) has already started one.
void FXMovingObject::PostInit()
{
    if (GLAPIGameObj::IsActive(kSelf, nullptr) && mpModule == nullptr)
        StartModule();
}

// Motion trails of a 3D object: every one of them.
void FXMovingObject::SetTrails(bool enable, bool pause) const
{
    if (GLAPIGameObj::GetType(kSelf, nullptr) != GAMEOBJ_3DOBJ || gpAPI3dObj == nullptr)
        return;
    const uint32_t count = gpAPI3dObj->MotionTrailGetCount(kSelf, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        gpAPI3dObj->MotionTrailSetEnable(kSelf, nullptr, enable, i);
        gpAPI3dObj->MotionTrailSetPause(kSelf, nullptr, pause, i);
    }
}

template <class Module>
FXModule* FXMovingObject::NewModule()
{
    // The storage comes from AllocUtil and the object from placement new, so FreeModule must pair
    // them with an explicit destructor call and MemFree, not delete.
    void* memory = AllocUtil::MemAlloc(sizeof(Module), 1, MEMALLOCTYPE_OBJECT);
    if (memory == nullptr)
        return nullptr;
    BU_ASSERT(reinterpret_cast<uintptr_t>(memory) % alignof(Module) == 0, "move module allocated misaligned");
    return new (memory) Module();
}

void FXMovingObject::StartModule()
{
    SetTrails(true, false);
    GameObjHandle source = kSelf;
    if (GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) == FXModule::kNoName)
        source = GLAPIGameObj::GetSourceGameObj(kSelf, nullptr);
    const BaseArgs* block =
        GLAPIGameObj::GetParamBlockCount(source, nullptr) != 0 ? FXModule::ParamBlockArgs(source, 0) : nullptr;
    if (block == nullptr) {
        Stop();
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    // The callers here arrive without a module; this covers a direct call, which would otherwise
    // lose the old allocation.
    FreeModule();
    switch (block->muiTypeId) {
    case kBlockSpline:
        mpModule = NewModule<FXSplineMoveModule>();
        break;
    case kBlockBoneToBone:
        mpModule = NewModule<FXBoneToBoneMoveModule>();
        break;
    case kBlockPhysics: {
        auto* physics = static_cast<FXPhysicsMoveModule*>(NewModule<FXPhysicsMoveModule>());
        if (physics != nullptr)
            physics->SetOwnerObject(mhOwner);
        mpModule = physics;
        break;
    }
    // An unknown type leaves mpModule null, so the object stays but does not travel, and the next
    // activation tries again.
    default:
        return;
    }
    if (mpModule == nullptr)
        return;
    mpModule->RegisterModuleOwner(this);
    // Parameters go in before the slot takes the module, since the physics module's enter function
    // reads the block.
    mpModule->SetParams(block);
    SetNextModule(mpModule, kSlotMove);
}

// Leaves the owner, then destroys, then returns the memory; the null at the end makes a second
// call, such as the destructor's, do nothing.
void FXMovingObject::FreeModule()
{
    if (mpModule == nullptr)
        return;
    if (mpModule->IsRegisteredWithOwner())
        mpModule->UnregisterOwner(kSelf);
    mpModule->~FXModule();
    AllocUtil::MemFree(mpModule, 1);
    mpModule = nullptr;
}

// One frame in this state replaces the module: the slot has let it go.
void FXMovingObject::UpdateUnregister(float)
{
    FreeModule();
    // A reset of an inactive object ends here with no module, so the next activation goes straight
    // to StartModule.
    SetNextState(kFirstSpecialState, kSlotMove);
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        StartModule();
}

void FXMovingObject::Stop()
{
    mMatAnim.Stop();
}

// STATE_UNREGISTER leads to the module's release and perhaps a new one; kFirstSpecialState frees
// nothing and keeps mpModule allocated, so the next OnActivate goes by way of STATE_UNREGISTER.
void FXMovingObject::DropModule(uint32_t next)
{
    SetNextState(next, kSlotMove);
}

void FXMovingObject::OnActivate()
{
    // Must come first: UpdateUnregister starts a new module only for an object that is active.
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    if (mpModule != nullptr)
        DropModule(STATE_UNREGISTER);
    else
        StartModule();
}

uint32_t FXMovingObject::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        OnActivate();
        return FXMatAnimChain::kHandledPassOn;
    case kMsgDeActivate:
        if (GLAPIGameObj::IsActive(kSelf, nullptr)) {
            Stop();
            DropModule(kFirstSpecialState);
            GLAPIGameObj::Activate(kSelf, nullptr, 0);
        }
        return 1;
    case kMsgLevelRespawn:
        Stop();
        DropModule(kFirstSpecialState);
        // The rebuild is left to the posted reset; this handler only halts the object.
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgReset, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case kMsgReset:
        // Trails stay enabled but paused until StartModule, which lets them run again.
        SetTrails(true, true);
        DropModule(STATE_UNREGISTER);
        return 1;
    case FXPhysicsMoveModule::kMsgSetOwner:
        if (data != nullptr)
            mhOwner = *static_cast<const GameObjHandle*>(data);
        return FXMatAnimChain::kHandledPassOn;
    case kMsgFellOutOfWorld:
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgKillSelf, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t FXMovingObject::HandleAction(const ActionContext* context)
{
    if (context != nullptr && context->mpAction != nullptr) {
        if (context->mpAction->muiTypeId == kActionActivate) {
            OnActivate();
            return 1;
        }
        if (context->mpAction->muiTypeId == kActionDeactivate) {
            if (GLAPIGameObj::IsActive(kSelf, nullptr)) {
                Stop();
                GLAPIGameObj::Activate(kSelf, nullptr, 0);
            }
            return 1;
        }
    }
    return BaseLogic::HandleAction(context);
}

BaseObject* GLInstanciateFXMovingObject(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<FXMovingObject>(args, first, second);
}
