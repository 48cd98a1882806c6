/*
 * Keeps one flag, set by Create and cleared by Destroy, that IsCreated reports to callers.
 */
#include "SoundEngine/SeAudiolib/SeManagersStandIn.h"

namespace {

bool sbStreamMgrCreated = false;

} // namespace

namespace SEStreamMgrStandIn {

void Create() { sbStreamMgrCreated = true; }
void Destroy() { sbStreamMgrCreated = false; }
bool IsCreated() { return sbStreamMgrCreated; }

} // namespace SEStreamMgrStandIn
