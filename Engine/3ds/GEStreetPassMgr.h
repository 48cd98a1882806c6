// The engine's front to the pass-by message service. Game logic sets the
// box's identity and asks for box and message operations; each request is
// checked at once, queued to the manager's thread and answered later with
// message 161. A second thread forwards the system's message-received event
// as message 162. One operation is in flight at a time, and the system's
// scanning is stopped while it runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUSemaphore.h"
#include "Engine/3ds/GEReceiveEventThread.h"
#include "Engine/3ds/GEStreetPassTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "nn/cec.h"
#include "nn/result.h"

class GEStreetPassMgr : public BUThreadImp {
public:
    static constexpr int kPriority = 18;
    static constexpr unsigned kStackSize = 32 * 1024;
    static constexpr unsigned kMsgOperationEnded = 161;
    static constexpr unsigned kMsgMessageReceived = 162;
    static constexpr int kRequestQueued = 0;
    static constexpr int kRequestRefused = 2;
    static constexpr uint32_t kDefaultTitleUniqueId = 0xFF000;
    static constexpr uint32_t kTitleUniqueIdLimit = 0x100000;
    static constexpr unsigned kIdTableCapacity = 32;
    static constexpr unsigned kIdTableGrowth = 16;
    static constexpr uint32_t kBoxBytes = 524288;
    static constexpr uint32_t kBoxMessages = 99;
    static constexpr uint32_t kMessageBytes = 102400;
    static constexpr unsigned kBoxNameChars = 64;
    static constexpr unsigned kHmacKeySize = 32;
    static constexpr GameObjHandle kNoReceiver = kNoGameObjHandle;
    static constexpr ResourceHandle kNoIcon = 0xFFFFFFFF;

    // Steps of an operation, for the result table: a write fails at one of
    // several; the other operations have one.
    enum Step : uint8_t { STEP_ANY, STEP_CREATE, STEP_ICON, STEP_INFO, STEP_BODY, STEP_WRITE };

    // Starts both threads.
    GEStreetPassMgr();
    ~GEStreetPassMgr() override;

    void Init();
    // Stops and joins both threads.
    void Terminate();

    // Operation thread: one queued operation per release of the semaphore.
    int MainThreadEntryFn() override;
    // Receive thread.
    void ReceiveEvents(GEReceiveEventThread& thread);

    // Requests: 0 when queued; 2 when refused, a 161 with the refusal then
    // posted at once.
    int ExecuteBoxOperation(StreetPassOperations_e op);
    int ExecuteMessageWriteOperation(CecBoxType box, const StreetPassMessage& message, void* body, unsigned size,
                                     ResourceHandle icon, const char16_t* text);
    int ExecuteMessageReadOperation(CecBoxType box, StreetPassMessageID id, void* buffer, unsigned size);
    int ExecuteMessageDeleteOperation(CecBoxType box, StreetPassMessageID id);
    int ExecuteMessageDeleteAllOperation(CecBoxType box);

    // Answered from the open box; false with a zero answer (id -1) when it
    // is closed or the index is unknown.
    bool BoxGetMessageCount(CecBoxType box, unsigned& count);
    bool MessageGetTag(CecBoxType box, unsigned index, uint16_t& tag);
    bool MessageGetBodySize(CecBoxType box, unsigned index, unsigned& size);
    bool MessageIndexToMessageID(CecBoxType box, unsigned index, StreetPassMessageID& id);

    // Takes the one-operation token when the operation may run now.
    bool CanExecute(StreetPassOperations_e op, StreetPassResults_e& result, ResourceHandle icon);
    // The engine id of a platform message id (appended when new); -1 when
    // the table cannot grow.
    StreetPassMessageID CecMessageIDToKorvaneMessageID(const nn::cec::MessageId& id);

    static StreetPassResults_e GetResultFromNNResult(StreetPassOperations_e op, Step step, nn::Result result);

    // Box identity, set by the logic API.
    void SetLogicReceiver(GameObjHandle receiver) { mhLogicReceiver.store(receiver, std::memory_order_release); }
    GameObjHandle GetLogicReceiver() const { return mhLogicReceiver.load(std::memory_order_acquire); }
    void SetTitleUniqueId(uint32_t id) { muiTitleUniqueId = id; }
    uint32_t GetTitleUniqueId() const { return muiTitleUniqueId; }
    void SetPrivateId(uint32_t id) { muiPrivateId = id; }
    void SetHmacKey(const uint8_t* key);
    const uint8_t* GetHmacKey() const { return mHmacKey; }
    void SetBoxIcon(ResourceHandle icon) { mhBoxIcon = icon; }
    // 128 bytes.
    void SetBoxName(const char16_t* name);

    StreetPassOperations_e GetCurrentOperation() const
    {
        return static_cast<StreetPassOperations_e>(mucCurrentOperation.load(std::memory_order_acquire));
    }
    unsigned GetMessageIdCount();
    unsigned GetMessageIdCapacity();

private:
    struct Job {
        CecBoxType box = nn::cec::CEC_BOXTYPE_INBOX;
        StreetPassMessageID messageId = kNoStreetPassMessageID;
        void* data = nullptr;
        unsigned size = 0;
        StreetPassMessage message{};
        ResourceHandle icon = kNoIcon;
        char16_t text[kBoxNameChars] = {};
        // The icon whose reference the job holds until it ends.
        ResourceHandle heldIcon = kNoIcon;
    };

    bool MeetsRequirement(StreetPassOperations_e op, ResourceHandle icon);
    bool IsKnownMessageID(StreetPassMessageID id);
    bool GetPlatformMessageID(StreetPassMessageID id, nn::cec::MessageId& out);
    int Queue(StreetPassOperations_e op, ResourceHandle icon);
    int Refuse(StreetPassOperations_e op, StreetPassResults_e result);
    nn::cec::TitleId GetTitleId() const;

    void RunNextJob();
    bool WaitForService();
    void RunOperation(StreetPassOperations_e op);
    void RunBoxOperation(StreetPassOperations_e op);
    void RunWrite();
    void RunRead();
    void RunDelete();
    void RunDeleteAll();
    // Ends the job: 161 posted, token given back, scanning restarted.
    void Finish(StreetPassOperations_e op, StreetPassResults_e result, StreetPassMessageID id = kNoStreetPassMessageID,
                const StreetPassMessage* message = nullptr, void* data = nullptr, unsigned size = 0);
    void FinishFailed(StreetPassOperations_e op, Step step, nn::Result result);
    void PostOperationEnded(const StreetPassOperationResult& record);
    void NotifyMessageReceived();

    GEReceiveEventThread mReceiveThread;
    std::atomic<GameObjHandle> mhLogicReceiver{kNoReceiver};
    BUSemaphore mOperationSemaphore;
    std::atomic<uint8_t> mucCurrentOperation{STREETPASS_OP_NONE};
    uint32_t muiTitleUniqueId = kDefaultTitleUniqueId;
    uint32_t muiPrivateId = 0;
    uint8_t mHmacKey[kHmacKeySize] = {};
    ResourceHandle mhBoxIcon = kNoIcon;
    char16_t mBoxName[kBoxNameChars] = {};
    Job mJob;
    nn::cec::MessageBox mMessageBox;
    // Read on the main thread while the operation thread appends.
    BUCriticalSection mIdTableCS;
    BUArray<nn::cec::MessageId> mMessageIds;
    bool mbThreadsStopped = false;
};

extern GEStreetPassMgr* gpStreetPassMgrPtr;
