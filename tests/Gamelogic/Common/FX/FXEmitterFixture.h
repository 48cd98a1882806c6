// Fixture of the effect-emitter tests: FXEmitter objects on the logic-object
// fixture, with a recorder standing in for the engine emitter (flags,
// emission opacities and scales), an audio recorder (fresh handles, stops,
// event distances and sample counts from a table), a listener object the
// test moves, argument records and parameter blocks written by offset, and
// a frame step that runs the object's timers, its state machine and the
// posted messages. The shared generator is seeded for every test.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Gamelogic/Common/FX/FXEmitter.h"
#include "Gamelogic/Common/Misc/InGameListener.h"
#include "Gamelogic/Main/Math/MathUtil.h"

// An argument record written word by word; nested arrays and records are
// appended after the fixed part and linked self-relative.
class FXRecord {
public:
    // The size is in bytes and should be a multiple of 4, and at least 12 for the three header
    // words: total size at 0, type at 4 and a 1 at 8. Everything else starts at zero.
    FXRecord(uint32_t type, uint32_t size) : mWords(size / 4, 0)
    {
        W(4) = type;
        W(8) = 1;
        Close();
    }

    // Copies the bits of the float into the word without converting them. Like U, it does not
    // check the offset, which must lie inside the record, and it returns the record so that calls
    // can be chained.
    FXRecord& F(uint32_t offset, float value)
    {
        std::memcpy(&W(offset), &value, sizeof(value));
        return *this;
    }
    FXRecord& U(uint32_t offset, uint32_t value)
    {
        W(offset) = value;
        return *this;
    }
    // Appends the words; their offset.
    uint32_t Append(const std::vector<uint32_t>& words)
    {
        // Taken before the words are added, so it is the offset of the first of them; Array can
        // then link to it.
        const uint32_t at = Size();
        mWords.insert(mWords.end(), words.begin(), words.end());
        Close();
        return at;
    }
    // A self-relative array header at offset whose elements start at first.
    FXRecord& Array(uint32_t offset, uint32_t first, uint32_t count)
    {
        // The low 16 bits hold the distance from the header to the first element and the high 16
        // bits the count. Two elements at 208 with the header at 64 give 144 | 2 << 16 = 0x20090.
        // The elements must come after the header, and less than 65536 bytes away.
        return U(offset, (first - offset) | count << 16);
    }
    // An action list at offset: one action per target name hash, each
    // linking an action record of the given type.
    FXRecord& Actions(uint32_t offset, const std::vector<std::pair<uint32_t, uint32_t>>& actions)
    {
        // An empty list adds nothing and leaves the header word as it was, zero in a fresh record.
        if (actions.empty())
            return *this;
        constexpr uint32_t kActionSize = 20;
        constexpr uint32_t kRecordSize = 12;
        const uint32_t first = Size();
        // Room for everything is made at once: all actions first, then all their records. Two
        // actions starting at 208 sit at 208 and 228, and their records at 248 and 260.
        mWords.resize(mWords.size() + actions.size() * (kActionSize + kRecordSize) / 4, 0);
        for (size_t i = 0; i < actions.size(); ++i) {
            const uint32_t at = first + uint32_t(i) * kActionSize;
            const uint32_t record = first + uint32_t(actions.size()) * kActionSize + uint32_t(i) * kRecordSize;
            W(at) = kActionSize;
            W(at + 4) = 0xAC;
            W(at + 8) = 1;
            W(at + 12) = actions[i].first;
            // The link is counted from its own word, not from the start of the action. For the
            // first of two actions at 208 the word is at 224 and the record at 248, so it holds
            // 24.
            W(at + 16) = record - (at + 16);
            W(record) = kRecordSize;
            W(record + 4) = actions[i].second;
            W(record + 8) = 1;
        }
        Close();
        return Array(offset, first, uint32_t(actions.size()));
    }

    // Timed event records at offset, each of stride bytes: time at 12 and,
    // when the stride holds it, one action of the type on the target at 16.
    FXRecord& Events(uint32_t offset, const std::vector<std::pair<float, uint32_t>>& events, uint32_t target,
                     uint32_t stride = 20)
    {
        const uint32_t first = Size();
        // All events get their room before any action is added, so they stay next to each other at
        // a fixed stride while the action lists go behind them.
        mWords.resize(mWords.size() + events.size() * stride / 4, 0);
        Close();
        for (size_t i = 0; i < events.size(); ++i) {
            const uint32_t at = first + uint32_t(i) * stride;
            W(at) = stride;
            W(at + 4) = 0xE7;
            W(at + 8) = 1;
            F(at + 12, events[i].first);
        }
        // The action header takes bytes 16 to 19, so a stride below 20 has no room for it and such
        // events carry only their time. Places are worked out as offsets because each Actions call
        // may move the words in memory.
        for (size_t i = 0; i < events.size() && stride >= 20; ++i)
            Actions(first + uint32_t(i) * stride + 16, {{target, events[i].second}});
        return Array(offset, first, uint32_t(events.size()));
    }

    uint32_t Size() const { return uint32_t(mWords.size() * 4); }
    // The reference is good only until the record grows, since growing may move the words.
    uint32_t& W(uint32_t offset) { return mWords[offset / 4]; }
    // Points into the record's own words, so the record must be complete and must outlive whoever
    // holds the pointer.
    const BaseArgs* Args() const { return reinterpret_cast<const BaseArgs*>(mWords.data()); }

private:
    // Keeps the size in the first word true; every method that makes the record longer has to call
    // it.
    void Close() { mWords[0] = Size(); }

    std::vector<uint32_t> mWords;
};

// Tests derive from this to drive emitters without the engine: calls to the emitter and audio
// interfaces end in members or in mNotes, which the tests then compare.
class FXEmitterFixture : public UtilityObjFixture {
public:
    // Also the length of the opacity and scale arrays, which the recorder indexes without a check.
    static constexpr uint32_t kEmissions = 2;
    // The three sounds must stay consecutive: the resource lookup accepts the whole range from
    // kSound to kStopSound.
    static constexpr uint32_t kSound = 0x50;
    static constexpr uint32_t kSilentSound = 0x51;
    static constexpr uint32_t kStopSound = 0x52;
    static constexpr ResourceHandle kFirstEvent = 0x300;
    static constexpr AudioHandle kFirstHandle = 0x900;
    static constexpr float kSoundReach = 10.0f;
    static constexpr uint32_t kEmitterName = 0xE1;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

protected:
    // The callbacks below capture nothing and reach the running test through this pointer. It is
    // set early in SetUp and cleared last in TearDown.
    static FXEmitterFixture*& Current()
    {
        static FXEmitterFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        TestLogicClasses::Add("FXEmitter", &GLInstanciateFXEmitter);
        MathUtil::smRandGen.SetSeed(7);
        // Saved before the Install calls change the pointers. The values are listed in the order
        // of the members of Saved, so the two must be changed together.
        mSaved = {gpAPIEmitter, gpAPIAudio2, gpAPIResource, gpAPILogic, InGameListener::smhListener};
        InstallEmitter();
        InstallAudio();
        // Works on a copy of the table in use, if there is one, so that table is never written to
        // and TearDown only has to restore the pointer.
        if (gpAPIResource != nullptr)
            mResource = *gpAPIResource;
        mResource.FillNotInit();
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type != CM_RESOURCE_AUDIO_EVENT || crc < kSound || crc > kStopSound)
                return kNoResourceHandle;
            return kFirstEvent + crc;
        };
        gpAPIResource = &mResource;
        // The same for the logic table, except that it must already exist here. One entry is
        // replaced so that a test can pretend to be off the main thread through mbMainThread.
        mLogic = *gpAPILogic;
        mLogic.IsRunningOnMainThread = [] { return Current()->mbMainThread; };
        gpAPILogic = &mLogic;
        mListener = Built("Listener");
        Place(mListener, BUVector3(0.0f, 0.0f, 0.0f));
        InGameListener::smhListener = mListener->GetHandle();
    }

    void TearDown() override
    {
        // The arrays belong to this fixture, so the objects are cut loose from them before the
        // base tears down.
        for (GOGameObj* object : mEmitters)
            object->paramBlocks = nullptr;
        UtilityObjFixture::TearDown();
        // The blocks hold the test's words: they must not free them.
        for (std::vector<GLParamBlock>& blocks : mBlocks)
            for (GLParamBlock& block : blocks)
                block.mpData = nullptr;
        // The globals go back only after the base has torn down, so calls made until then still
        // meet the test's tables.
        gpAPIEmitter = mSaved.emitter;
        gpAPIAudio2 = mSaved.audio;
        gpAPIResource = mSaved.resource;
        gpAPILogic = mSaved.logic;
        InGameListener::smhListener = mSaved.listener;
        Current() = nullptr;
    }

    void InstallEmitter()
    {
        mEmitter = APIEmitter{};
        mEmitter.FillNotInit();
        mEmitter.AddFlags = [](GameObjHandle, GetObjParams*, uint32_t flags) { Current()->muiEmitterFlags |= flags; };
        mEmitter.RemoveFlags = [](GameObjHandle, GetObjParams*, uint32_t flags) {
            Current()->muiEmitterFlags &= ~flags;
        };
        mEmitter.GetEmissionCount = [](GameObjHandle, GetObjParams*) { return kEmissions; };
        mEmitter.Reset = [](GameObjHandle, GetObjParams*, uint32_t) { ++Current()->muiResets; };
        // The step is noted in whole milliseconds, cut and not rounded: one step of half a second
        // reads "simulate 1 500".
        mEmitter.SimulateUpdate = [](GameObjHandle, GetObjParams*, uint32_t steps, float step) {
            Current()->Note("simulate " + std::to_string(steps) + " " + std::to_string(int(step * 1000.0f)));
        };
        mEmitter.SetEmissionOpacity = [](GameObjHandle, GetObjParams*, uint32_t i, float opacity) {
            Current()->mafOpacity[i] = opacity;
        };
        // Only the scale is filled in; the other fields keep what the caller passed.
        mEmitter.GetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t i, EmissionParams& params) {
            params.scale = Current()->mafScale[i];
            return true;
        };
        mEmitter.SetEmissionParams = [](GameObjHandle, GetObjParams*, uint32_t i, const EmissionParams& params) {
            Current()->mafScale[i] = params.scale;
        };
        gpAPIEmitter = &mEmitter;
    }

    void InstallAudio()
    {
        mAudio = APIAudio2{};
        mAudio.FillNotInit();
        // Notes the sound by its name and the handle by its order, so the first kSound reads "play
        // 80 -> 0" (0x50 is 80). Each call gives a new handle, even for the same event.
        mAudio.TriggerEvent = [](GameObjHandle, GetObjParams*, uint32_t, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t) {
            auto* t = Current();
            const AudioHandle sound = t->muiNextHandle++;
            t->Note("play " + std::to_string(event - kFirstEvent) + " -> " + std::to_string(sound - kFirstHandle));
            return sound;
        };
        // Uses the same relative handle number as the "play" note, so a stop can be matched to its
        // start. The fade is cut to a whole number.
        mAudio.StopHandle = [](ADAPIStopHandleType type, AudioHandle sound, float fade, ADAPICurveInterpolation curve) {
            Current()->Note("stop " + std::to_string(sound - kFirstHandle) + " type " + std::to_string(type) +
                            " fade " + std::to_string(int(fade)) + " curve " + std::to_string(int(curve)));
        };
        mAudio.GetMaxDistanceByEvent = [](ResourceHandle) { return kSoundReach; };
        // The silent sound resolves to an event like the others but has no samples, which lets a
        // test tell an event that exists from one that can be heard.
        mAudio.GetSamplesCountInEvent = [](ResourceHandle event) -> uint32_t {
            return event == kFirstEvent + kSilentSound ? 0u : 1u;
        };
        gpAPIAudio2 = &mAudio;
    }

public:
    // The life-time part of an emitter record: each range given as one
    // value, no sound.
    static FXRecord EmitterArgs(float startDelay, float duration, float repeatDelay, float fadeOut, int32_t periods,
                                bool remove, bool fadeOpacity, float fadeIn)
    {
        FXRecord r(0xFE, sizeof(FXEmitterArgs));
        // The two ends of a range lie 24 bytes apart, as at 12 and 36 or 16 and 40. Both get the
        // same value, so the random choice between them has only one result.
        r.F(12, startDelay).F(36, startDelay).F(16, duration).F(40, duration);
        r.F(20, repeatDelay).F(44, repeatDelay).F(24, fadeOut).F(48, fadeOut);
        // The fade-in is the exception, with its two ends next to each other at 56 and 60. A
        // negative period count keeps its bits in the conversion to unsigned.
        r.U(28, uint32_t(periods)).U(32, remove).U(52, fadeOpacity).F(56, fadeIn).F(60, fadeIn);
        r.F(116, 1.0f).U(120, kNoName).U(124, kNoName);
        return r;
    }

protected:
    // Builds, initialises and sets up an emitter with the record and
    // blocks; named unless name is -1.
    GOGameObj* Make(const FXRecord& args, std::vector<FXRecord> blocks = {}, uint32_t name = kEmitterName,
                    bool active = true)
    {
        // The record is copied so that it outlives the caller's; the parameter block is made from
        // the address of this copy.
        mArgs.push_back(args);
        GOGameObj* object = Object("FXEmitter");
        object->nameCrc = name;
        if (!active)
            object->flags &= ~GOGameObj::kFlagsFullyActive;
        if (!blocks.empty()) {
            mBlockRecords.emplace_back(std::move(blocks));
            // Made in its full size at once: the pointers to its elements collected below would be
            // lost if it grew.
            mBlocks.emplace_back(mBlockRecords.back().size());
            mPointers.emplace_back();
            for (size_t i = 0; i < mBlockRecords.back().size(); ++i) {
                // The cast only fits the field's type. The block does not own these words, which
                // is why TearDown clears the pointer.
                mBlocks.back()[i].mpData = const_cast<BaseArgs*>(mBlockRecords.back()[i].Args());
                mPointers.back().push_back(&mBlocks.back()[i]);
            }
            mArrays.emplace_back();
            mArrays.back().muiCount = uint32_t(mPointers.back().size());
            // A single block is stored directly and several go through a table of pointers, so the
            // count decides which of the two fields is to be read.
            if (mPointers.back().size() == 1)
                mArrays.back().mpBlock = mPointers.back()[0];
            else
                mArrays.back().mppBlocks = mPointers.back().data();
            object->paramBlocks = &mArrays.back();
        }
        mEmitters.push_back(object);
        // The parameter block comes first because the three set-up calls after it work from the
        // record; the flush then delivers what they posted.
        gpParamBlockMgrPtr->Create(mArgs.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        Flush();
        return object;
    }

    // Runs each phase once, in order, so a test need not know in which phase a message was posted.
    void Flush()
    {
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    // One frame: the object's timers, its logic, then the posted messages.
    void Step(GOGameObj* object, float dt)
    {
        // A killed object gets neither timers nor logic, but the posted messages are still
        // delivered.
        if (!Killed(object)) {
            object->UpdateTimers(dt);
            // Asked after the timers have run, since one of them may have switched the object on
            // or off. An inactive object still has its timers advanced, only its logic rests.
            if (GLAPIGameObj::IsActive(object->GetHandle(), nullptr))
                Frame(object, dt);
        }
        Flush();
    }

    static FXEmitter* Emitter(GOGameObj* object) { return As<FXEmitter>(object); }

    // Sets the position together with a plain orientation, y up and z ahead, so any earlier
    // rotation is lost.
    static void Place(GOGameObj* object, const BUVector3& position)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &position);
    }

    void Note(const std::string& line) { mNotes.push_back(line); }

    struct Saved {
        APIEmitter* emitter;
        APIAudio2* audio;
        APIResource* resource;
        APILogic* logic;
        GameObjHandle listener;
    } mSaved{};
    APIEmitter mEmitter{};
    APIAudio2 mAudio{};
    APIResource mResource{};
    APILogic mLogic{};
    bool mbMainThread = true;
    uint32_t muiEmitterFlags = 0;
    uint32_t muiResets = 0;
    // -1 is no valid opacity, so a test can tell an emission that was never given one.
    float mafOpacity[kEmissions] = {-1.0f, -1.0f};
    // The two scales differ, so mixing up the emissions shows in the result.
    float mafScale[kEmissions] = {1.0f, 2.0f};
    AudioHandle muiNextHandle = kFirstHandle;
    std::vector<std::string> mNotes;
    GOGameObj* mListener = nullptr;
    // These are deques because adding at the end leaves earlier elements where they are. Parameter
    // blocks and objects hold addresses into them, which a growing vector would make invalid.
    std::deque<FXRecord> mArgs;
    std::deque<std::vector<FXRecord>> mBlockRecords;
    std::deque<std::vector<GLParamBlock>> mBlocks;
    std::deque<std::vector<GLParamBlock*>> mPointers;
    std::deque<GLParamBlockArray> mArrays;
    std::vector<GOGameObj*> mEmitters;
};
