// The game's name as a package string that the HUD manager's handle names,
// with a text manager to format it, installed while the object lives: the
// display name of saves and picture files.
#pragma once

#include <memory>
#include <string>

#include "../../../../Engine/Hud/HUDTestStrings.h"
#include "Engine/Hud/3ds/HUDTxtMgrImp.h"
#include "Gamelogic/Common/HUD/HUDManager.h"

class GameNameStrings {
public:
    static constexpr unsigned kPackage = 5;

    explicit GameNameStrings(const std::u16string& name = u"KVR300")
        : mTexts(std::make_unique<HUDTxtMgrImp>()), mpPreviousTexts(gpHUDTxtMgrPtr)
    {
        gpHUDTxtMgrPtr = mTexts.get();
        mStrings.Enter(kPackage, {HUDTestStrings::Table({name})});
        // Package 5, table 0, string 0.
        HUDManager::smhGameName = kPackage << 20;
    }
    ~GameNameStrings()
    {
        HUDManager::smhGameName = 0;
        gpHUDTxtMgrPtr = mpPreviousTexts;
    }
    GameNameStrings(const GameNameStrings&) = delete;
    GameNameStrings& operator=(const GameNameStrings&) = delete;

private:
    std::unique_ptr<HUDTxtMgrImp> mTexts;
    HUDTxtMgrImp* mpPreviousTexts;
    HUDTestStrings mStrings;
};
