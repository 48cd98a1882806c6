/*
 * A menu item that steps through the values in its argument block and fires action lists as it
 * goes. One argument chooses whether it listens to the vertical or the horizontal menu axis;
 * messages for the other axis go to the base item. Each step fires the old value's leave list,
 * then the new value's enter list, then the item's own list for that axis.
 */
#include "Gamelogic/Common/HUD/MenuCustomValueChanger.h"

#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateMenuCustomValueChanger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MenuCustomValueChanger>(args, first, second);
}

namespace {

using ValueArray = GLArgBlockArray<MenuCustomValueArgs>;

const ValueArray* Values(const BaseArgs* args)
{
    // A block too short to hold the array field gives null, which ReadValueCount turns into a
    // count of 0.
    if (args == nullptr || !args->Covers(MenuCustomValueChanger::kArgValues, sizeof(ValueArray)))
        return nullptr;
    return reinterpret_cast<const ValueArray*>(reinterpret_cast<const uint8_t*>(args) +
                                               MenuCustomValueChanger::kArgValues);
}

} // namespace

uint32_t MenuCustomValueChanger::ReadValueCount() const
{
    const ValueArray* values = Values(GetArgs());
    return values != nullptr ? values->GetCount(*GetArgs()) : 0;
}

const MenuCustomValueArgs* MenuCustomValueChanger::Value(uint32_t i) const
{
    const ValueArray* values = Values(GetArgs());
    const MenuCustomValueArgs* value = values != nullptr ? values->Get(*GetArgs(), i) : nullptr;
    // An entry recorded as smaller than the struct is refused, because its leave or enter list
    // could lie past its end.
    if (value == nullptr || value->mHeader.muiSize < sizeof(MenuCustomValueArgs))
        return nullptr;
    return value;
}

void MenuCustomValueChanger::Init()
{
    BaseMenuItem::Init();
    muiValueCount = ReadValueCount();
}

uint32_t MenuCustomValueChanger::HandleMessage(uint32_t id, void* data)
{
    const bool vertical = GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(kArgVertical, 0) != 0;
    const uint32_t axis = vertical ? BaseMenu::kMsgHandleMenuY : BaseMenu::kMsgHandleMenuX;
    if (id == MenuUtil::kMsgRereadCounts) {
        // Only the count is refreshed. The index may now lie past the end until the next Change
        // wraps it.
        muiValueCount = ReadValueCount();
        return 1;
    }
    if (id != axis)
        return BaseMenuItem::HandleMessage(id, data);
    // Missing data counts as 0, which Change takes as a step back, as it does any value not above
    // zero.
    return Change(data != nullptr ? *static_cast<const float*>(data) : 0.0f,
                  vertical ? kArgHandleMenuY : kArgHandleMenuX);
}

uint32_t MenuCustomValueChanger::Change(float value, uint32_t list)
{
    // Without values there is nothing to change to.
    if (muiValueCount == 0)
        return 0;
    if (const MenuCustomValueArgs* leaving = Value(muiIndex))
        MenuUtil::FireList(GetArgs(), &leaving->mLeaveList);
    // Wraps both ways; an index left past a shorter list re-enters it.
    const uint32_t index = muiIndex % muiValueCount;
    // Adding the count before subtracting keeps the unsigned sum from going below zero: with 4
    // values, stepping back from 0 gives (0 + 4 - 1) % 4 = 3. With a single value the index stays
    // 0, and both its leave and enter lists fire.
    muiIndex = value > 0.0f ? (index + 1) % muiValueCount : (index + muiValueCount - 1) % muiValueCount;
    if (const MenuCustomValueArgs* entering = Value(muiIndex))
        MenuUtil::FireList(GetArgs(), &entering->mEnterList);
    // Fired last, when the index already names the new value.
    MenuUtil::FireList(GetArgs(), list);
    return 1;
}
