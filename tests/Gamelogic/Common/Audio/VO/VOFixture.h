// Fixture of the voice-over, dialogue and loading-player tests: the real
// voice-over manager built from a table of property records, speakers and
// listeners that are test objects, and traces of each step: the sound
// requests in order ("play <event> by <speaker> as <sound>", "stop <sound>",
// "pause <sound>") and then the notices the listeners got.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "../GameAudioFixture.h"
#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "VOManagerDouble.h"

class VOFixture : public GameAudioFixture {
protected:
    static constexpr uint32_t kTable = 0x7AB1E;
    static constexpr float kLong = 100.0f;

    struct Property {
        uint32_t type;
        float priority;
        uint32_t cls;
        float maxWait;
        uint32_t maxPlaying;
        uint32_t clearLower;
        uint32_t clearSame;
        uint32_t bus;
        uint32_t allOwners;
    };

    void SetUp() override
    {
        GameAudioFixture::SetUp();
        VOManagerDouble::ResetManager();
        mSavedTime = TimeStamp::smLevelTime;
        At(0.0f);
    }

    void TearDown() override
    {
        GameAudioFixture::TearDown();
        VOManagerDouble::ResetManager();
        TimeStamp::smLevelTime = mSavedTime;
    }

    static void At(float seconds) { TimeStamp::smLevelTime = {0, 0, seconds}; }

    // The block words of a table of property records (one bus each).
    static std::vector<uint32_t> TableWords(const std::vector<Property>& table)
    {
        constexpr uint32_t kRecordWords = 13;
        std::vector<uint32_t> words = {0, 0x7AB, 1, ArrayWord(3, 4, static_cast<uint32_t>(table.size()))};
        for (const Property& p : table)
            words.insert(words.end(),
                         {kRecordWords * 4, 0x9E0, 1, p.type, Word(p.priority), p.cls, Word(p.maxWait), p.maxPlaying,
                          p.clearLower, p.clearSame, ArrayWord(10, 12, 1), p.allOwners, p.bus});
        return words;
    }

    GOGameObj* Manager(const std::vector<Property>& table)
    {
        AddBlock(kTable, TableWords(table));
        mManager = Make("VOManager", {0, 0x4A5C, 1, kTable});
        mNames[mManager->GetHandle()] = "manager";
        return mManager;
    }

    GOGameObj* Speaker(const std::string& name)
    {
        GOGameObj* object = Built(name.c_str());
        mNames[object->GetHandle()] = name;
        return object;
    }

    // A test object that notes the line notices it gets.
    GOGameObj* Listener(const std::string& name)
    {
        GOGameObj* object = Speaker(name);
        Logic(object)->mOnMessage = [this, name](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            const uint32_t event = data != nullptr ? *static_cast<const uint32_t*>(data) : 0;
            if (id == VO::kMsgStarted)
                mNotes.push_back(name + " started " + Hex(event));
            else if (id == VO::kMsgSkipped)
                mNotes.push_back(name + " skipped " + Hex(event));
            else if (id == ADSoundEnded_MsgData::kMsgSoundEnded)
                mNotes.push_back(name + " ended " + Hex(event));
            else
                return logic.BaseLogic::HandleMessage(id, data);
            return 1u;
        };
        return object;
    }

    std::string NameOf(uint32_t handle) const
    {
        auto it = mNames.find(handle);
        return it != mNames.end() ? it->second : Hex(handle);
    }

    // Delivers the posted messages; the requests made since the last step,
    // then the notices.
    std::vector<std::string> Step()
    {
        FlushAll();
        std::vector<std::string> lines;
        for (const APIAudio2Parameters& r : mRequests) {
            const std::string sound = std::to_string(r.target - kFirstSound);
            if (r.kind == AUDIO2_POST_EVENT) {
                mSoundEvents[r.target] = {r.body.post.eventId, r.body.post.object};
                lines.push_back("play " + Hex(r.body.post.eventId) + " by " + NameOf(r.body.post.object) + " as " +
                                sound);
            } else if (r.kind == AUDIO2_STOP_HANDLE) {
                lines.push_back("stop " + sound);
            } else if (r.kind == AUDIO2_PAUSE_HANDLE) {
                lines.push_back("pause " + sound);
            } else {
                lines.push_back(Describe(r));
            }
        }
        mRequests.clear();
        mCalls.clear();
        lines.insert(lines.end(), mNotes.begin(), mNotes.end());
        mNotes.clear();
        return lines;
    }

    // The sound ends: its end message to the manager.
    void End(uint32_t sound)
    {
        const AudioHandle handle = SoundNumber(sound);
        const auto& played = mSoundEvents[handle];
        ADSoundEnded_MsgData ended{played.first, handle, played.second};
        mActive.erase(handle);
        Send(mManager, ADSoundEnded_MsgData::kMsgSoundEnded, &ended);
    }

    GOGameObj* mManager = nullptr;
    std::map<uint32_t, std::string> mNames;
    std::map<AudioHandle, std::pair<uint32_t, uint32_t>> mSoundEvents;
    std::vector<std::string> mNotes;
    TimeStamp::Clock mSavedTime{};
};
