// Fixture of the game-light tests: light objects (type 260) running a light
// class, with the Light family of the engine API replaced by a record store
// per object, a ray stand-in whose answer the test sets, and helpers to
// fire actions and deliver the messages posted for the next flush.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "../../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/LightInfo.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/FX/Light/LightRecords.h"

class LightFixture : public UtilityObjFixture {
public:
    struct Records {
        LightInfo info;
        ShadowMapCast shadow = LightRecords::MakeShadowMapCast();
        uint32_t writes = 0;
    };

    static LightFixture*& Current()
    {
        static LightFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mSavedLight = gpAPILight;
        mSavedPhysic = gpAPIPhysic;
        mLight.FillNotInit();
        mLight.IntensityGet = [](GameObjHandle h, GetObjParams* p) { return Current()->At(h, p).info.intensity; };
        mLight.IntensitySet = [](GameObjHandle h, GetObjParams* p, float v) {
            Records& r = Current()->At(h, p);
            r.info.intensity = v;
            ++r.writes;
        };
        mLight.LightInfoGet = [](GameObjHandle h, GetObjParams* p, LightInfo& out) { out = Current()->At(h, p).info; };
        mLight.LightInfoSet = [](GameObjHandle h, GetObjParams* p, const LightInfo& in) {
            Records& r = Current()->At(h, p);
            r.info = in;
            ++r.writes;
        };
        mLight.ShadowMapCastGet = [](GameObjHandle h, GetObjParams* p, ShadowMapCast& out) {
            out = Current()->At(h, p).shadow;
        };
        mLight.ShadowMapCastSet = [](GameObjHandle h, GetObjParams* p, const ShadowMapCast& in) {
            Current()->At(h, p).shadow = in;
        };
        gpAPILight = &mLight;
        mPhysic.FillNotInit();
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            LightFixture* t = Current();
            t->mRays.push_back(in);
            out.result = t->mbRayHits ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultNone;
            out.point = t->mRayPoint;
            return out.result;
        };
        gpAPIPhysic = &mPhysic;
    }

    void TearDown() override
    {
        gpAPILight = mSavedLight;
        gpAPIPhysic = mSavedPhysic;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // The records of the object the handle designates.
    Records& At(GameObjHandle handle, GetObjParams* params)
    {
        return mRecords[GLAPIGameObj::GetGameObj(handle, params)];
    }
    Records& At(GOGameObj* object) { return mRecords[object->GetHandle()]; }

    // A listed, active light object of the name running the class (not
    // constructed yet); args, when given, become its logic arguments.
    GOGameObj* LightObject(const char* className, uint32_t name, const BaseArgs* args = nullptr)
    {
        auto* object = new GOGameObj(name, GAMEOBJ_LIGHT);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        if (name != 0)
            mGameObjMgr->SetObjectHandle(GAMEOBJ_LIGHT, name, object->GetHandle());
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code(className)->GetHandle());
        object->AddLogicInstance(instance);
        if (args != nullptr)
            gpParamBlockMgrPtr->Create(args, instance->mpParamBlock);
        return object;
    }

    // The same, constructed and initialised.
    GOGameObj* Started(const char* className, uint32_t name, const BaseArgs* args = nullptr)
    {
        GOGameObj* object = LightObject(className, name, args);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    // Fires the action {header, fields...} at the object.
    template <class... Fields>
    static uint32_t Fire(GOGameObj* object, uint32_t action, Fields... fields)
    {
        struct {
            BaseArgs header;
            uint32_t words[sizeof...(Fields) + 1];
        } record{};
        record.header = {uint32_t(BaseArgs::kHeaderSize + sizeof...(Fields) * 4), action, 1};
        uint32_t i = 0;
        ((std::memcpy(&record.words[i++], &fields, 4)), ...);
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &record.header;
        return Send(object, BaseLogic::kMsgDoAction, &context);
    }

    // Delivers what was posted for the next flush, and what that posts in
    // turn; each message once.
    void Flush()
    {
        for (bool delivered = true; delivered;) {
            delivered = false;
            for (GLPostedMessage* message : Posted()) {
                if (message->IsCancelled())
                    continue;
                message->Send();
                message->Cancel();
                delivered = true;
            }
        }
    }

    static bool Active(GOGameObj* object) { return GLAPIGameObj::IsActive(object->GetHandle(), nullptr); }

    APILight mLight{};
    APIPhysic mPhysic{};
    APILight* mSavedLight = nullptr;
    APIPhysic* mSavedPhysic = nullptr;
    std::map<GameObjHandle, Records> mRecords;
    std::vector<PSRayIntersectionIn> mRays;
    bool mbRayHits = false;
    BUVector3 mRayPoint;
};
