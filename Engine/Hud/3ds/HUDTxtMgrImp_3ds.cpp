/*
 * Keeps a doubly linked list of drawn texts whose links lie inside the texts themselves, so
 * nothing is allocated or freed here. Drawing adds or restamps a text, and the inactivity pass
 * unlinks those whose stamp is too old.
 */
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineMgr.h"

HUDTxtMgrImp::~HUDTxtMgrImp()
{
    while (mpFirst != nullptr)
        RemoveDrawnText(mpFirst);
}

void HUDTxtMgrImp::AddDrawnText(HUDDrawnTextLink* text, uint32_t frame)
{
    if (text == nullptr)
        return;
    // A listed text gets the new stamp but keeps its place, so the list is not sorted by age.
    text->muiLastDrawnFrame = frame;
    if (text->mbInList)
        return;
    text->mpPrev = mpLast;
    text->mpNext = nullptr;
    if (mpLast != nullptr)
        mpLast->mpNext = text;
    else
        mpFirst = text;
    mpLast = text;
    text->mbInList = true;
    ++muiCount;
}

void HUDTxtMgrImp::RemoveDrawnText(HUDDrawnTextLink* text)
{
    if (text == nullptr || !text->mbInList)
        return;
    BU_ASSERT(muiCount > 0, "drawn-text count");
    if (text->mpPrev != nullptr)
        text->mpPrev->mpNext = text->mpNext;
    else
        mpFirst = text->mpNext;
    if (text->mpNext != nullptr)
        text->mpNext->mpPrev = text->mpPrev;
    else
        mpLast = text->mpPrev;
    text->mpPrev = text->mpNext = nullptr;
    text->mbInList = false;
    --muiCount;
}

void HUDTxtMgrImp::RemoveInactiveHUDTexts()
{
    RemoveInactiveHUDTexts(gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0);
}

// The walk starts again from the first entry after each drop.
void HUDTxtMgrImp::RemoveInactiveHUDTexts(uint32_t frame)
{
    HUDDrawnTextLink* text = mpFirst;
    while (text != nullptr) {
        // The unsigned difference survives a wrap of the counter: frame 5 minus stamp 0xFFFFFFF0
        // is 21.
        if (frame - text->muiLastDrawnFrame > kInactiveFrames) {
            RemoveDrawnText(text);
            // Removal cleared the text's links, so its next entry can no longer be reached through
            // it.
            text = mpFirst;
        } else {
            text = text->mpNext;
        }
    }
}
