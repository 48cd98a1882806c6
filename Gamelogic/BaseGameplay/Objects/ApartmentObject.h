// What the apartment hub's objects share: idle, a Target state while the
// hub's camera shows the object and a Select state while the player uses
// it. Each state change fires the object's action lists; the controller
// drives the changes by message, the object leaves Select itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class ApartmentObject : public BaseLogic {
public:
    static constexpr uint32_t kStateIdle = 0;
    static constexpr uint32_t kStateCount = 3;
    // Argument fields every kind has.
    static constexpr size_t kArgOnTargetActions = 12;
    static constexpr size_t kArgOnSelectActions = 16;
    static constexpr size_t kArgOnUnselectActions = 20;
    static constexpr size_t kArgOnUntargetActions = 24;
    static constexpr size_t kArgSelectCamera = 28;
    // A field the kind does not have.
    static constexpr size_t kNoField = 0;

    // Where a kind keeps its states and its optional fields.
    struct Layout {
        uint32_t muiTargetState;
        uint32_t muiSelectState;
        size_t mSelectCameraNarrow;
        size_t mOnUnselectActionsAlt;
        size_t mOnSelectActionsAlt;
        size_t mAttention;
    };

    ApartmentObject(const BaseArgs* args, const Layout& layout);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    // Accepts every action and does nothing.
    uint32_t HandleAction(const ActionContext* context) override;

    virtual void EnterTarget(uint32_t previous);
    virtual void ExitTarget(uint32_t next);
    virtual void EnterSelect(uint32_t previous);
    virtual void UpdateSelect(float dt);
    virtual void ExitSelect(uint32_t next);

    GameObjHandle GetSelectCamera() const { return mhSelectCamera; }
    GameObjHandle GetController() const { return mhController; }
    bool IsSelected() const { return mbSelected; }
    bool WantsAttention() const { return mbAttention; }
    bool IsAlternateMode() const { return mbAlternateMode; }
    uint32_t GetTargetState() const { return mLayout.muiTargetState; }
    uint32_t GetSelectState() const { return mLayout.muiSelectState; }

protected:
    // Whether the kind answers the attention question and takes the hub's
    // alternate mode (all but the exit).
    virtual bool HasAttention() const { return true; }
    // After an unselect request has sent the object idle.
    virtual void OnUnselect() {}

    // The select (or unselect) actions: the alternate list in alternate mode.
    void FireSelectActions(bool select) const;
    void FireList(size_t offset) const;
    // Leaves Select on the cancel input: tells itself and the controller.
    void LeaveOnCancel() const;
    void LeaveSelect() const;
    void UnregisterSelectCamera() const;
    static uint32_t Send(GameObjHandle to, uint32_t id, void* data);

    GameObjHandle mhSelectCamera = kNoGameObjHandle;
    GameObjHandle mhController = kNoGameObjHandle;
    bool mbSelected = false;
    bool mbAttention = false;
    bool mbAlternateMode = false;

private:
    Layout mLayout;
};
