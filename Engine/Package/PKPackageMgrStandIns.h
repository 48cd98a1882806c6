// Stand-in: what packages and the package manager ask of the resource
// manager, the discardable-data loader, the reference-request thread, the
// graphics manager, the audio layer, the HUD, the engine manager's texts and
// the engine API, until those land or are called directly. The resource
// manager's package operations go to the engine's resource manager. Tests
// set the flags directly.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/PKLoadingPriorities.h"

class BUStream;
class GOGameObj;
class PKPackageBC;

namespace PKStandIn {

// Resource manager: resources wait for deletion (the resource manager's flag,
// or a test's); a package deletion is in progress.
struct ResourcesWaitingFlag {
    bool mbForced = false;
    operator bool() const;
    ResourcesWaitingFlag& operator=(bool forced)
    {
        mbForced = forced;
        return *this;
    }
};
extern ResourcesWaitingFlag sbResourcesWaitingForDeletion;
extern bool sbPackageDeletion;
// The discardable loader's loading-manager lock and the reference-request thread's lock.
BUCriticalSection& DiscardableLoaderLock();
BUCriticalSection& RefRequestLock();
// The resource manager's package operations, passed on to it (when there is
// one); the calls are counted for tests.
void ForcePrepareDiscardableLoad(unsigned int index);
int LoadDiscardableDataChunk(BUStream& stream, unsigned int index);
void ResolveCRC(unsigned int index);
void UpdatePackageActivation(unsigned int index, bool active);
void RemovePackageRef(unsigned int index, bool lockedMemory);
// True while a must-load resource of the package still waits for its
// discardable data.
bool HasPendingMustLoadData(unsigned int index);
extern unsigned int suiForcePrepareCalls;
extern unsigned int suiResolveCalls;
extern unsigned int suiActivationUpdates;

// Game objects: the object whose posted messages are still pending (tests).
extern const GOGameObj* spObjectWithPostedMessages;
bool HasPostedMessages(const GOGameObj* object);
void KillAndDelete(GOGameObj* object);

// Graphics manager: post-load of a package whose thread ended well: sets
// loaded (0x200) and clears post-loading (0x2000).
void PostLoadPackage(PKPackageBC& package);
// Audio layer: streamed files of a package (none yet).
void LoadStreamedFilesHeader(const char* file, unsigned int index);
void UnloadStreamedFilesHeader(unsigned int index);
// HUD: names of the package's strings (windows and HUD 3D objects have none yet).
void RemoveHUDNames(unsigned int index);
// The engine manager's three 32-byte text fields, set by chunk 26.
char (&EngineTexts())[3][32];

// Engine API: the object told of file errors (0x80000006: none), and the
// package family's Load.
extern GameObjHandle shFileIOErrorHandler;
GameObjHandle GetFileIOErrorHandler();
void APIPackageLoad(unsigned int index, unsigned int loadFlags, LoadingPriorities_e priority);

} // namespace PKStandIn
