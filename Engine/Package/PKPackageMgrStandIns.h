// Stand-in: what packages and the package manager ask of the graphics
// manager and the engine manager's texts,
// until those land.
#pragma once

#include <cstdint>

class GOGameObj;
class PKPackageBC;

namespace PKStandIn {

// Game objects: whether posted messages to the object are still pending.
bool HasPostedMessages(const GOGameObj* object);
void KillAndDelete(GOGameObj* object);

// Graphics manager: post-load of a package whose thread ended well: sets
// loaded (0x200) and clears post-loading (0x2000).
void PostLoadPackage(PKPackageBC& package);
// The engine manager's three 32-byte text fields, set by chunk 26.
char (&EngineTexts())[3][32];

} // namespace PKStandIn
