// Stand-in: the atomic count, kept by every game object, of the posted
// messages its logic has sent that are not delivered or discarded yet. It
// moves onto the game object once the object carries the count itself;
// until then it is kept here by object handle, so that an object that dies
// with messages in flight leaves nothing behind for the next object built
// in its memory.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

namespace GLPostedMessagePendingStandIn {

void Increment(GameObjHandle object);
void Decrement(GameObjHandle object);
uint32_t GetCount(GameObjHandle object);

} // namespace GLPostedMessagePendingStandIn
