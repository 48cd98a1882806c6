// Test support for the bank thread: a record of bank command completions
// that the test waits on, and a stand-in for the audio thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "../SeTestDeadline.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "nn/os.h"

// Every completion callback, in order, with the thread that made it.
class SeBankCompletions {
public:
    struct Done {
        SeUniqueID bankID;
        SERESULT result;
        SeMemPoolId pool;
        void* cookie;
        uint32_t threadID;
    };

    // The callback to queue commands with; the cookie given must be the
    // address of a SeBankCompletions.
    static void Record(SeUniqueID bankID, SERESULT result, SeMemPoolId pool, void* cookie)
    {
        static_cast<SeBankCompletions*>(cookie)->Add(Done{bankID, result, pool, cookie, nn::os::Thread::GetCurrentId()});
    }

    // Waits until count completions arrived; returns them all.
    std::vector<Done> WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        SeWaitFor(m_changed, lock, "the bank commands' completions", [&] { return m_done.size() >= count; });
        return m_done;
    }
    std::vector<Done> Now()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_done;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done.clear();
    }
    // The records live in the engine heaps: reserve before measuring and
    // free before the heaps are checked.
    void Reserve(size_t count) { m_done.reserve(count); }
    void Free() { std::vector<Done>().swap(m_done); }

private:
    void Add(const Done& done)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done.push_back(done);
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Done> m_done;
};

// Stops the engine's bank thread once the command it runs is done.
inline void SeStopBankThread()
{
    SeDeadline deadline("the bank thread's end");
    g_pBankManager->StopThread();
}

// Stand-in for the audio thread while it exists: runs the audio manager's
// frames one after the other, as the DSP would pace them.
class SeAudioThreadStandIn {
public:
    SeAudioThreadStandIn()
        : m_thread([this] {
              while (!m_stop) {
                  g_pAudioMgr->Perform();
                  std::this_thread::yield();
              }
          })
    {
    }
    ~SeAudioThreadStandIn()
    {
        m_stop = true;
        m_thread.join();
    }
    SeAudioThreadStandIn(const SeAudioThreadStandIn&) = delete;
    SeAudioThreadStandIn& operator=(const SeAudioThreadStandIn&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
