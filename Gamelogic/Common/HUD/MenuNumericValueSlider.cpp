/*
 * Steps a float by the amount given in the arguments and clamps it at the end it moves towards.
 * Each horizontal input fires the changed list and then the item's own input list, even when the
 * clamp left the value as it was.
 */
#include "Gamelogic/Common/HUD/MenuNumericValueSlider.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/HUD/BaseMenu.h"
#include "Gamelogic/Common/HUD/MenuUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateMenuNumericValueSlider(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MenuNumericValueSlider>(args, first, second);
}

float MenuNumericValueSlider::ReadFloat(uint32_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

void MenuNumericValueSlider::Init()
{
    BaseMenuItem::Init();
    mfValue = ReadFloat(kArgMinimum);
}

uint32_t MenuNumericValueSlider::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case BaseMenu::kMsgHandleMenuX: {
        const float x = data != nullptr ? *static_cast<const float*>(data) : 0.0f;
        const float minimum = ReadFloat(kArgMinimum);
        const float maximum = ReadFloat(kArgMaximum);
        const float step = ReadFloat(kArgStep);
        // An x of zero or a null payload steps down, like a negative x. With minimum 0, maximum 10
        // and step 4 the value climbs 0, 4, 8, 10, and one step down then gives 6.
        if (x > 0.0f) {
            mfValue += step;
            if (mfValue >= maximum)
                mfValue = maximum;
        } else {
            mfValue -= step;
            if (mfValue <= minimum)
                mfValue = minimum;
        }
        MenuUtil::FireList(GetArgs(), kArgChangedList);
        MenuUtil::FireList(GetArgs(), kArgHandleMenuX);
        return 1;
    }
    case kMsgGetValue:
        if (data != nullptr)
            *static_cast<float*>(data) = mfValue;
        return 1;
    default:
        return BaseMenuItem::HandleMessage(id, data);
    }
}
