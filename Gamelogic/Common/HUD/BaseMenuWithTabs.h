// A menu whose pages (tabs) are menus of their own: the page buttons make
// the current tab leave and, once it has, the neighbouring tab enter,
// wrapping around. The tabs report their enter and exit to this menu; this
// menu reports to the menu manager when it has left.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

struct AnimInMenuArgs;

class BaseMenuWithTabs : public BaseLogic {
public:
    // Argument record.
    static constexpr uint32_t kArgActivation = 12;
    static constexpr uint32_t kArgDeactivation = 16;
    static constexpr uint32_t kArgTabs = 20;
    static constexpr uint32_t kArgAnims = 24;
    static constexpr uint32_t kArgCompanions = 28;

    static constexpr uint32_t STATE_ACTIVE = 0;
    static constexpr uint32_t STATE_COUNT = 1;

    explicit BaseMenuWithTabs(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetCurrentTab() const { return muiCurrentTab; }
    uint32_t GetTabCount() const { return muiTabCount; }
    bool IsEntering() const { return mbEntering; }
    bool IsLeaving() const { return mbLeaving; }

private:
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);

    uint32_t HandleAnimEnd(const void* data);
    uint32_t HandleMatAnimEnd(const void* data);
    void OwnEnterEnded();
    void ChildEntered();
    void CheckAllOutAnimationsDone();
    GameObjHandle Tab(uint32_t index) const;
    const AnimInMenuArgs* OwnAnims() const;

    uint32_t muiCurrentTab = 0;
    uint32_t muiTabCount = 0;
    AnimTreeHelper mAnimTree;
    bool mbEntering = false;
    bool mbLeaving = false;
    uint32_t muiChildrenEntering = 0;
    uint32_t muiChildrenLeaving = 0;
    unsigned int muiOwnEntering = 0;
    unsigned int muiOwnLeaving = 0;
    uint32_t muiNextMenu = 0xFFFFFFFFu;
    bool mbKeepTab = false;
    bool mbSwitching = false;
    int32_t miDirection = 1;
};

BaseObject* GLInstanciateBaseMenuWithTabs(const BaseArgs* args, uint32_t* first, uint32_t* second);
