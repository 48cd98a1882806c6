// The HUD renderers on the host GPU: a HUD manager of the test's own with
// windows built by hand, the screen's tree drawn into the main buffer, and
// the draws the GPU then ran read back with their vertices and indices.
// Over the render-pass fixture, or one that adds game objects to it.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "BaseUtils/Math/BURect.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD3D.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDText.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUDWindow.h"
#include "RenderPassFixture.h"

// One HUD vertex as the GPU read it.
struct HudVertex {
    float x = 0, y = 0;
    uint8_t colour[4] = {};
    float u = 0, v = 0, maskU = 0, maskV = 0;
};

// One draw the GPU ran, with the uber-shader entry it used.
struct HudDraw {
    host::DrawRecord record;
    int entry = -1;
    std::vector<uint32_t> indices;
    std::vector<HudVertex> vertices; // as many as the highest index needs
};

// A window's colour, the same at every corner.
struct HudColour {
    float r = 1, g = 1, b = 1, a = 1;
};

template <class Base>
class HUDRenderTestT : public Base {
protected:
    static constexpr HUDWndHandle kUpper = HUDWindowBC::kUpperRoot;
    static constexpr HUDWndHandle kLower = HUDWindowBC::kLowerRoot;

    void SetUp() override
    {
        Base::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
        gpGraphicsMgrPtr->SetCurrentScreen(SCREEN_TOP);
    }

    void TearDown() override
    {
        GRRenderHUDText::smpfnHook = nullptr;
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        Base::TearDown();
    }

    // A shown window under parent at (x, y, w, h) of it, one colour at
    // every corner.
    HUDWindow* Window(HUDWndHandle parent, float x, float y, float w, float h, uint32_t flags = 0, HudColour c = {},
                      float depth = 0.0f, float rotation = 0.0f)
    {
        HUDWindow* window = mHud->CreateWin(parent, 0, 0, "test");
        HUDWndParam params;
        window->GetWndParams(&params);
        const float position[4] = {x, y, w, h};
        std::memcpy(params.afPosition, position, sizeof position);
        params.uiFlags = flags;
        for (auto& corner : params.aafColours) {
            corner[0] = c.r;
            corner[1] = c.g;
            corner[2] = c.b;
            corner[3] = c.a;
        }
        params.fDepth = depth;
        params.fRotation = rotation;
        window->SetWndParams(&params);
        window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagsShown);
        return window;
    }

    // The screen's tree brought up to date and drawn, as the frame does.
    void Draw(Screens_e screen, bool firstEye = false)
    {
        gpGraphicsMgrPtr->SetCurrentScreen(screen);
        BURect rect(0, 0, 0, 0);
        HUDWindow* root = mHud->RenderRoot(screen, &rect);
        ASSERT_NE(root, nullptr);
        GRRenderHUD::Render(root, rect, firstEye);
    }

    // Places the screen's windows without drawing.
    void Place(Screens_e screen)
    {
        gpGraphicsMgrPtr->SetCurrentScreen(screen);
        BURect rect(0, 0, 0, 0);
        mHud->RenderRoot(screen, &rect);
    }

    static int EntryOf(uint32_t address)
    {
        const GRShader& shader = gpGraphicsMgrPtr->GetRenderer().GetUberShader();
        for (uint32_t i = 0; i < shader.EntryCount(); ++i)
            if (shader.Entry(i)->entryAddress == address)
                return int(i);
        return -1;
    }

    // The draws (clears left out) run since the last call.
    std::vector<HudDraw> RunDraws()
    {
        const std::vector<host::DrawRecord> all = Base::RunMain();
        gpGraphicsMgrPtr->GetDevice().GetMainCmdBuffer()->CurrentList().ClearCmdList();
        std::vector<HudDraw> draws;
        for (size_t i = mSeenDraws; i < all.size(); ++i)
            if (!all[i].clear)
                draws.push_back(Decode(all[i]));
        mSeenDraws = all.size();
        return draws;
    }

    static HudDraw Decode(const host::DrawRecord& record)
    {
        HudDraw d;
        d.record = record;
        d.entry = EntryOf(record.entry);
        const auto* index = reinterpret_cast<const uint8_t*>(uintptr_t(record.indexAddress));
        uint32_t highest = 0;
        for (uint32_t i = 0; i < record.count; ++i) {
            uint32_t value = index[i];
            if (record.index16) {
                uint16_t v16;
                std::memcpy(&v16, index + 2 * i, sizeof v16);
                value = v16;
            }
            d.indices.push_back(value);
            highest = std::max(highest, value);
        }
        const uint32_t stride = (record.vertexBuffers[0][2] >> 16) & 0xFF;
        const auto* base = reinterpret_cast<const uint8_t*>(uintptr_t(record.vertexBase + record.vertexBuffers[0][0]));
        for (uint32_t i = 0; i <= highest && record.count != 0; ++i) {
            const uint8_t* at = base + size_t(i) * stride;
            HudVertex v;
            std::memcpy(&v.x, at, 8);
            std::memcpy(v.colour, at + 8, 4);
            if (stride >= 20)
                std::memcpy(&v.u, at + 12, 8);
            if (stride >= 28)
                std::memcpy(&v.maskU, at + 20, 8);
            d.vertices.push_back(v);
        }
        return d;
    }

    std::unique_ptr<HUDMgrImp> mHud;
    size_t mSeenDraws = 0;
};

using HUDRenderTest = HUDRenderTestT<RenderPassTest>;
