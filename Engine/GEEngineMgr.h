// The engine manager: constructs every manager of the engine into a static
// buffer of its own, initialises them in a fixed order, runs the main loop
// and tears everything down in a fixed order.
//
//   GEEngineMgr::Run();   // from the main entry, once the platform is up
#pragma once

#include <cstdint>

#include "Engine/3ds/GEEngineMgrImp.h"

class GOGameObj;
class PKPackage;

class GEEngineMgr : public GEEngineMgrImp {
public:
    GEEngineMgr();

    // Constructs, initialises, runs and terminates the engine; returns the
    // result of Init.
    static bool Run();

    bool Init();
    void MainLoop();
    void LoadMainPackage();
    void Terminate();
    // Pre-grows the entry pools of the engine's lockable hash tables.
    static void StaticInitContainers();

    // Context checks, for any thread. The caller name and the assert flag
    // are diagnostics only.
    static bool IsOnMainThread(const char* caller, bool assert);
    static bool IsOnMainThreadAndNoWorker(const char* caller, bool assert);
    static bool IsInLoadingThread();
    static bool IsObjCopyAllowed(GOGameObj* object, bool assert);

private:
    static PKPackage* GetObjPackage(const GOGameObj* object);
    static bool IsLoading(const PKPackage* package);

    void ConstructManagers();
    void StopManagers();
    void DestroyManagers();
    void RunPass();
    void RunSimulationPhases();
    void ProcessRequests(bool forceKills);
    void UpdateLanguageRequest();
    void CompleteLanguageSwitch();
    void DrainSounds();
};

extern GEEngineMgr* gpEngineMgrPtr;
// Render passes run since start.
extern unsigned int uiRenderCount;
// The main thread's OS id.
extern uint32_t guiMainThreadID;
