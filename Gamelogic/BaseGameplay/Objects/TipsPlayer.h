// Holds the gameplay tips of a level section (up to 64) and plays them one
// at a time: a tip is due when it is enabled, still showable, triggered
// often enough by level actions and its delay has run out; it then speaks
// its voice line and stays on show until hidden by time or by a message.
// The tips manager forwards the level's tip actions to every tips player
// and resets them on a level respawn. One tip is on show across all players.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

struct BaseArgs;

class TipsPlayer : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kBucketCount = 79;
    static constexpr uint32_t kMaxTips = 64;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Priority of the contextual-action prompt a tip shows.
    static constexpr uint32_t kPromptPriority = 5;
    static constexpr uint32_t kWholeSpeaker = 255;

    // Argument record: the tip entries; each names its tip and links its
    // description.
    static constexpr size_t kArgTips = 12;
    static constexpr size_t kEntryName = 12;
    static constexpr size_t kEntryDescription = 16;
    // Tip description.
    static constexpr size_t kDescDelay = 12;
    static constexpr size_t kDescDisplayTime = 16;
    static constexpr size_t kDescMinCount = 20;
    static constexpr size_t kDescRepeatCount = 24;
    static constexpr size_t kDescTextCRC = 28;
    static constexpr size_t kDescOnlyOnce = 32;
    static constexpr size_t kDescStartEnabled = 36;
    static constexpr size_t kDescHideActions = 40;
    static constexpr size_t kDescTextKey = 44;
    static constexpr size_t kDescVOCRC = 48;
    static constexpr size_t kDescSize = 52;
    // A tip action: the tips it names.
    static constexpr size_t kActionTips = 12;

    static constexpr uint32_t kActionDisableTips = 0x9B72C167;
    static constexpr uint32_t kActionIncrementTipsCount = 0xF09773C4;
    static constexpr uint32_t kActionSetTipsCannotBeShown = 0x4B6E0BDB;
    static constexpr uint32_t kActionSetTipsCanBeShown = 0x6B01EE66;

    static constexpr uint32_t kMsgHideTip = 0xAF85AD2E;
    static constexpr uint32_t kMsgHideTipSecond = 0xA958D992;
    static constexpr uint32_t kMsgHideTipThird = 0xB544E336;
    static constexpr uint32_t kMsgSoundEnded = 153;
    static constexpr uint32_t kMsgVOSkipped = 0xA3E29FA3;
    static constexpr uint32_t kHidePayloadSize = 16;

    // One loaded tip's description as read once from the record.
    struct TipDesc {
        float mfDelay = 0.0f;
        float mfDisplayTime = 0.0f;
        uint32_t muiMinCount = 0;
        int32_t miRepeatCount = 0;
        uint32_t muiTextCRC = kNoName;
        bool mbOnlyOnce = false;
        bool mbStartEnabled = false;
        uint32_t muiVOCRC = kNoName;
        bool mbHasTextKey = false;
        const BaseArgs* mpRecord = nullptr; // holds HideActions
    };

    struct TipData {
        TipDesc mDesc;
        float mfTimer = 0.0f;
        bool mbCanBeShown = true;
        bool mbEnabled = false;
        bool mbRepeating = false;
        uint32_t muiCount = 0;
        float mfDelayLeft = 0.0f;
        bool mbHasTextKey = false;
    };

    using TipMap = StaticHashMap<TipData, kBucketCount, kMaxTips>;

    explicit TipsPlayer(const BaseArgs* args);
    ~TipsPlayer() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The four tip actions, also reached from the tips manager.
    void DisableTips(const BaseArgs* action);
    void IncrementTipsCount(const BaseArgs* action);
    void SetTipsCannotBeShown(const BaseArgs* action);
    void SetTipsCanBeShown(const BaseArgs* action);
    // Forgets the tip on show without its hide actions and reloads every
    // tip's run-time data.
    void Reset();
    void HideCurrentTip();

    const TipData* GetTipOnShow() const { return mpTipOnShow; }
    const TipData* FindTip(uint32_t name) const;
    const TipMap& GetTips() const { return mTips; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);

    void LoadParams();
    bool ReadDesc(const BaseArgs& entry, TipDesc& desc) const;
    static void InitTip(TipData& tip);
    static bool IsDue(const TipData& tip);
    void Play(TipData& tip);
    void Register();
    void Unregister();
    // Applies fn to the tip of every name the action lists.
    template <class Fn>
    void ForEachListed(const BaseArgs* action, Fn fn);

    TipMap mTips;
    TipData* mpTipOnShow = nullptr;
};

BaseObject* GLInstanciateTipsPlayer(const BaseArgs* args, uint32_t* first, uint32_t* second);
