#include "Engine/GameObj/GOClippableStandIn.h"

GOClippableStandIn::Hooks* GOClippableStandIn::spHooks = nullptr;

GRClippableObj* GOClippableStandIn::Find(GOGameObj& object)
{
    return spHooks ? spHooks->Find(object) : nullptr;
}
