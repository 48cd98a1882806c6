// Deadlines for the sound engine's tests that wait on its threads (the
// stream manager's I/O thread, the bank thread): a fault that leaves a wait
// unanswered fails the test at once, saying what it waited for, instead of
// hanging the test program until its time-out. The thread that did not
// answer would hang the tear-down too, so a missed deadline ends the
// program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

// Far beyond what any of these waits takes, under the sanitizers too.
inline constexpr std::chrono::seconds kSeWaitLimit{20};

// Names the test and what it waited for, then ends the program.
[[noreturn]] inline void SeWaitFailed(const char* what)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "%s.%s: %s did not happen within %lld s\n", test ? test->test_suite_name() : "(no test)",
                 test ? test->name() : "", what, static_cast<long long>(kSeWaitLimit.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// Waits on the condition (its lock held) until the predicate holds.
template <class Predicate>
void SeWaitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, const char* what,
               Predicate predicate)
{
    if (!changed.wait_for(lock, kSeWaitLimit, predicate))
        SeWaitFailed(what);
}

// Bounds a scope that blocks inside the engine (a waited read, a stream's
// or thread's end): the scope must be left within the limit.
class SeDeadline {
public:
    explicit SeDeadline(const char* what) : m_what(what), m_watch([this] { Watch(); }) {}
    ~SeDeadline()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bLeft = true;
        }
        m_changed.notify_all();
        m_watch.join();
    }
    SeDeadline(const SeDeadline&) = delete;
    SeDeadline& operator=(const SeDeadline&) = delete;

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        SeWaitFor(m_changed, lock, m_what, [this] { return m_bLeft; });
    }

    const char* m_what;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bLeft = false;
    // Last: it starts once the members above exist.
    std::thread m_watch;
};
