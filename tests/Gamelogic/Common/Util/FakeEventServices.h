// What animation events reach, recorded as lines of text in call order:
// the logic table's sends and posts (with a copy of each posted payload),
// the 3D-object and environment slots the events use, and the audio calls
// (effects show as the requests they post). Handles and ids are written in
// hex.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"

// Install copies the engine's default API tables into this object, replaces the slots that events
// use and points the global API pointers at the copies. The replacement slots are lambdas without
// captures, so they find the recorder through Current(), and only one recorder can be active at a
// time. The globals point into this object, so Uninstall must run before it is destroyed.
class FakeEventServices : public AudioUtilStandIn::Hooks {
public:
    // Owns its payload bytes, so a test can read them after the sender's buffer is gone.
    struct Posted {
        GameObjHandle to;
        uint32_t id;
        std::vector<uint8_t> payload;
        EngineStates_e phase;
    };

    // Lower case, without prefix or leading zeros: 255 gives "ff". Expected lines in tests must be
    // written the same way.
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%x", value);
        return text;
    }

    std::vector<std::string> mCalls;
    std::vector<Posted> mPosts;
    // The first word each send's data points at, 0 without data.
    std::vector<uint32_t> mSentWords;
    // Only the addresses are kept. They serve to compare with a known object; reading through them
    // needs data that still lives.
    std::vector<const void*> mSentData;
    // One halo state shared by all objects: a set on one handle is what a later get on another
    // handle returns.
    HaloParams mHalo;
    uint32_t muiTrailCount = 4;

    // Returns a reference to the static pointer, so the same call both reads and assigns it. It is
    // null while nothing is installed.
    static FakeEventServices*& Current()
    {
        static FakeEventServices* current = nullptr;
        return current;
    }

    void Install()
    {
        // Each table is copied before Fill runs, so slots that Fill leaves alone keep the family's
        // default function. Copying after Fill would wipe out the recording slots.
        mLogicFamily.Init();
        mLogic = *mLogicFamily.GetAPI();
        m3dObjFamily.Init();
        m3dObj = *m3dObjFamily.GetAPI();
        mEnvFamily.Init();
        mEnv = *mEnvFamily.GetAPI();
        Fill();
        // Saved before the globals are overwritten. Install and Uninstall must come in pairs: a
        // second Install in a row would save this object's own tables as the previous ones.
        mpPrevious = {gpAPILogic, gpAPI3dObj, gpAPIEnvironment};
        gpAPILogic = &mLogic;
        gpAPI3dObj = &m3dObj;
        gpAPIEnvironment = &mEnv;
        AudioUtilStandIn::SetHooks(this);
        mHalo.on = 1;
        Current() = this;
    }

    // Afterwards Current() is null, so a slot of this object's tables must not be called any more.
    void Uninstall()
    {
        gpAPILogic = mpPrevious.logic;
        gpAPI3dObj = mpPrevious.object;
        gpAPIEnvironment = mpPrevious.environment;
        AudioUtilStandIn::SetHooks(nullptr);
        Current() = nullptr;
    }

    // Drops the recorded calls only; the halo state, the trail count and the installed tables stay
    // as they are.
    void Clear()
    {
        mCalls.clear();
        mPosts.clear();
        mSentWords.clear();
        mSentData.clear();
    }

    void TriggerAudioEvent(const BaseArgs* record, GameObjHandle object) override
    {
        // A null record is written as type 0, so the call still leaves a line.
        mCalls.push_back("audio " + Hex(record ? record->muiTypeId : 0) + " on " + Hex(object));
    }
    void PlayVO(const BaseArgs* record, GameObjHandle object) override
    {
        mCalls.push_back("voice " + Hex(record ? record->muiTypeId : 0) + " on " + Hex(object));
    }

private:
    // Dereferences Current() without a check, so the slots work only between Install and
    // Uninstall.
    static FakeEventServices& F() { return *Current(); }
    static void Say(const std::string& line) { F().mCalls.push_back(line); }

    void Fill()
    {
        mLogic.SendMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, void* data) {
            Say("send " + Hex(id) + " to " + Hex(to));
            // Without data a 0 is stored, which keeps mSentWords and mSentData at the same index
            // for each send. With data, at least four bytes must be readable.
            uint32_t word = 0;
            if (data != nullptr)
                std::memcpy(&word, data, sizeof(word));
            F().mSentWords.push_back(word);
            F().mSentData.push_back(data);
            return uint32_t{0};
        };
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e phase) {
            Say("post " + Hex(id) + " to " + Hex(to) + " size " + std::to_string(length));
            const auto* bytes = static_cast<const uint8_t*>(data);
            // The bytes are copied during the call. Null data goes with length 0 only and gives an
            // empty payload.
            F().mPosts.push_back({to, id, std::vector<uint8_t>(bytes, bytes + length), phase});
        };
        m3dObj.HaloParamsGet = [](GameObjHandle o, GetObjParams*, HaloParams& out) {
            Say("halo get " + Hex(o));
            out = F().mHalo;
        };
        m3dObj.HaloParamsSet = [](GameObjHandle o, GetObjParams*, const HaloParams& in) {
            Say("halo set " + Hex(o) + " on " + std::to_string(in.on));
            F().mHalo = in;
        };
        m3dObj.FindMaterialIndexFromCRC = [](GameObjHandle o, GetObjParams*, uint32_t crc) {
            Say("material " + Hex(crc) + " of " + Hex(o));
            // The results of the look-ups are computed from the CRC, so a test can follow a value
            // into the next call: CRC 0x10 gives index 0x11.
            return crc + 1;
        };
        m3dObj.FindMaterialAnimHandleFromCRC = [](GameObjHandle o, GetObjParams*, uint32_t material, uint32_t crc) {
            Say("material anim " + Hex(crc) + " of " + Hex(o) + " material " + Hex(material));
            // The offset differs from the material's, so an index and an animation handle from the
            // same CRC cannot be mixed up unnoticed.
            return MaterialAnimHandle{crc + 2};
        };
        m3dObj.MaterialAnimPlay = [](GameObjHandle o, GetObjParams*, uint32_t material, MaterialAnimHandle anim,
                                     uint32_t flags, GameObjHandle other, GetObjParams*) {
            Say("material play " + Hex(o) + " " + Hex(material) + " " + Hex(anim) + " flags " + Hex(flags) + " with " +
                Hex(other));
        };
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle o, GetObjParams*, uint32_t crc) {
            Say("bone " + Hex(crc) + " of " + Hex(o));
            // Keeps the low byte, so the index stays below 256: 0x1234 gives 0x34.
            return crc & 0xFF;
        };
        // Leaves no line in mCalls, unlike the other object slots here.
        m3dObj.MotionTrailGetCount = [](GameObjHandle, GetObjParams*) { return F().muiTrailCount; };
        m3dObj.MotionTrailSetEnable = [](GameObjHandle o, GetObjParams*, bool on, uint32_t trail) {
            Say(std::string(on ? "enable " : "disable ") + std::to_string(trail) + " of " + Hex(o));
        };
        m3dObj.MotionTrailSetPause = [](GameObjHandle o, GetObjParams*, bool on, uint32_t trail) {
            Say(std::string(on ? "pause " : "unpause ") + std::to_string(trail) + " of " + Hex(o));
        };
        mEnv.FindEnvironmentFromCRC = [](uint32_t crc) {
            Say("environment " + Hex(crc));
            // CRC 0x20 gives handle 0x120, which shows as "120" in the lines that follow.
            return EnvironmentHandle{crc + 0x100};
        };
        mEnv.FindMaterialIndexFromCRC = [](EnvironmentHandle env, uint32_t crc) {
            Say("env material " + Hex(crc) + " of " + Hex(env));
            return crc + 1;
        };
        mEnv.MaterialSwap = [](EnvironmentHandle env, uint32_t a, uint32_t b) {
            Say("swap " + Hex(a) + " " + Hex(b) + " in " + Hex(env));
        };
    }

    struct Previous {
        APILogic* logic = nullptr;
        API3dObj* object = nullptr;
        APIEnvironment* environment = nullptr;
    };

    GLAPILogic mLogicFamily;
    GLAPI3dObj m3dObjFamily;
    GLAPIEnvironment mEnvFamily;
    APILogic mLogic{};
    API3dObj m3dObj{};
    APIEnvironment mEnv{};
    Previous mpPrevious;
};
