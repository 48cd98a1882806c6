// Web ropes in a test level: a default texture, copies of the template
// made by the test's maker, and a log of what the rope class does to the
// ropes (a rope created with its record and shooter, a release with its
// flags, a point moved), read off the messages the ropes get.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"

// Logs the rope messages that pass through the logic table, and makes ropes with the test's own
// maker. Install swaps in copies of the two API tables with the send, post and copy entries
// replaced. The message hooks log what they recognise, then forward to the table found at Install.
// They carry no instance, so they reach the recorder through Current(), which allows one installed
// recorder at a time. Uninstall must run before anything beneath it is taken down.
struct WebRopeCall {
    enum Kind_e : uint8_t { kCreate = 0, kKill = 1, kChangePoint = 2 };
    Kind_e meKind = kCreate;
    GameObjHandle mhRope = kNoGameObjHandle;
    // Create: 1 for the right shooter; kill: the flags; change: the point.
    uint32_t muiValue = 0;
    // Filled for kCreate only.
    WebRopeData mData;
    // Filled for kChangePoint only.
    PositionHelper mPoint;
};

class WebRopeRecorder {
public:
    // It only has to differ from kNoResourceHandle, because without a texture CreateRope makes no
    // rope.
    static constexpr ResourceHandle kTexture = 0x00040077u;

    using MakeFn = std::function<GameObjHandle()>;

    // Installs over the current logic and game-object tables.
    void Install(MakeFn make)
    {
        Current() = this;
        mMake = std::move(make);
        // The records are static, so ropes of an earlier test would otherwise still count towards
        // the limit.
        for (WebRope::WebRopeInstanceInfo& info : WebRope::smWebRopeInstances)
            info = WebRope::WebRopeInstanceInfo();
        mhSavedTexture = WebRope::smhTextureHandle;
        WebRope::smhTextureHandle = kTexture;
        // Installing twice without Uninstall would save this recorder's own table, and the hooks
        // would then forward to themselves.
        mpSavedLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        mLogic.SendMessage = &Send;
        mLogic.PostMessage = &Post;
        gpAPILogic = &mLogic;
        mpSavedGameObj = gpAPIGameObj;
        // The table may be null here, so the copy starts empty. Copy is set last so that no
        // earlier step can overwrite it.
        mGameObj = {};
        if (gpAPIGameObj != nullptr)
            mGameObj = *gpAPIGameObj;
        mGameObj.FillNotInit();
        // The template and arguments are ignored: whatever is copied, the maker supplies the
        // object.
        mGameObj.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            ++Current()->muiCopies;
            return Current()->mMake();
        };
        gpAPIGameObj = &mGameObj;
    }

    void Uninstall()
    {
        // Makes a second call harmless. The destructor runs after an explicit Uninstall and would
        // otherwise put back saved pointers that are out of date.
        if (Current() != this)
            return;
        gpAPILogic = mpSavedLogic;
        gpAPIGameObj = mpSavedGameObj;
        WebRope::smhTextureHandle = mhSavedTexture;
        Current() = nullptr;
    }

    ~WebRopeRecorder() { Uninstall(); }

    // A listed, active object without logic, for levels that only count
    // ropes.
    static GameObjHandle PlainObject()
    {
        auto* object = new GOGameObj(GOGameObj::kNoName, GAMEOBJ_BASE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        return object->GetHandle();
    }

    // Leaves muiCopies alone, so Killed() restarts from zero while Created() goes on counting.
    void Clear() { mCalls.clear(); }
    const std::vector<WebRopeCall>& Calls() const { return mCalls; }
    // Returns copies in log order, which stay valid when the log later grows or is cleared.
    std::vector<WebRopeCall> Calls(WebRopeCall::Kind_e kind) const
    {
        std::vector<WebRopeCall> found;
        for (const WebRopeCall& call : mCalls)
            if (call.meKind == kind)
                found.push_back(call);
        return found;
    }
    uint32_t Created() const { return muiCopies; }
    uint32_t Killed() const { return static_cast<uint32_t>(Calls(WebRopeCall::kKill).size()); }

private:
    static WebRopeRecorder*& Current()
    {
        static WebRopeRecorder* current = nullptr;
        return current;
    }

    static uint32_t Send(GameObjHandle to, GetObjParams* params, uint32_t id, void* data)
    {
        WebRopeRecorder& self = *Current();
        if (id == WebRope::kMsgSetData && data != nullptr) {
            WebRopeCall call;
            call.mhRope = to;
            call.mData = *static_cast<const WebRopeData*>(data);
            self.mCalls.push_back(call);
        } else if (id == WebRope::kMsgWebshooterFiring && data != nullptr && !self.mCalls.empty()) {
            // The shooter message is credited to the newest entry without comparing handles, so it
            // has to follow its rope's data message directly.
            self.mCalls.back().muiValue = *static_cast<const bool*>(data) ? 1u : 0u;
        } else if (id == WebRope::kMsgChangePt && data != nullptr) {
            const auto* change = static_cast<const WebRope::ChangePt_MsgData*>(data);
            WebRopeCall call;
            call.meKind = WebRopeCall::kChangePoint;
            call.mhRope = to;
            call.muiValue = change->mucPoint;
            call.mPoint = *change->mpHelper;
            self.mCalls.push_back(call);
        }
        // Forwarded after logging, so the log holds the values as sent and nested messages come
        // after the one that caused them.
        return self.mpSavedLogic->SendMessage(to, params, id, data);
    }

    static void Post(GameObjHandle to, GetObjParams* params, uint32_t id, const void* data, uint32_t length,
                     EngineStates_e phase)
    {
        WebRopeRecorder& self = *Current();
        // The length check guarantees the four bytes read below. A kill of another size is
        // forwarded but not logged.
        if (id == WebRope::kMsgKill && length == sizeof(uint32_t)) {
            WebRopeCall call;
            call.meKind = WebRopeCall::kKill;
            call.mhRope = to;
            std::memcpy(&call.muiValue, data, sizeof(call.muiValue));
            self.mCalls.push_back(call);
        }
        // The kill is logged when posted, so a test can see it before the rope has handled it.
        self.mpSavedLogic->PostMessage(to, params, id, data, length, phase);
    }

    MakeFn mMake;
    std::vector<WebRopeCall> mCalls;
    uint32_t muiCopies = 0;
    ResourceHandle mhSavedTexture = kNoResourceHandle;
    APILogic mLogic;
    APILogic* mpSavedLogic = nullptr;
    APIGameObj mGameObj;
    APIGameObj* mpSavedGameObj = nullptr;
};
