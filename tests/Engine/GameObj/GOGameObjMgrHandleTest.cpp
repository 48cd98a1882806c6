/*
 * Checks how GOGameObjMgrBC hands out, resolves and releases object handles, each a slot number in
 * the high 16 bits and a serial in the low 16. The table is reached through static calls and so is
 * shared by the tests here; those that fill it with made-up pointers release what they took, or a
 * later TakeAll would find fewer free slots. The fixture tests at the end use real objects to
 * check how an object stores its handle and when a killed one stops resolving.
 */
#include <thread>
#include <vector>

#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "GOGameObjTestFixture.h"

namespace GOGameObjMgrHandleTest_cpp {

namespace {

using Handles = GOGameObjMgrBC;

// Stands for an object in the table only: never read.
GOGameObj* Fake(unsigned n)
{
    // Distinct, non-null addresses: Fake(1) is 0x1010 and Fake(2) is 0x1020.
    return reinterpret_cast<GOGameObj*>(static_cast<uintptr_t>(0x1000 + 16 * n));
}

// Takes every free slot; gives the handles back in the order taken.
std::vector<GameObjHandle> TakeAll()
{
    std::vector<GameObjHandle> taken;
    for (GameObjHandle h = Handles::GetGameObjectHandle(Fake(0)); h != 0; h = Handles::GetGameObjectHandle(Fake(0)))
        taken.push_back(h);
    return taken;
}

void ReleaseAll(const std::vector<GameObjHandle>& handles)
{
    for (GameObjHandle h : handles)
        Handles::ReleaseGameObjectHandle(h);
}

TEST(GOGameObjMgrHandleTest, SerialAdvancesOnReleaseOnlyOnce)
{
    const GameObjHandle first = Handles::GetGameObjectHandle(Fake(1));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(Handles::ResolveHandle(first, true), Fake(1));
    Handles::ReleaseGameObjectHandle(first);
    // The serial in this handle is out of date by now, so the call must change nothing; a second
    // advance would show up below as +2 instead of +1.
    Handles::ReleaseGameObjectHandle(first);
    EXPECT_EQ(Handles::ResolveHandle(first, true), nullptr);

    // The released slot is the next one taken, with the serial one higher.
    const GameObjHandle second = Handles::GetGameObjectHandle(Fake(2));
    EXPECT_EQ(second >> 16, first >> 16);
    EXPECT_EQ(second & 0xFFFF, (first & 0xFFFF) + 1);
    EXPECT_EQ(Handles::ResolveHandle(first, true), nullptr);
    Handles::ReleaseGameObjectHandle(second);
}

TEST(GOGameObjMgrHandleTest, SerialWrapsFrom0xFFFFTo1)
{
    GameObjHandle handle = Handles::GetGameObjectHandle(Fake(1));
    const unsigned slot = handle >> 16;
    // Each round releases and retakes the same slot, raising the serial by one up to 0xFFFF. For
    // slot 3 the last handle here is 0x0003FFFF and the next is 0x00030001, as serial 0 is
    // skipped.
    while ((handle & 0xFFFF) != 0xFFFF) {
        Handles::ReleaseGameObjectHandle(handle);
        handle = Handles::GetGameObjectHandle(Fake(1));
        ASSERT_EQ(handle >> 16, slot);
        ASSERT_NE(handle & 0xFFFF, 0u);
    }
    Handles::ReleaseGameObjectHandle(handle);
    handle = Handles::GetGameObjectHandle(Fake(1));
    EXPECT_EQ(handle, (slot << 16) | 1u);
    Handles::ReleaseGameObjectHandle(handle);
}

TEST(GOGameObjMgrHandleTest, FullTableGivesZeroAndScanWrapsToFreedSlot)
{
    const std::vector<GameObjHandle> taken = TakeAll();
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(Handles::GetGameObjectHandle(Fake(3)), 0u);
    EXPECT_EQ(Handles::ResolveHandle(0, true), nullptr);

    // With one slot near the start freed, the scan from the end wraps to it.
    const GameObjHandle low = taken.front();
    Handles::ReleaseGameObjectHandle(low);
    const GameObjHandle again = Handles::GetGameObjectHandle(Fake(4));
    EXPECT_EQ(again >> 16, low >> 16);
    Handles::ReleaseGameObjectHandle(again);
    // The slot of the first handle has already gone back through again.
    ReleaseAll({taken.begin() + 1, taken.end()});
}

TEST(GOGameObjMgrHandleTest, OutOfRangeAndNoneResolveToNothing)
{
    for (GameObjHandle h : {0xFFFFFFFFu, 0x20000000u, 0x7FFF0001u, 0u})
        EXPECT_EQ(Handles::ResolveHandle(h, true), nullptr) << std::hex << h;
}

// Objects made on loading threads take handles while the main thread takes
// and releases its own: no slot is ever given twice.
TEST(GOGameObjMgrHandleTest, ThreadsNeverShareASlot)
{
    constexpr unsigned kPerThread = 2000;
    std::vector<GameObjHandle> mine[2];
    auto take = [](std::vector<GameObjHandle>& out, unsigned tag) {
        // Of the 2000 handles, the 667 with i divisible by 3 go back at once, so each thread keeps
        // 1333 and the table needs room for 2666.
        for (unsigned i = 0; i < kPerThread; ++i) {
            out.push_back(Handles::GetGameObjectHandle(Fake(tag)));
            if (i % 3 == 0) {
                Handles::ReleaseGameObjectHandle(out.back());
                out.pop_back();
            }
        }
    };
    std::thread loader(take, std::ref(mine[0]), 10u);
    take(mine[1], 11u);
    loader.join();
    // Had a slot gone to both threads, one of its two handles would not resolve to its own
    // thread's tag.
    for (unsigned t = 0; t < 2; ++t) {
        for (GameObjHandle h : mine[t])
            EXPECT_EQ(Handles::ResolveHandle(h, true), Fake(10 + t));
        ReleaseAll(mine[t]);
    }
}

class GOGameObjHandleObjTest : public GOGameObjTestFixture {};

TEST_F(GOGameObjHandleObjTest, ObjectKeepsNoHandleFromAFullTable)
{
    const std::vector<GameObjHandle> taken = TakeAll();
    GOGameObj* object = Loose();
    EXPECT_EQ(object->GetHandle(), 0u);
    // The field stays at kNoHandle instead of storing the failed 0, and the later GetHandle call
    // asks the table again.
    EXPECT_EQ(object->handle, GOGameObj::kNoHandle);
    Handles::ReleaseGameObjectHandle(taken.back());
    const GameObjHandle later = object->GetHandle();
    EXPECT_NE(later, 0u);
    EXPECT_EQ(object->handle, later);
    EXPECT_EQ(Handles::ResolveHandle(later, false), object);
    ReleaseAll({taken.begin(), taken.end() - 1});
}

TEST_F(GOGameObjHandleObjTest, KilledObjectsResolveOnlyWhenAskedFor)
{
    GOGameObj* object = Listed();
    const GameObjHandle handle = object->handle;
    // Kill only marks the object; ProcessKillRequests is what ends the handle for both kinds of
    // lookup.
    object->Kill();
    EXPECT_EQ(Handles::ResolveHandle(handle, false), nullptr);
    EXPECT_EQ(Handles::ResolveHandle(handle, true), object);
    mManager->ProcessKillRequests(false);
    EXPECT_EQ(Handles::ResolveHandle(handle, true), nullptr);
}

} // namespace

} // namespace GOGameObjMgrHandleTest_cpp
