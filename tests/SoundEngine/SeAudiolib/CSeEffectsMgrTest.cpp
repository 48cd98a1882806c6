// The plug-in registry: registration by type, company and number, creation
// through the allocator given (the lower engine's pool for voices and
// buses), parameters only for plug-ins that have them; the source plug-in
// context's view of its instance.
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"

#include <cstdint>
#include <new>

#include <gtest/gtest.h>

#include "SeMemoryFixture.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace CSeEffectsMgrTest_cpp {

namespace {

// A plug-in that only remembers the allocator it was made with.
class TestEffect : public SE::ISeInPlaceEffectPlugin {
public:
    // Term ends the object's life by hand: the effect was built with placement new in memory from
    // an allocator, so a plain delete would hand that memory to the wrong heap. It must be given
    // the allocator that CreateEffect used.
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override
    {
        // The destructor has to run before Free, while the memory still belongs to the object.
        // After it, `this` is used just as an address, and the allocator is a parameter, not a
        // member, so it outlives the object.
        this->~TestEffect();
        allocator->Free(this);
        return SE_Success;
    }
    SERESULT Reset() override { return SE_Success; }
    SERESULT GetPluginInfo(SePluginInfo& info) override
    {
        info = {SePluginTypeEffect, true, false};
        return SE_Success;
    }
    SERESULT Init(SE::ISePluginMemAlloc*, SE::ISeEffectPluginContext*, SE::ISePluginParam*, SeAudioFormat&) override
    {
        return SE_Success;
    }
    uint32_t GetTailTime() const override { return 0; }
};

class TestParams : public SE::ISePluginParam {
public:
    SERESULT SetParam(uint16_t, const void*, uint32_t) override { return SE_Success; }
    SE::ISePluginParam* Clone(SE::ISePluginMemAlloc*) override { return nullptr; }
    SERESULT Init(SE::ISePluginMemAlloc*, const void*, uint32_t) override { return SE_Success; }
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override
    {
        this->~TestParams();
        allocator->Free(this);
        return SE_Success;
    }
    SERESULT SetParamsBlock(const void*, uint32_t) override { return SE_Success; }
};

SE::ISePlugin* CreateEffect(SE::ISePluginMemAlloc* allocator)
{
    // Malloc may return null. The creator then passes the null on and constructs nothing, and
    // reporting the failure is left to the manager.
    void* memory = allocator->Malloc(sizeof(TestEffect));
    return memory ? new (memory) TestEffect : nullptr;
}

SE::ISePluginParam* CreateParams(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(TestParams));
    return memory ? new (memory) TestParams : nullptr;
}

// Stands for a creator that fails although it is registered, so that Alloc can be tested past the
// point where the id was found.
SE::ISePlugin* CreateNothing(SE::ISePluginMemAlloc*)
{
    return nullptr;
}

// Runs the tests with just the lower engine on top of the memory fixture. No test unregisters its
// plug-ins: teardown relies on CSeLEngine::Term to empty the registry, and checks that it did.
class CSeEffectsMgrTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        SeMemoryTest::SetUp();
        // The settings go in before Init, as Init follows with no arguments of its own.
        CSeLEngine::ApplyGlobalSettings(nullptr);
        ASSERT_EQ(CSeLEngine::Init(), SE_Success);
    }

    void TearDown() override
    {
        CSeLEngine::Stop();
        CSeLEngine::Term();
        // Both checks come after Term and before the base teardown: the registry has to be empty
        // again, and the lower allocator must no longer name a pool.
        EXPECT_EQ(CSeEffectsMgr::NumRegistered(), 0u);
        EXPECT_EQ(SeFXMemAlloc::m_instanceLower.m_poolId, SE_INVALID_POOL_ID);
        SeMemoryTest::TearDown();
    }
};

TEST_F(CSeEffectsMgrTest, RegistrationRefusesDuplicatesAndMissingCreators)
{
    // Init has bound the shared lower allocator to the lower engine's pool. Teardown looks for the
    // opposite.
    EXPECT_EQ(SeFXMemAlloc::m_instanceLower.m_poolId, g_LEngineDefaultPoolId);
    // The program's four plug-ins, then more than one growth step.
    EXPECT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeSource, 0, SE_PLUGIN_SILENCE, CreateEffect, nullptr),
              SE_Success);
    EXPECT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeSource, 0, SE_PLUGIN_AUDIO_INPUT, CreateEffect, nullptr),
              SE_Success);
    EXPECT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, SE_PLUGIN_REVERB, CreateEffect, CreateParams),
              SE_Success);
    EXPECT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, SE_PLUGIN_DELAY, CreateEffect, CreateParams),
              SE_Success);
    // Company 7 with numbers 1 to 4 adds four records to the four above, giving the 8 expected
    // next.
    for (uint32_t number = 1; number <= 4; ++number)
        EXPECT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 7, number, CreateEffect, nullptr), SE_Success);
    EXPECT_EQ(CSeEffectsMgr::NumRegistered(), 8u);

    // The key is already registered, so the call fails even though its creators are the same. The
    // next call has a free key but no creator, which gives a different error; a missing parameter
    // creator was accepted above.
    EXPECT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, SE_PLUGIN_REVERB, CreateEffect, CreateParams),
              SE_Fail);
    EXPECT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, 999, nullptr, CreateParams), SE_InvalidParameter);
    // The same number under another type or company is another plug-in.
    EXPECT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeSource, 0, SE_PLUGIN_REVERB, CreateEffect, nullptr),
              SE_Success);
    // Eight plus the one just accepted: neither refused call left a record behind.
    EXPECT_EQ(CSeEffectsMgr::NumRegistered(), 9u);
    // Pins the packed value itself. A change in how type, company and number are combined would
    // show here, even if registration and lookup still agreed with each other.
    EXPECT_EQ(SeMakePluginID(SePluginTypeEffect, 0, SE_PLUGIN_REVERB), 0x00850003u);
}

TEST_F(CSeEffectsMgrTest, PluginsAndParametersComeFromTheAllocatorGiven)
{
    const uint32_t reverb = SeMakePluginID(SePluginTypeEffect, 0, SE_PLUGIN_REVERB);
    const uint32_t silence = SeMakePluginID(SePluginTypeSource, 0, SE_PLUGIN_SILENCE);
    const uint32_t broken = SeMakePluginID(SePluginTypeSource, 3, 1);
    ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, SE_PLUGIN_REVERB, CreateEffect, CreateParams),
              SE_Success);
    ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeSource, 0, SE_PLUGIN_SILENCE, CreateEffect, nullptr),
              SE_Success);
    ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeSource, 3, 1, CreateNothing, nullptr), SE_Success);

    SE::ISePluginMemAlloc* lower = &SeFXMemAlloc::m_instanceLower;
    // Measured after the registrations, so the memory that the registry takes for its records does
    // not count against the plug-ins below.
    const uint32_t before = Used();
    // Starts as a non-null dummy, so the null seen after the first failed Alloc proves that the
    // call wrote its output.
    SE::ISePlugin* plugin = reinterpret_cast<SE::ISePlugin*>(1);
    EXPECT_EQ(CSeEffectsMgr::Alloc(lower, 0x12345, plugin), SE_Fail);
    EXPECT_EQ(plugin, nullptr);
    // This id is registered, but its creator returns null. Alloc reports that as a failure too,
    // just as it does for the unknown id above.
    EXPECT_EQ(CSeEffectsMgr::Alloc(lower, broken, plugin), SE_Fail);
    EXPECT_EQ(plugin, nullptr);
    ASSERT_EQ(CSeEffectsMgr::Alloc(lower, reverb, plugin), SE_Success);
    ASSERT_NE(plugin, nullptr);
    EXPECT_GT(Used(), before);
    // Plug-in memory from the lower allocator is expected on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plugin) % 16, 0u);

    SE::ISePluginParam* params = reinterpret_cast<SE::ISePluginParam*>(1);
    // A plug-in registered without a parameter creator is no error: the result is success and the
    // pointer is null. Callers must therefore test the pointer as well as the result.
    EXPECT_EQ(CSeEffectsMgr::AllocParams(lower, silence, params), SE_Success);
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(CSeEffectsMgr::AllocParams(lower, 0x12345, params), SE_Fail);
    ASSERT_EQ(CSeEffectsMgr::AllocParams(lower, reverb, params), SE_Success);
    ASSERT_NE(params, nullptr);

    // Both objects go back to the allocator they came from. Usage returning to its starting value
    // also shows that the failed calls above kept nothing.
    params->Term(lower);
    plugin->Term(lower);
    EXPECT_EQ(Used(), before);
}

TEST_F(CSeEffectsMgrTest, SourceContextAnswersForItsInstance)
{
    SeTestPBIs instances;
    SeTestPBI& pbi = *instances.Make(77);
    pbi.m_LoopCount = 0;
    // The context reads through the pointer it is given. The loop count changed from 0 to 3
    // further down shows up without a new context, so it is not a copy taken here.
    CSeSourceFXContext context(&pbi);
    EXPECT_EQ(context.GetNumLoops(), 0u);
    EXPECT_EQ(context.GetPlayingID(), 77u);
    pbi.m_LoopCount = 3;
    EXPECT_EQ(context.GetNumLoops(), 3u);
    // With no instance behind it the context still answers, with the invalid playing id and 0
    // loops.
    CSeSourceFXContext orphan(nullptr);
    EXPECT_EQ(orphan.GetPlayingID(), SE_INVALID_PLAYING_ID);
    EXPECT_EQ(orphan.GetNumLoops(), 0u);
}

} // namespace

} // namespace CSeEffectsMgrTest_cpp
