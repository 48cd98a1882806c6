// The combat module's test fixture: the hero in a level with three
// scripted enemies (group 15, listed with the combat table, filling their
// combat record and answering their reported state and the combat sync),
// a camera manager and an accepting combat camera.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"

using VC = VantorCombat;

inline constexpr uint32_t kMsgSetCameraOverride = 0xB6E55EFC;
inline constexpr GameObjHandle kCurrency = 0x70000001u;

// Builds the scene that the combat tests share. Each enemy is an object whose message handler logs
// what it receives and answers from its Enemy record, so a test scripts an enemy by changing that
// record, even after SetUp. Parameter blocks come from mBlocks through a patched copy of the
// resource API. Tests act through Combat() and SwitchTo, then read the enemies' logs or the posted
// messages. A derived fixture must call this SetUp before touching mpHero, mpCamera or mEnemies.
class VantorCombatFixture : public VantorFixture {
protected:
    struct Enemy {
        GOGameObj* mpObject = nullptr;
        std::vector<uint32_t> mReceived;
        // Requests are copied when they arrive, so they can be read after the sender's data is
        // gone.
        std::vector<VC::CombatSyncRequest> mSyncs;
        uint32_t muiReportedState = 0;
        uint8_t mucImmune = 0;
        uint8_t mucForceField = 0;
        // Byte answers to other questions, by message id.
        std::map<uint32_t, uint8_t> mBytes;
        // When empty, a fill request is still logged but its record is left as the sender made it.
        std::function<void(CombatHelperData&)> mFill;

        GameObjHandle Handle() const { return mpObject->GetHandle(); }
        uint32_t Count(uint32_t id) const
        {
            uint32_t n = 0;
            for (uint32_t received : mReceived)
                n += received == id ? 1 : 0;
            return n;
        }
    };

    void SetUp() override
    {
        VantorFixture::SetUp();
        // The table and the player data below are static and would carry over from an earlier
        // test.
        CombatTableManager::smEnemiesArray.Clear();
        PlayerData::smuiHeroStateFlags = 0;
        PlayerData::smuiCombatAnimSet = 0;
        CurrencyManager::smhMyHandle = kCurrency;
        // Comes before CreateHero, so that modules looking for their blocks while they are built
        // find them.
        InstallBlocks();
        mpHero = CreateHero();
        ActivateHero();
        // The hero stands at the origin facing +z.
        PlayerData::smHeroPos.SetIdentity();
        mpManager = Plain();
        CameraManager::smhMyHandle = mpManager->GetHandle();
        mpCamera = Built("CombatCamera");
        // Writes 1 to allow the registration and returns 1 for every message, so the camera never
        // refuses.
        Logic(mpCamera)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister && data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        // Laid out as the message's data: a byte, then the handle at its own alignment. It is sent
        // after the camera exists because it carries that camera's handle.
        struct {
            uint8_t type;
            uint32_t handle;
        } override{1, mpCamera->GetHandle()};
        Send(kMsgSetCameraOverride, &override);
        // Three enemies: ahead, to the right, behind.
        AddEnemy(BXVector3(0.0f, 0.0f, 3.0f));
        AddEnemy(BXVector3(3.0f, 0.0f, 0.0f));
        AddEnemy(BXVector3(0.0f, 0.0f, -3.0f));
    }

    // Parameter blocks by name hash, found by the hero's modules before any
    // other resource; added before the hero is built (AddBlocks) or before
    // a module looks.
    virtual void AddBlocks() {}
    void InstallBlocks()
    {
        AddBlocks();
        // Copies the whole function table, so that only the two functions replaced below differ
        // and all others work as before.
        mResource = *gpAPIResource;
        mpSavedResource = gpAPIResource;
        // For a block of the fixture the name hash itself serves as the resource handle, which
        // lets GetParamBlock look it up in mBlocks again. Anything else goes to the saved API.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            auto* self = static_cast<VantorCombatFixture*>(Current());
            if (type == CM_RESOURCE_PARAM_BLOCK && self->mBlocks.count(crc) != 0)
                return crc;
            return self->mpSavedResource->FindResourceFromCRC(type, crc);
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            auto* self = static_cast<VantorCombatFixture*>(Current());
            auto found = self->mBlocks.find(resource);
            if (found == self->mBlocks.end())
                return self->mpSavedResource->GetParamBlock(resource, index);
            // The block object lives in a map, whose elements do not move, so a returned pointer
            // stays valid when further blocks are added. The index is not used for these blocks.
            GLParamBlock& block = self->mParamBlocks[resource];
            block.SetParamBlock(reinterpret_cast<const BaseArgs*>(found->second.data()));
            return &block;
        };
        gpAPIResource = &mResource;
    }

    void TearDown() override
    {
        CombatTableManager::smEnemiesArray.Clear();
        CameraManager::smhMyHandle = kNoGameObjHandle;
        CurrencyManager::smhMyHandle = kNoGameObjHandle;
        PlayerData::smuiCombatAnimSet = 0;
        // The base must tear down before mEnemies is cleared, since the objects' handlers hold raw
        // pointers into it.
        VantorFixture::TearDown();
        // The enemies' objects are gone: a new SetUp makes new ones.
        mEnemies.clear();
        // Restored last, so that the base teardown still runs with the patched API that the hero
        // was built with.
        gpAPIResource = mpSavedResource;
    }

    Enemy& AddEnemy(const BXVector3& pos)
    {
        // Held by pointer, so that the record's address, captured by the handler below, survives
        // growth of the vector.
        mEnemies.push_back(std::make_unique<Enemy>());
        Enemy& enemy = *mEnemies.back();
        enemy.mpObject = Built("enemy");
        Enemy* self = &enemy;
        Logic(enemy.mpObject)->mOnMessage = [self](TestLogic&, uint32_t id, void* data) -> uint32_t {
            self->mReceived.push_back(id);
            if (id == VC::kMsgFillCombatData && self->mFill)
                self->mFill(*static_cast<CombatHelperData*>(data));
            if (id == VC::kMsgGetReportedState)
                *static_cast<uint32_t*>(data) = self->muiReportedState;
            if (id == VC::kMsgCombatSync)
                self->mSyncs.push_back(*static_cast<const VC::CombatSyncRequest*>(data));
            if (id == VC::kMsgIsImmune)
                *static_cast<uint8_t*>(data) = self->mucImmune;
            if (id == VC::kMsgIsForceFieldActive)
                *static_cast<uint8_t*>(data) = self->mucForceField;
            // Checked last, so an entry here overrides the immune and force field answers for the
            // same id.
            if (auto found = self->mBytes.find(id); found != self->mBytes.end() && data != nullptr)
                *static_cast<uint8_t*>(data) = found->second;
            return 1;
        };
        GLAPIGameObj::SetGroupId(enemy.Handle(), nullptr, VC::kEnemyGroup);
        // Every enemy faces -z: the one ahead looks at the hero, the one behind looks away from
        // him.
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, -1.0f), p = pos;
        GLAPIGameObj::SetPos(enemy.Handle(), nullptr, &up, &at, &p);
        CombatTableManager::CombatTableInfo info;
        info.mhEnemy = enemy.Handle();
        // Both flags are set, so each enemy is listed as targetable and already in combat from the
        // start.
        info.muiState = CombatTableManager::kStateTargetable | CombatTableManager::kStateInCombat;
        info.muiMask = CombatTableManager::kFullMask;
        CombatTableManager::smEnemiesArray.PushBack(info);
        return enemy;
    }

    VC& Combat() { return mpHero->GetCombat(); }

    // The runtime makes the module (or ground movement) the main module.
    void SwitchTo(BaseObject* module)
    {
        // This only requests the module; Switch below carries the change out, including leaving
        // the old one.
        AsHero([module](Vantor& hero) { hero.SafeSetNextMainModule(module); });
        Switch();
    }

    std::vector<RegisterCamData> Camera(uint32_t id) const
    {
        std::vector<RegisterCamData> found;
        for (const Posted& posted : mPosted) {
            // The size is checked as well as the id, because the bytes are about to be read as a
            // RegisterCamData.
            if (posted.muiId != id || posted.mBytes.size() != sizeof(RegisterCamData))
                continue;
            RegisterCamData request;
            // Copied rather than cast, as a byte buffer need not be aligned for the struct.
            std::memcpy(&request, posted.mBytes.data(), sizeof request);
            found.push_back(request);
        }
        return found;
    }
    size_t PostedCount(uint32_t id, GameObjHandle target) const
    {
        size_t n = 0;
        for (const Posted& posted : mPosted)
            n += posted.muiId == id && posted.mhTarget == target ? 1 : 0;
        return n;
    }
    static bool Running(uint32_t timer)
    {
        // A timer id without an object counts as not running.
        const GOTimer* object = GOTimer::Get(timer);
        return object != nullptr && (object->flags & GOTimer::kFlagRunning) != 0;
    }

    Vantor* mpHero = nullptr;
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpCamera = nullptr;
    std::vector<std::unique_ptr<Enemy>> mEnemies;
    std::map<uint32_t, std::vector<uint32_t>> mBlocks;
    std::map<uint32_t, GLParamBlock> mParamBlocks;
    APIResource mResource;
    APIResource* mpSavedResource = nullptr;
};
