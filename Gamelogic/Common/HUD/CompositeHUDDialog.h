// A composite element shown while one dialogue of the dialogue manager runs:
// the data starts the dialogue and hands the box its id; the box hides its
// composite when that dialogue ends and stops it if destroyed first.
#pragma once

#include "Gamelogic/Common/HUD/CompositeHUDElem.h"

class CompositeHUDDialog : public CompositeHUDElem {
public:
    static constexpr uint32_t kActShowDialog = 0xF5D362D8u; // 12 CRC, 16 u32 dialogue id
    static constexpr uint32_t kNoDialog = 0xFFFFFFFFu;

    CompositeHUDDialog(unsigned int windowCrc, unsigned int index, GameObjHandle owner, const ActionList* show,
                       const ActionList* hide, const BaseArgs* record = nullptr)
        : CompositeHUDElem(windowCrc, index, owner, show, hide, record)
    {}
    ~CompositeHUDDialog() override;

    uint32_t HandleMessage(unsigned int id, void* payload) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetDialogId() const { return muiDialogId; }

private:
    uint32_t muiDialogId = kNoDialog;
};
