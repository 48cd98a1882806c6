/*
 * Pins chosen force fields of the emitter to another object's position. Set-up finds that object
 * by its name hash, packs the flag list into a bit mask, marks the emissions and registers the
 * module last. From then on, a post-update message that reaches the module reads the object's
 * position and writes it into the masked fields.
 */
#include "Gamelogic/Common/FX/FXEmitterModuleFields.h"

#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Main/SelfHandle.h"

FXEmitterModuleFields::FXEmitterModuleFields() : FXEmitterModule(STATE_COUNT) {}

// The set-up ends at the first field that does not follow: the module then
// stays unregistered and inert, as data with the followed fields listed
// first expects.
void FXEmitterModuleFields::InitWithParamBlock(BaseObject* owner, const BaseArgs& args)
{
    const uint32_t name = args.ReadField<uint32_t>(kArgFollowed, kNone);
    if (name == kNone)
        return;
    // The lookup is made only here, so an object that appears under this name later is not
    // followed until set-up runs again.
    const GameObjHandle followed = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
    if (followed == kNoGameObjHandle)
        return;
    mhFollowed = followed;
    const uint32_t count = GLArgArray<uint32_t>::At(args, kArgFieldFlags).GetCount(args);
    muiFlagCount = static_cast<uint16_t>(count);
    mucFieldMask = 0;
    // Bit i stands for field i: the flags 1, 1 give the mask 3. The bound keeps the shift inside
    // the eight bits of mucFieldMask.
    for (uint32_t i = 0; i < count && i < kMaskBits; ++i) {
        if (GLArgArray<uint32_t>::At(args, kArgFieldFlags).Get(args, i, 0) != 0)
            mucFieldMask = static_cast<uint8_t>(mucFieldMask | 1u << i);
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (i >= kMaskBits || (mucFieldMask & 1u << i) == 0)
            return;
        const uint32_t emissions = gpAPIEmitter != nullptr ? gpAPIEmitter->GetEmissionCount(kSelf, nullptr) : 0;
        for (uint32_t e = 0; e < emissions; ++e) {
            EmissionParams params;
            gpAPIEmitter->GetEmissionParams(kSelf, nullptr, e, params);
            // The flag is added to the parameters just read, so the write leaves the emission's
            // other settings as they were.
            params.flags |= kEmissionFlagUserUpdate;
            gpAPIEmitter->SetEmissionParams(kSelf, nullptr, e, params);
        }
    }
    RegisterEmitterModuleOwner(owner);
}

uint32_t FXEmitterModuleFields::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == EMITTER_MSG_POST_UPDATE && mhFollowed != kNoGameObjHandle) {
        BUVector3 position(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(mhFollowed, nullptr, nullptr, nullptr, nullptr, &position);
        SetControlledFieldsPosition(position);
    }
    return FXEmitterModule::HandleMessageWhenActive(id, data);
}

void FXEmitterModuleFields::SetControlledFieldsPosition(const BUVector3& position)
{
    if (gpAPIEmitter == nullptr)
        return;
    for (uint32_t i = 0; i < muiFlagCount && i < kMaskBits; ++i) {
        if ((mucFieldMask & 1u << i) == 0)
            continue;
        const uint32_t kind = gpAPIEmitter->GetFieldType(kSelf, nullptr, i);
        // A set bit is not enough: kinds outside the range from gravity to vortex are left
        // untouched.
        if (kind < EMITTER_FIELD_GRAVITY || kind > EMITTER_FIELD_VORTEX)
            continue;
        APIEmitterField_Base field;
        field.kind = kind;
        // The current record is read first, so that writing it back changes the position and the
        // frame mode but keeps the field's other parameters.
        gpAPIEmitter->GetFieldParams(kSelf, nullptr, i, &field);
        field.frameMode = kFieldUsePosition;
        field.position = position;
        gpAPIEmitter->SetFieldParams(kSelf, nullptr, i, &field);
    }
}
