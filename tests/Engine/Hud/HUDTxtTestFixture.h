// A text manager of its own for each test, reachable as the engine's, and
// helpers to write texts with the private-use markup and placeholders.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Engine/Hud/3ds/HUDTxtMgrImp.h"

class HUDTxtTestFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        mTexts = std::make_unique<HUDTxtMgrImp>();
        gpHUDTxtMgrPtr = mTexts.get();
    }
    void TearDown() override
    {
        gpHUDTxtMgrPtr = nullptr;
        mTexts.reset();
    }

    HUDTxtMgrImp& Texts() { return *mTexts; }

    // The text up to its terminator (at most capacity characters).
    static std::u16string Str(const char16_t* text, size_t capacity = 0x4000)
    {
        size_t n = 0;
        while (n < capacity && text[n] != 0)
            ++n;
        return std::u16string(text, n);
    }

    // One character as a string, for building texts with private-use codes.
    static std::u16string C(unsigned code) { return std::u16string(1, static_cast<char16_t>(code)); }

    std::unique_ptr<HUDTxtMgrImp> mTexts;
};
