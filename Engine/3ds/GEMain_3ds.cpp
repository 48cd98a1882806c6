// The program's main entry: brings the platform services up, runs the
// engine and brings them down again in reverse order.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "Engine/3ds/CECAllocator.h"
#include "Engine/3ds/GEEngineMgrImp.h"
#include "Engine/3ds/GERomMount.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "host_runtime.h"
#include "nn/applet.h"
#include "nn/cec.h"
#include "nn/cfg.h"
#include "nn/err.h"
#include "nn/fs.h"
#include "nn/hid.h"
#include "nn/os.h"
#include "nn/pl.h"
#include "nn/ptm.h"

namespace {

// The read-only file system's working memory.
void* spROMMem = nullptr;

// The main thread does not start through the engine's thread class: its
// record is this static one.
MTThreadData spMTThreadDataData;

constexpr unsigned kRomMemAlignment = 32;
constexpr unsigned kMainWorkBufferSize = 0x110000;

bool IsCloseRequested()
{
    return nn::applet::detail::GetOrderToCloseState() || nn::applet::IsReceivedWakeupByCancel();
}

void CloseIfRequested()
{
    if (!IsCloseRequested())
        return;
    const nn::Result result = nn::applet::PrepareToCloseApplication();
    if (result.IsFailure())
        nn::err::ThrowFatalErr(result);
    nn::applet::CloseApplication();
}

void InitMainThreadData()
{
    BUThreadDataMgr::SetTlsValue(&spMTThreadDataData);
    gpMemoryMgr->InitMemThreadData();
}

void MountRom()
{
    const int32_t size = nn::fs::GetRomRequiredMemorySize(kRomMaxFiles, kRomMaxDirectories, false);
    spROMMem = gpMemoryMgr->Alloc(static_cast<unsigned>(size), kRomMemAlignment, MEMHEAP_DEVICE, 0);
    const nn::Result result =
        nn::fs::MountRom(kRomMaxFiles, kRomMaxDirectories, spROMMem, static_cast<size_t>(size), false);
    if (result.IsFailure())
        nn::err::ThrowFatalErr(result);
}

void UnmountRom()
{
    nn::fs::Unmount("ROM:");
    MMHeap<MMNode>::Free(spROMMem);
    spROMMem = nullptr;
}

// What the managers knew of the run, read when the call trace reports the
// end of a pass and once more when termination begins: the packages that
// reached the loaded state, the most resources alive at once, and the most
// bodies in the physics world and contact points between them at once.
struct RunTally {
    bool mabLoaded[PKPackageMgr::kPackageCount] = {};
    unsigned muiPackagesLoaded = 0;
    uint32_t muiPeakResources = 0;
    uint32_t muiPeakBodies = 0;
    uint32_t muiPeakContacts = 0;
};

RunTally sTally;

void TallyPackages()
{
    for (unsigned int index = 0; index < PKPackageMgr::kPackageCount; ++index) {
        const PKPackage* package = gpPackageMgrPtr->GetPackage(index);
        if (package == nullptr || sTally.mabLoaded[index] || (package->GetState() & PKPackage::kStateLoaded) == 0)
            continue;
        sTally.mabLoaded[index] = true;
        ++sTally.muiPackagesLoaded;
    }
}

uint32_t ContactPoints(PSManifoldMgr& manifolds)
{
    // The manifold list is the physics world's; the lock keeps it still.
    BUScopedLock lock(manifolds.GetLock());
    uint32_t points = 0;
    for (const PSManifold* manifold = manifolds.GetHead(); manifold != nullptr; manifold = manifold->GetNext())
        points += manifold->GetNumContacts();
    return points;
}

void TallyPhysics()
{
    if (gpPhysicMgrPtr == nullptr)
        return;
    sTally.muiPeakBodies = std::max<uint32_t>(sTally.muiPeakBodies, gpPhysicMgrPtr->GetRegisteredCount());
    if (PSManifoldMgr* manifolds = gpPhysicMgrPtr->GetManifoldMgr())
        sTally.muiPeakContacts = std::max(sTally.muiPeakContacts, ContactPoints(*manifolds));
}

void Tally(const char* call, void*)
{
    const bool endOfPass = std::strcmp(call, "STStreamMgr::Update") == 0;
    if (!endOfPass && std::strcmp(call, "ANCutsceneMgr::StopAll") != 0)
        return;
    if (gpPackageMgrPtr == nullptr || gpResourceMgrPtr == nullptr)
        return;
    TallyPackages();
    TallyPhysics();
    sTally.muiPeakResources = gpResourceMgrPtr->GetPeakHashCount();
}

// The physics figures join the host's drawing line of the summary.
void ReportPhysics()
{
    char figures[host::kSummaryFiguresMax + 1];
    std::snprintf(figures, sizeof figures, "%u bodies, %u contacts at the peak, %u rays", sTally.muiPeakBodies,
                  sTally.muiPeakContacts, GLAPIPhysic::GetRayCount());
    host::SetSummaryFigures(figures);
}

// The engine's lines of the summary printed when the program ends.
void ReportEnd(bool initialised)
{
    const char* reason = "the game quit";
    if (!initialised)
        reason = "the engine failed to initialise";
    else if (uiRenderCount == 0)
        reason = "the main package failed to load";
    else if (IsCloseRequested())
        reason = "the system ordered the game to close";
    // The engine's passes, each of which renders a frame; the host's line
    // counts the frames shown, a few fewer: the frames in flight when the
    // game ends are never shown.
    std::fprintf(stderr, "game: %u engine passes run; %s\n", uiRenderCount, reason);
    std::fprintf(stderr,
                 "game: %u packages loaded, %u resources alive at the peak, %llu objects created, %llu messages "
                 "delivered\n",
                 sTally.muiPackagesLoaded, sTally.muiPeakResources,
                 static_cast<unsigned long long>(GOGameObj::GetCreatedCount()),
                 static_cast<unsigned long long>(GLLogicInstance::GetDeliveredMessageCount()));
    std::fprintf(stderr, "game: %u objects or resources could not be created while loading packages\n",
                 PKPackageBC::GetCreationFailureCount());
    ReportPhysics();
}

} // namespace

void nnMain()
{
    InitMainThreadData();
    ForceActive();
    nn::cfg::Initialize();
    nn::fs::Initialize();
    nn::ptm::Initialize();
    nn::pl::Initialize();
    static CECAllocator sCECAllocator;
    nn::cec::CecControl::Initialize(sCECAllocator);
    // Stand-in: the picture database is brought up here with CECAllocator
    // once it lands.
    GEEngineMgrImp::smAwakeEvent.Signal();
    nn::applet::SetSleepQueryCallback(&GEEngineMgrImp::SleepCallBack, 0);
    nn::applet::SetAwakeCallback(&GEEngineMgrImp::AwakeCallBack, 0);
    nn::applet::Enable();
    CloseIfRequested();
    MountRom();
    nn::hid::Initialize();
    spMTThreadDataData.mWorkBuffer.Init(kMainWorkBufferSize);

    GECallTrace::SetListener(&Tally, nullptr);
    const bool initialised = GEEngineMgr::Run();
    GECallTrace::SetListener(nullptr, nullptr);
    ReportEnd(initialised);

    nn::hid::Finalize();
    UnmountRom();
    nn::applet::DisableSleep();
    nn::applet::SetSleepQueryCallback(nullptr, 0);
    nn::applet::SetAwakeCallback(nullptr, 0);
    nn::cec::CecControl::Finalize();
    nn::pl::Finalize();
    nn::ptm::Finalize();
    nn::fs::Finalize();
    nn::os::SetDeviceMemorySize(0);
    CloseIfRequested();
}
