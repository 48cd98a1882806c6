/*
 * Holds the one shared hook table; a heap scope pops only when its own push was accepted, keeping
 * pairs balanced.
 */
#include "BaseUtils/Multithread/BUThreadHooks.h"

namespace {

BUThreadHooks sHooks;

} // namespace

void BUSetThreadHooks(const BUThreadHooks& hooks)
{
    sHooks = hooks;
}

const BUThreadHooks& BUGetThreadHooks()
{
    return sHooks;
}

BUMainHeapScope::BUMainHeapScope() : mbPushed(sHooks.pushMainHeap != nullptr && sHooks.pushMainHeap()) {}

BUMainHeapScope::~BUMainHeapScope()
{
    if (mbPushed)
        sHooks.popHeap();
}
