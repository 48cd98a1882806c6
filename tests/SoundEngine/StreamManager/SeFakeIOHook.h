// A file location resolver and deferred low-level hook over files kept in
// memory, for the stream manager's tests. Files are found by id (names map
// to ids). Reads are queued and completed only when the test says so, in any
// order and with any result; the hook can also refuse reads, leave opens to
// the I/O thread and fail them there. It counts opens, closes and cancels,
// and records the number of reads that were in flight when each read came.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "../SeTestDeadline.h"
#include "Engine/Audio2/ADSndIOHooks.h"

class SeFakeIOHook : public ISeFileLocationResolver, public ISeIOHookDeferred {
public:
    struct Request {
        uint32_t fileID = 0;
        uint64_t position = 0;
        uint32_t requested = 0;
        SeAsyncIOTransferInfo info;
        bool completed = false;
    };

    // Room for the records of a test, so that their growth does not show as
    // engine-heap use in the middle of a test.
    static constexpr size_t kRecordRoom = 256;

    SeFakeIOHook()
    {
        m_requests.reserve(kRecordRoom);
        m_opens.reserve(kRecordRoom);
        m_cancelAll.reserve(kRecordRoom);
        m_inFlightAtRead.reserve(kRecordRoom);
    }

    uint32_t m_uBlockSize = 512;
    uint32_t m_uDeviceID = 0;
    // The resolver leaves the open to the I/O thread.
    bool m_bDeferOpens = false;
    // The opens made from the I/O thread fail.
    bool m_bFailDeferredOpens = false;
    bool m_bRefuseReads = false;

    void AddFile(uint32_t fileID, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = uint8_t((i * 7 + fileID) & 0xFF);
        m_files[fileID] = std::move(bytes);
    }
    void AddName(const std::string& name, uint32_t fileID) { m_names[name] = fileID; }
    const std::vector<uint8_t>& File(uint32_t fileID) { return m_files[fileID]; }

    SERESULT Open(const char* name, SeOpenMode mode, SeFileSystemFlags* flags, bool& syncOpen, SeFileDesc& out) override
    {
        auto found = m_names.find(name);
        if (found == m_names.end())
            return SE_FileNotFound;
        return Open(found->second, mode, flags, syncOpen, out);
    }

    SERESULT Open(uint32_t fileID, SeOpenMode, SeFileSystemFlags*, bool& syncOpen, SeFileDesc& out) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opens.push_back(syncOpen);
        auto found = m_files.find(fileID);
        if (found == m_files.end())
            return SE_FileNotFound;
        if (syncOpen && m_opens.size() > 1 && m_bFailDeferredOpens)
            return SE_Fail;
        out.iFileSize = int64_t(found->second.size());
        out.hFile = reinterpret_cast<void*>(uintptr_t(fileID));
        out.deviceID = m_uDeviceID;
        if (!m_bDeferOpens)
            syncOpen = true;
        return SE_Success;
    }

    SERESULT Close(SeFileDesc&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_uCloses;
        return SE_Success;
    }

    uint32_t GetBlockSize(SeFileDesc&) override { return m_uBlockSize; }

    SERESULT Read(SeFileDesc& desc, const SeIoHeuristics&, SeAsyncIOTransferInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bRefuseReads)
            return SE_Fail;
        uint32_t inFlight = 0;
        for (const Request& r : m_requests)
            inFlight += r.completed ? 0 : 1;
        m_inFlightAtRead.push_back(inFlight);
        Request request;
        request.fileID = uint32_t(reinterpret_cast<uintptr_t>(desc.hFile));
        request.position = info.uFilePosition - uint64_t(desc.uSector) * m_uBlockSize;
        request.requested = info.uRequestedSize;
        request.info = info;
        m_requests.push_back(request);
        m_changed.notify_all();
        return SE_Success;
    }

    SERESULT Write(SeFileDesc&, const SeIoHeuristics&, SeAsyncIOTransferInfo&) override { return SE_Fail; }

    void Cancel(SeFileDesc&, SeAsyncIOTransferInfo&, bool& cancelAll) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_uCancels;
        m_cancelAll.push_back(cancelAll);
        m_changed.notify_all();
    }

    // False when fewer cancels came within the limit: a lost cancel fails
    // the test instead of hanging it (the test then completes the reads).
    bool WaitForCancels(uint32_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kSeWaitLimit, [&] { return m_uCancels >= count; });
    }

    // Waits until count reads were queued in all.
    void WaitForReads(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        SeWaitFor(m_changed, lock, "the reads the I/O thread was to send", [&] { return m_requests.size() >= count; });
    }

    Request RequestAt(size_t index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.at(index);
    }
    size_t ReadCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }

    // Completes the read: its bytes are copied on success; the callback
    // runs on the calling thread.
    void Complete(size_t index, SERESULT result = SE_Success)
    {
        SeAsyncIOTransferInfo info;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Request& request = m_requests.at(index);
            if (request.completed)
                return;
            request.completed = true;
            info = request.info;
            if (result == SE_Success) {
                const std::vector<uint8_t>& file = m_files[request.fileID];
                std::memcpy(info.pBuffer, file.data() + request.position, request.requested);
            }
        }
        info.pCallback(&info, result);
    }

    // Completes every read queued and not completed yet, oldest first.
    void CompleteAll(SERESULT result = SE_Success)
    {
        for (size_t i = 0; i < ReadCount(); ++i)
            Complete(i, result);
    }

    uint32_t Closes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_uCloses;
    }
    uint32_t Cancels()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_uCancels;
    }
    std::vector<bool> Opens()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_opens;
    }
    // The all-at-once flag of every Cancel, in order.
    std::vector<bool> CancelAllFlags()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cancelAll;
    }
    std::vector<uint32_t> InFlightAtRead()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_inFlightAtRead;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<uint32_t, std::vector<uint8_t>> m_files;
    std::map<std::string, uint32_t> m_names;
    std::vector<Request> m_requests;
    std::vector<bool> m_opens;
    std::vector<bool> m_cancelAll;
    std::vector<uint32_t> m_inFlightAtRead;
    uint32_t m_uCloses = 0;
    uint32_t m_uCancels = 0;
};
