#include "Engine/Animation/TreeStruct/ANAnimCue.h"

#include "Engine/Animation/AnimType/ANAnimSlot.h"

BUPool<ANAnimCue, 16> ANAnimCue::sPool;

ANAnimCue::~ANAnimCue()
{
    delete mpSlot;
}

void ANAnimCue::Stop(ANAnimationHandler& handler, bool)
{
    if (mpSlot == nullptr)
        return;
    mpSlot->Stop(handler);
    delete mpSlot;
    mpSlot = nullptr;
}
