/*
 * Turns client requests into streams and owns the device table behind them. The four creation
 * calls only fill a CreateRequest; the private Create has the resolver fill a file descriptor,
 * lets the device named in that descriptor build the task, then marks the file open or leaves the
 * opening to the I/O thread. The free functions must be called in order: Create for the pool and
 * manager, then CreateDevice, and SetFileLocationResolver before the first stream. Destroy undoes
 * all of it, with the pool going last.
 */
#include "StreamManager/CSeStreamMgr.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "StreamManager/CSeDeviceBlocking.h"
#include "StreamManager/CSeDeviceDeferredLinedUp.h"
#include "StreamManager/CSeStmTask.h"

namespace {

constexpr uint32_t kDefaultPoolSize = 64 * 1024;
constexpr uint32_t kPoolBlockSize = 32;
constexpr uint32_t kDefaultIOMemorySize = 0x200000;
constexpr uint32_t kDefaultIOMemoryAlignment = 32;
constexpr uint32_t kDefaultGranularity = 0x4000;
constexpr int32_t kDefaultThreadPriority = 15;
constexpr uint32_t kDefaultThreadStackSize = 16 * 1024;
constexpr float kDefaultTargetAutoStmBufferLength = 380.0f;
constexpr uint32_t kDefaultMaxConcurrentIO = 8;
constexpr float kDefaultMaxCacheRatio = 1.0f;

// The downcast holds because Create below stores a CSeStreamMgr in that pointer; null stays null.
CSeStreamMgr* CreatedManager()
{
    return static_cast<CSeStreamMgr*>(SE::ISeStreamMgr::m_pStreamMgr);
}

} // namespace

SeMemPoolId CSeStreamMgr::m_streamMgrPoolId = SE_INVALID_POOL_ID;
// Indexed by device id; a null entry is a free slot that CreateDevice can fill again.
CSeDeviceBase** CSeStreamMgr::m_arDevices = nullptr;
// Counts slots, the vacant ones included, so loops over the table must test for null.
uint32_t CSeStreamMgr::m_uNumDevices = 0;
ISeFileLocationResolver* CSeStreamMgr::m_pFileLocationResolver = nullptr;
char CSeStreamMgr::m_szCurrentLanguage[CSeStreamMgr::kLanguageNameSize] = {};
SeLangChgObserver* CSeStreamMgr::m_arLangChgObserver = nullptr;

// An id past the table and the id of a destroyed device both give null.
CSeDeviceBase* CSeStreamMgr::GetDevice(uint32_t deviceID)
{
    return deviceID < m_uNumDevices ? m_arDevices[deviceID] : nullptr;
}

void CSeStreamMgr::ForceCleanup(CSeDeviceBase* callingDevice, SePriority priority)
{
    for (uint32_t i = 0; i < m_uNumDevices; ++i) {
        if (m_arDevices[i] != nullptr)
            m_arDevices[i]->ForceCleanup(m_arDevices[i] == callingDevice, priority);
    }
}

// A non-null outAuto selects an automatic stream, and the callers pass just one of the two out
// pointers. The descriptor belongs to this function until a device returns a task; from then on
// the task frees it.
SERESULT CSeStreamMgr::Create(const CreateRequest& request, SE::ISeStdStream** outStd, SE::ISeAutoStream** outAuto)
{
    const bool automatic = outAuto != nullptr;
    // Priorities 0 and 100 pass, 101 is refused. Standard streams carry no heuristics, so the test
    // on automatic must come first.
    if (automatic && (request.heuristics->fThroughput < 0.0f || request.heuristics->priority < 0 ||
                      request.heuristics->priority > CSeStmTask::kMaxPriority))
        return SE_InvalidParameter;
    // Written into the caller's own flags, before the resolver sees them.
    if (request.flags != nullptr)
        request.flags->bIsAutomaticStream = automatic;
    SeFileDesc* desc = SeNew<SeFileDesc>(m_streamMgrPoolId);
    if (desc == nullptr)
        return SE_Fail;
    const SeOpenMode mode = automatic ? SE_OpenModeRead : request.openMode;
    // A local copy for the resolver; its value after Open, not the one requested, decides below
    // whether the file counts as open.
    bool syncOpen = request.syncOpen;
    // Stays the result when no resolver is set.
    SERESULT result = SE_Fail;
    if (m_pFileLocationResolver != nullptr) {
        result = request.name != nullptr
                     ? m_pFileLocationResolver->Open(request.name, mode, request.flags, syncOpen, *desc)
                     : m_pFileLocationResolver->Open(request.fileID, mode, request.flags, syncOpen, *desc);
    }
    if (result != SE_Success) {
        SeDelete(m_streamMgrPoolId, desc);
        return result;
    }
    CSeDeviceBase* device = GetDevice(desc->deviceID);
    if (device == nullptr) {
        SeDelete(m_streamMgrPoolId, desc);
        return SE_Fail;
    }
    CSeStmTask* task = nullptr;
    if (automatic) {
        // Only files of the program's own company, opened by id, may be
        // served from the I/O cache.
        const bool cacheable = request.name == nullptr && (request.flags == nullptr || request.flags->uCompanyID == 0);
        task = device->CreateAuto(desc, cacheable ? request.fileID : SE_INVALID_FILE_ID, *request.heuristics,
                                  request.bufferSettings, *outAuto);
    } else {
        task = device->CreateStd(desc, mode, *outStd);
    }
    // A refused task has given the descriptor back, so a file already open is closed through the
    // device's hook before the descriptor is freed.
    if (task == nullptr) {
        if (syncOpen)
            device->GetHook()->Close(*desc);
        SeDelete(m_streamMgrPoolId, desc);
        return SE_Fail;
    }
    if (syncOpen) {
        task->SetFileOpen(desc);
        return SE_Success;
    }
    // The task owns the descriptor by now, so it is not deleted here: the task is marked and
    // killed, and its device frees it later. The out pointers are cleared so that the client keeps
    // no stream about to go away.
    if (task->SetDeferredFileOpen(desc, request.name, request.fileID, request.flags, mode) != SE_Success) {
        task->MarkToBeDestroyed();
        task->Kill();
        if (outStd != nullptr)
            *outStd = nullptr;
        if (outAuto != nullptr)
            *outAuto = nullptr;
        return SE_Fail;
    }
    return SE_Success;
}

SERESULT CSeStreamMgr::CreateStd(const char* fileName, SeFileSystemFlags* flags, SeOpenMode openMode,
                                 SE::ISeStdStream*& out, bool syncOpen)
{
    // Create takes a null name to mean a request by id, so without this test a null name would
    // open file id 0.
    if (fileName == nullptr)
        return SE_InvalidParameter;
    CreateRequest request;
    request.name = fileName;
    request.flags = flags;
    request.openMode = openMode;
    request.syncOpen = syncOpen;
    return Create(request, &out, nullptr);
}

SERESULT CSeStreamMgr::CreateStd(uint32_t fileID, SeFileSystemFlags* flags, SeOpenMode openMode, SE::ISeStdStream*& out,
                                 bool syncOpen)
{
    CreateRequest request;
    request.fileID = fileID;
    request.flags = flags;
    request.openMode = openMode;
    request.syncOpen = syncOpen;
    return Create(request, &out, nullptr);
}

SERESULT CSeStreamMgr::CreateAuto(const char* fileName, SeFileSystemFlags* flags, const SeAutoStmHeuristics& heuristics,
                                  SeAutoStmBufSettings* bufferSettings, SE::ISeAutoStream*& out, bool syncOpen)
{
    if (fileName == nullptr)
        return SE_InvalidParameter;
    CreateRequest request;
    request.name = fileName;
    request.flags = flags;
    request.syncOpen = syncOpen;
    request.heuristics = &heuristics;
    request.bufferSettings = bufferSettings;
    return Create(request, nullptr, &out);
}

SERESULT CSeStreamMgr::CreateAuto(uint32_t fileID, SeFileSystemFlags* flags, const SeAutoStmHeuristics& heuristics,
                                  SeAutoStmBufSettings* bufferSettings, SE::ISeAutoStream*& out, bool syncOpen)
{
    // The name stays null, which is what makes Create use the id.
    CreateRequest request;
    request.fileID = fileID;
    request.flags = flags;
    request.syncOpen = syncOpen;
    request.heuristics = &heuristics;
    request.bufferSettings = bufferSettings;
    return Create(request, nullptr, &out);
}

// The devices are destroyed before the table that lists them is freed. The statics are reset, so a
// manager created later starts with an empty table.
void CSeStreamMgr::Term()
{
    m_pFileLocationResolver = nullptr;
    for (uint32_t i = 0; i < m_uNumDevices; ++i) {
        if (m_arDevices[i] != nullptr)
            m_arDevices[i]->Destroy();
    }
    SE::MemoryMgr::Free(m_streamMgrPoolId, m_arDevices);
    m_arDevices = nullptr;
    m_uNumDevices = 0;
    SE::MemoryMgr::Free(m_streamMgrPoolId, m_arLangChgObserver);
    m_arLangChgObserver = nullptr;
}

void CSeStreamMgr::Destroy()
{
    Term();
    if (m_pStreamMgr == this)
        m_pStreamMgr = nullptr;
    // The manager lives in the pool it destroys, so it must be deleted first; after that only the
    // local copy and statics are touched.
    const SeMemPoolId pool = m_streamMgrPoolId;
    SeDelete(pool, this);
    SE::MemoryMgr::DestroyPool(pool);
    m_streamMgrPoolId = SE_INVALID_POOL_ID;
}

namespace SE::StreamMgr {

void GetDefaultSettings(SeStreamMgrSettings& out)
{
    out.uMemorySize = kDefaultPoolSize;
}

void GetDefaultDeviceSettings(SeDeviceSettings& out)
{
    out.pIOMemory = nullptr;
    out.uIOMemorySize = kDefaultIOMemorySize;
    out.uIOMemoryAlignment = kDefaultIOMemoryAlignment;
    out.ePoolAttributes = SeMallocDevice;
    out.uGranularity = kDefaultGranularity;
    // With this default CreateDevice makes a CSeDeviceBlocking.
    out.uSchedulerTypeFlags = SE_SCHEDULER_BLOCKING;
    out.threadProperties.nPriority = kDefaultThreadPriority;
    out.threadProperties.uStackSize = kDefaultThreadStackSize;
    out.fTargetAutoStmBufferLength = kDefaultTargetAutoStmBufferLength;
    out.uMaxConcurrentIO = kDefaultMaxConcurrentIO;
    out.fMaxCacheRatio = kDefaultMaxCacheRatio;
}

ISeStreamMgr* Create(const SeStreamMgrSettings& settings)
{
    // A second call ignores its settings and returns the existing manager.
    if (CreatedManager() != nullptr)
        return CreatedManager();
    CSeStreamMgr::m_szCurrentLanguage[0] = '\0';
    if (CSeStreamMgr::m_streamMgrPoolId == SE_INVALID_POOL_ID) {
        CSeStreamMgr::m_streamMgrPoolId =
            SE::MemoryMgr::CreatePool(nullptr, settings.uMemorySize, kPoolBlockSize, SeMalloc, 0);
        if (CSeStreamMgr::m_streamMgrPoolId == SE_INVALID_POOL_ID)
            return nullptr;
    }
    CSeStreamMgr* manager = SeNew<CSeStreamMgr>(CSeStreamMgr::m_streamMgrPoolId);
    if (manager == nullptr) {
        // Dropping the pool and its id lets a later call start afresh.
        SE::MemoryMgr::DestroyPool(CSeStreamMgr::m_streamMgrPoolId);
        CSeStreamMgr::m_streamMgrPoolId = SE_INVALID_POOL_ID;
        return nullptr;
    }
    ISeStreamMgr::m_pStreamMgr = manager;
    return manager;
}

int32_t CreateDevice(const SeDeviceSettings& settings, ISeLowLevelIOHook* hook)
{
    if (CreatedManager() == nullptr || hook == nullptr)
        return SE_INVALID_DEVICE_ID;
    const SeMemPoolId pool = CSeStreamMgr::m_streamMgrPoolId;
    uint32_t id = 0;
    // Takes the lowest free id: with three slots and slot 1 vacated, the new device gets id 1 and
    // the table does not grow; with all three taken, id is 3 and a fourth slot is added.
    while (id < CSeStreamMgr::m_uNumDevices && CSeStreamMgr::m_arDevices[id] != nullptr)
        ++id;
    if (id == CSeStreamMgr::m_uNumDevices) {
        // The table grows by one slot.
        auto** grown = static_cast<CSeDeviceBase**>(SE::MemoryMgr::Malloc(pool, (id + 1) * sizeof(CSeDeviceBase*)));
        if (grown == nullptr)
            return SE_INVALID_DEVICE_ID;
        for (uint32_t i = 0; i < id; ++i)
            grown[i] = CSeStreamMgr::m_arDevices[i];
        // Kept null until Init succeeds, so a failure below leaves a vacant slot for the next
        // call.
        grown[id] = nullptr;
        SE::MemoryMgr::Free(pool, CSeStreamMgr::m_arDevices);
        CSeStreamMgr::m_arDevices = grown;
        CSeStreamMgr::m_uNumDevices = id + 1;
    }
    CSeDeviceBase* device = nullptr;
    // Blocking wins when both flags are set; with neither, no device is made.
    if (settings.uSchedulerTypeFlags & SE_SCHEDULER_BLOCKING)
        device = SeNew<CSeDeviceBlocking>(pool);
    else if (settings.uSchedulerTypeFlags & SE_SCHEDULER_DEFERRED_LINED_UP)
        device = SeNew<CSeDeviceDeferredLinedUp>(pool);
    else
        return SE_INVALID_DEVICE_ID;
    if (device == nullptr)
        return SE_INVALID_DEVICE_ID;
    if (device->Init(settings, id, hook) != SE_Success) {
        device->Destroy();
        return SE_INVALID_DEVICE_ID;
    }
    CSeStreamMgr::m_arDevices[id] = device;
    return int32_t(id);
}

// The table never shrinks here, so the other devices keep their ids; the freed id may later name a
// new device.
SERESULT DestroyDevice(uint32_t deviceID)
{
    CSeDeviceBase* device = CSeStreamMgr::GetDevice(deviceID);
    if (device == nullptr)
        return SE_InvalidParameter;
    device->Destroy();
    CSeStreamMgr::m_arDevices[deviceID] = nullptr;
    return SE_Success;
}

// The pointer is kept, not owned: Term only clears it, so the resolver must outlive its use by
// Create.
void SetFileLocationResolver(ISeFileLocationResolver* resolver)
{
    CSeStreamMgr::m_pFileLocationResolver = resolver;
}

} // namespace SE::StreamMgr
