/*
 * Keeps the table from bus to class and type that the level's property records fill and VO::Init
 * reads through an event's destination bus.
 */
#include "Gamelogic/Common/Audio/VO/VOClassAndTypeMapper.h"

#include "Engine/GameLogic/GLAPIAudio2.h"

void VOClassAndTypeMapper::AddBusClassAndTypeMapping(Enums::VOPriorityClass_e priorityClass,
                                                     Enums::VOPriorityType_e type, uint32_t bus)
{
    if (bus == kNoBus || mVOs.IsFull() || mVOs.Find(bus) != mVOs.end())
        return;
    auto entry = mVOs.Insert(bus);
    // Insert can still fail, so its result is tested before the value is written.
    if (entry != mVOs.end())
        entry->mValue = {priorityClass, type};
}

void VOClassAndTypeMapper::GetVOClassAndType(ResourceHandle event, Enums::VOPriorityClass_e& priorityClass,
                                             Enums::VOPriorityType_e& type)
{
    priorityClass = Enums::VOPRIORITYCLASS_0;
    type = Enums::VOPRIORITYTYPE_0;
    if (event == kNoResourceHandle || gpAPIAudio2 == nullptr)
        return;
    // kNoBus never matches, since adding refuses it.
    auto entry = mVOs.Find(gpAPIAudio2->GetDestinationBusForEvent(event));
    if (entry == mVOs.end())
        return;
    priorityClass = entry->mValue.meClass;
    type = entry->mValue.meType;
}
