/*
 * Picks the halo's colour once, in the constructor, from the argument record; after that the
 * object only answers messages. Init may put it into the halo group, and the group message puts it
 * in or takes it out later. Leaving the group also switches the halo off, but joining does not
 * switch it on.
 */
#include "Gamelogic/BaseGameplay/Objects/SimpleHaloGameplayObj.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateSimpleHaloGameplayObj(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleHaloGameplayObj>(args, first, second);
}

SimpleHaloGameplayObj::SimpleHaloGameplayObj(const BaseArgs* args) : BaseLogic(0, args)
{
    // Gold is given on a 0 to 255 scale: 218 / 255 is about 0.855 and 20 / 255 about 0.078. Red is
    // already in 0 to 1.
    const BXVector3 gold(kfGoldRed / kfColourScale, kfGoldGreen / kfColourScale, kfGoldBlue / kfColourScale);
    const BXVector3 red(1.0f, kfRedGreen, 0.0f);
    mHalo.Init(Arg(kRedOffset) != 0 ? red : gold, Arg(kHaloFlagOffset) != 0);
}

uint32_t SimpleHaloGameplayObj::Arg(size_t offset) const
{
    // A missing record reads as 0, which gives gold and no group at Init.
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, 0) : 0;
}

void SimpleHaloGameplayObj::Init()
{
    BaseLogic::Init();
    if (Arg(kGroup256Offset) != 0)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
}

// Every message goes on to the base as well.
uint32_t SimpleHaloGameplayObj::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgGetColour:
        if (data != nullptr) {
            float* colour = static_cast<float*>(data);
            colour[0] = mHalo.mfRed;
            colour[1] = mHalo.mfGreen;
            colour[2] = mHalo.mfBlue;
            colour[3] = kfAlpha;
        }
        break;
    case kMsgHaloOn:
        mHalo.Enable();
        break;
    case kMsgHaloOff:
        mHalo.Disable();
        break;
    case kMsgSetGroup:
        if (data != nullptr && *static_cast<const bool*>(data)) {
            GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
        } else if (data != nullptr) {
            // Null data falls through both branches and changes nothing.
            mHalo.Disable();
            GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kGroupMask);
        }
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}
