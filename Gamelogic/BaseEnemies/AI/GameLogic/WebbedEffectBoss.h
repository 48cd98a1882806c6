// The webbed effect of a boss: a web object attached to the boss and
// bone-linked to it, whose web pieces (materials with material animations)
// appear in proportion to the web shots that hit the boss until it is
// fully webbed, and which are cleared when the boss tears the web off.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;

class WebbedEffectBoss : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kNoState = 0xFFFF;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxBoneLinks = 15;
    static constexpr uint32_t kMaxWebPieces = 5;

    // The boss's webbed-effect record.
    static constexpr uint32_t kParamsTemplate = 0x0C;
    static constexpr uint32_t kParamsBoneLinks = 0x10;
    static constexpr uint32_t kParamsWebPieces = 0x14;
    static constexpr uint32_t kParamsHitsToFullWeb = 0x18;
    // A bone link: the boss's bone, the web object's bone, a flag.
    static constexpr uint32_t kLinkBossBone = 12;
    static constexpr uint32_t kLinkWebBone = 16;
    static constexpr uint32_t kLinkFollowsOnlyWithAll = 20;
    // A web piece: the material and its material animation.
    static constexpr uint32_t kPieceMaterial = 12;
    static constexpr uint32_t kPieceAnim = 16;

    // Messages handled.
    static constexpr uint32_t kMsgWebShotHit = 0x447483BE;
    static constexpr uint32_t kMsgFullyWebbed = 0x6F424908;
    static constexpr uint32_t kMsgCreateWebObject = 0xB36BD74E;
    static constexpr uint32_t kMsgHidePieces = 0x3CB368DC;
    static constexpr uint32_t kMsgPostUpdateWebbedEffectBones = 0x7B5623DD;
    // The boss's animation event that tears the web off.
    static constexpr uint32_t kEventTearOff = 0x4D5203CE;

    // What the boss lends the effect: its webbed-effect record, the record
    // and offset of the action list fired at every stage, and its
    // fully-webbed flag.
    struct BossData {
        const BaseArgs* mpParams = nullptr;
        const BaseArgs* mpActions = nullptr;
        uint32_t muiActionsOffset = 0;
        bool* mpFullyWebbed = nullptr;
    };

    struct BoneLink {
        uint32_t muiBossBone;
        uint32_t muiWebBone;
        bool mbFollowsOnlyWithAll;
    };

    struct WebPiece {
        uint32_t muiMaterial;
        uint32_t muiAnim;
    };

    WebbedEffectBoss();
    ~WebbedEffectBoss() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    void InitAnimHandle() override {}

    void SetBossData(const BossData& data) { mBoss = data; }
    void SetStateToEnter(uint32_t state) { muiStateToEnter = state; }

    void InitWebObject();
    void ApplyWebbedStage();
    void PostUpdateWebbedEffectBones();

    GameObjHandle GetWebObject() const { return mhWebObject; }
    uint32_t GetWebHits() const { return muiWebHits; }
    uint32_t GetPiecesShown() const { return muiPiecesShown; }
    bool AreBonesFollowingAll() const { return mbBonesFollowAll; }
    uint32_t GetBoneLinkCount() const { return maBoneLinks.GetCount(); }
    uint32_t GetWebPieceCount() const { return maWebPieces.GetCount(); }

private:
    uint32_t HitsToFullWeb() const;
    void HideAllPieces();
    void KillWebObject();
    void ReadPiecesAndLinks();

    void UpdateActive(float dt);

    bool mbInitialised = false;
    bool mbBonesFollowAll = false;
    uint32_t muiStateToEnter = kNoState;
    GameObjHandle mhWebObject = kNoGameObjHandle;
    BossData mBoss;
    StaticArray<BoneLink, kMaxBoneLinks> maBoneLinks;
    StaticArray<WebPiece, kMaxWebPieces> maWebPieces;
    uint32_t muiWebHits = 0;
    uint32_t muiPiecesShown = 0;
};
