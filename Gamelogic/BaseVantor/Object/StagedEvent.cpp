/*
 * Ties a level object to its staged-event module: PostInit registers the owner, binds the object
 * and its argument record, then puts the module in the executing slot.
 */
#include "Gamelogic/BaseVantor/Object/StagedEvent.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateStagedEvent(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<StagedEvent>(args, first, second);
}

StagedEvent::StagedEvent(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

// The module goes before the object; the hero module it owns goes with it.
StagedEvent::~StagedEvent() = default;

void StagedEvent::PostInit()
{
    mModule.RegisterOwner(this, nullptr, kSelf);
    // A null argument record is accepted here; the module then ignores start requests.
    mModule.Bind(GLAPIGameObj::GetGameObj(kSelf, nullptr),
                 static_cast<const ParamDescBlocks::StagedEventArgs*>(GetArgs()));
    SetNextModule(&mModule, kExecutingSlot);
}
