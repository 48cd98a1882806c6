// The short shared list of what the attackers of a fight may aim at (the
// hero always first), each target with what it reports about itself, a use
// count, a force-miss switch and a mark.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
class AIBaseKnowledgeBank;

struct TargetInfo {
    static constexpr uint8_t kNoBone = 255;
    static constexpr uint32_t kDataSize = 40;
    static constexpr uint16_t kDefaultType = 258;

    GameObjHandle mhObject = kNoGameObjHandle;
    uint8_t muiCentralBone = kNoBone;
    // What the target reports about itself; only stored and handed out.
    alignas(4) uint8_t mauiData[kDataSize] = {};
    uint8_t mbForceMiss = 0;
    uint8_t mbMarked = 0;
    uint32_t muiUseCount = 0;
    uint16_t muiType = kDefaultType;
};

class MultiTargetManager : public BaseLogic {
public:
    static constexpr uint32_t kMaxTargets = 5;

    // A registration: the target's record, and the registrant's bank whose
    // target becomes the registered object (null: none).
    struct TargetRegistrationInfo {
        TargetInfo mInfo;
        AIBaseKnowledgeBank* mpBank = nullptr;
    };

    // The target's answer to the description request.
    struct TargetDescription_MsgData {
        uint8_t muiBone;
        uint8_t mauiData[TargetInfo::kDataSize];
    };

    static constexpr uint32_t kMsgRegisterTarget = 0xF17D7DA5;   // TargetRegistrationInfo
    static constexpr uint32_t kMsgUnregisterTarget = 0x59F5394D; // handle
    static constexpr uint32_t kMsgGetTargetInfo = 0xC3F46BCD;    // TargetInfo, handle in
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgDescribeTarget = 0x55CFE85E; // TargetDescription_MsgData out
    // To the combat table: the last user let the target go.
    static constexpr uint32_t kMsgTargetReleased = 0x583A6C7E;

    static constexpr uint32_t kActionForceMiss = 0x0C3C5927;
    static constexpr size_t kForceMissSwitchOffset = 12;
    static constexpr size_t kForceMissObjectOffset = 16;
    static constexpr uint32_t kActionMark = 0x2C77F4E2;
    static constexpr size_t kMarkObjectOffset = 12;

    static constexpr uint32_t kGroupPostRespawn = 0x8000;
    // The hero's aim bone in the player record.
    static constexpr uint32_t kHeroAimBone = 3;

    explicit MultiTargetManager(const BaseArgs* args);
    ~MultiTargetManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Fills info with the target's entry; an unlisted target leaves the
    // handle -1 and the rest as given.
    static void GetTargetInfo(GameObjHandle target, TargetInfo& info);

    static inline StaticArray<TargetInfo, kMaxTargets> mTargets;
    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    static TargetInfo* Find(GameObjHandle target);
    static void Reset();
    static void RegisterTarget(const TargetRegistrationInfo& registration);
    static void UnregisterTarget(GameObjHandle target);
    static void ProcessChangeForceMiss(GameObjHandle target, bool on);
    static TargetInfo HeroInfo();
};

BaseObject* GLInstanciateMultiTargetManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
