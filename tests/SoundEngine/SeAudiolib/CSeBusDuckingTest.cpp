#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "SeBusBodyWriter.h"
#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeDuckItem.h"

namespace CSeBusDuckingTest_cpp {

namespace {

constexpr SeUniqueID kMaster = 10;
constexpr SeUniqueID kMusic = 11;
constexpr SeUniqueID kVoice = 12;
constexpr SeUniqueID kEffects = 13;
constexpr uint8_t kLinear = 4;

// Buses ducking a music bus while something plays through them, followed
// frame by frame: the music bus's ducked volume and the duckers' states.
class CSeBusDuckingTest : public SeEngineTest {
protected:
    CSeBus* Load(const SeBusBody& body)
    {
        CSeBus* bus = CSeBus::Create(body.id);
        const std::vector<uint8_t> bytes = body.Bytes();
        EXPECT_EQ(bus->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size())), SE_Success);
        mObjects.push_back(bus);
        return bus;
    }

    // The music bus ducked by the voice bus (-6 dB, down in 20 ms, back in
    // 40 ms, no recovery) and the effects bus (-6 dB at once, back at once
    // after 500 ms), never below the floor.
    void Build(float floor)
    {
        Load(SeBusBody(kMaster));
        SeBusBody music(kMusic, kMaster);
        music.maxDuckVolume = floor;
        mMusic = Load(music);
        SeBusBody voice(kVoice, kMaster);
        voice.ducks = {{kMusic, -6.0f, 20, 40, kLinear}};
        mVoice = Load(voice);
        SeBusBody effects(kEffects, kMaster);
        effects.recoveryMs = 500;
        effects.ducks = {{kMusic, -6.0f, 0, 0, kLinear}};
        mEffects = Load(effects);
        // A node sending to each ducker stands for the sounds playing through it.
        for (const auto& [node, bus] : {std::pair{301u, kVoice}, std::pair{302u, kEffects}}) {
            MakeNode(node);
            CSeBus* ducker = bus == kVoice ? mVoice : mEffects;
            EXPECT_EQ(ducker->AddChild(node), SE_Success);
        }
        SeCallTrace::Clear();
    }

    static CounterParameters Counter()
    {
        return CounterParameters{50.0f, nullptr, nullptr, nullptr, SE_FORWARD_TO_BUS, 0, false, true};
    }
    void Start(SeUniqueID node)
    {
        CounterParameters params = Counter();
        EXPECT_EQ(Node(node)->IncrementPlayCount(params), SE_Success);
    }
    void Stop(SeUniqueID node)
    {
        CounterParameters params = Counter();
        Node(node)->DecrementPlayCount(params);
    }
    CSeParameterNodeBase* Node(SeUniqueID id)
    {
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
        node->Release();
        return node;
    }

    // Runs frames, adding a line "frame,ducked dB,voice state,effects
    // state" whenever one of them changes.
    void Run(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i) {
            Frame();
            ++mFrame;
            char line[64];
            std::snprintf(line, sizeof line, "%u,%.2f,%u,%u", mFrame, mMusic->GetDuckedVolume(),
                          mVoice->m_eDuckingState, mEffects->m_eDuckingState);
            const std::string row = std::string(line).substr(std::string(line).find(','));
            if (row != mLastRow)
                mCsv.push_back(line);
            mLastRow = row;
        }
    }

    void TearDown() override
    {
        // Test memory comes from the engine heap too.
        std::vector<std::string>().swap(mCsv);
        std::string().swap(mLastRow);
        SeEngineTest::TearDown();
    }

    CSeBus* mMusic = nullptr;
    CSeBus* mVoice = nullptr;
    CSeBus* mEffects = nullptr;
    uint32_t mFrame = 0;
    std::vector<std::string> mCsv;
    std::string mLastRow;
};

TEST_F(CSeBusDuckingTest, DuckTableFollowsTheGoldenCsv)
{
    Build(-10.0f);
    Run(1);
    // The voice ducks the music over 20 ms.
    Start(301);
    Run(6);
    // The effects duck it at once: -12 dB held at the -10 dB floor.
    Start(302);
    Run(2);
    // The effects stop: held during their 500 ms recovery.
    Stop(302);
    Run(3);
    // The voice stops: its share comes back over 40 ms (no recovery).
    Stop(301);
    Run(12);
    // The effects play again during their recovery: ducking again.
    Start(302);
    Run(2);
    Stop(302);
    // 16364 samples of recovery: 102 frames and a part. The duck action
    // queued by the first stop (frame 9) is still waiting and ends this
    // recovery when it runs: back at once in frame 111.
    Run(110);
    // Linear fades run on gains, so their decibel steps are uneven.
    const std::vector<std::string> golden = {
        "1,0.00,0,0",   "2,-0.91,1,0",  "3,-1.93,1,0",   "4,-3.09,1,0",   "5,-4.42,1,0",
        "6,-6.00,1,0",  "8,-10.00,1,1", "10,-10.00,1,2", "13,-10.00,0,2", "15,-9.73,0,2",
        "16,-9.09,0,2", "17,-8.49,0,2", "18,-7.93,0,2",  "19,-7.41,0,2",  "20,-6.91,0,2",
        "21,-6.44,0,2", "22,-6.00,0,2", "25,-6.00,0,1",  "27,-6.00,0,2",  "111,0.00,0,0",
    };
    EXPECT_EQ(mCsv, golden);
    EXPECT_EQ(mMusic->CheckDuck(), nullptr);
}

TEST_F(CSeBusDuckingTest, TwoDuckersAddUpAndTheFloorHoldsThem)
{
    Build(SeMath::kMinDecibel);
    Start(301);
    Start(302);
    Run(10);
    // The faded share lands on -6 dB through gains: close, not exact.
    EXPECT_NEAR(mMusic->GetDuckedVolume(), -12.0f, 0.01f);
    mMusic->m_fMaxDuckVolume = -10.0f;
    EXPECT_EQ(mMusic->GetDuckedVolume(), -10.0f);
    EXPECT_NE(mMusic->CheckDuck(), nullptr);
    Stop(301);
    Stop(302);
}

TEST_F(CSeBusDuckingTest, DuckedVolumeChangesReachTheInstancesOfTheDuckedBus)
{
    Build(-96.3f);
    MakeNode(303);
    ASSERT_EQ(mMusic->AddChild(303), SE_Success);
    Start(303);
    Start(302);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 node=303 notif param=0 delta=-6 obj=4294967295 except=-"}));
    // Without a duck action to queue there is no recovery to wait for.
    mEffects->m_RecoveryTime = 0;
    Stop(302);
    EXPECT_EQ(mEffects->m_eDuckingState, SeDuckingState_NotDucking);
    EXPECT_EQ(mMusic->GetDuckedVolume(), 0.0f);
    Stop(303);
}

} // namespace

} // namespace CSeBusDuckingTest_cpp
