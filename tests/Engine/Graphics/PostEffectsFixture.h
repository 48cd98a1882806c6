// The post effects on the host GPU: an upper-screen camera, the draws of a
// run with the register and uniform state each was made with, and pixels
// of the main colour target.
#pragma once

#include <cstring>
#include <vector>

#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/3ds/Render/PostEffects/GRRenderPostEffects.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "RenderPassFixture.h"
#include "gpu/tiling.h"

class PostEffectsTest : public RenderPassTest {
protected:
    static constexpr uint32_t kW = GRDeviceMgr::kTargetWidth, kH = GRDeviceMgr::kTargetHeight;
    static constexpr uint32_t kCombinerUpdateReg = 0xE0;

    void SetUp() override
    {
        RenderPassTest::SetUp();
        mCamera = AddCamera(SCREEN_TOP);
        ASSERT_EQ(mCamera->mViewport.mWidth, 400.0f);
        ASSERT_EQ(mCamera->mViewport.mHeight, 240.0f);
    }

    struct Draw {
        host::DrawRecord record;
        uint32_t combinerUpdate = 0; // colour bits 8-11, alpha bits 12-15
        std::vector<std::vector<float>> rows;
    };
    std::vector<Draw> Run()
    {
        std::vector<Draw> draws;
        host::Gpu().SetDrawObserver([&draws](const host::DrawRecord& record, const host::GpuState& state) {
            Draw& d = draws.emplace_back();
            d.record = record;
            d.combinerUpdate = state.regs[kCombinerUpdateReg];
            for (const auto& row : state.floatUniforms)
                d.rows.emplace_back(row, row + 4);
        });
        RunMain();
        host::Gpu().SetDrawObserver(nullptr);
        return draws;
    }

    static uint32_t MainAddress()
    {
        return GRGpuAddr(gpGraphicsMgrPtr->GetDevice().GetColorTarget().mpData);
    }

    // The RGBA of the main target at a point of the upper screen (x along
    // its 400 pixels, y along its 240).
    static std::vector<uint8_t> ScreenPixel(uint32_t x, uint32_t y)
    {
        const auto* target = static_cast<const uint8_t*>(gpGraphicsMgrPtr->GetDevice().GetColorTarget().mpData);
        const uint32_t column = kW - 1 - y, row = gpu::MemoryRow(kH - 1 - x, kH);
        const uint8_t* p = target + gpu::TiledOffset(column, row, kW * gpu::kTileSide * 4, 4);
        return {p[0], p[1], p[2], p[3]};
    }

    // Combiner source and mode words as the GPU holds them: three nibbles
    // for colour, the same three for alpha.
    static uint32_t Sources(uint32_t a, uint32_t b, uint32_t c) { return (a | b << 4 | c << 8) * 0x10001u; }
    static uint32_t Sources(uint32_t rgb, uint32_t alpha) { return rgb | alpha << 16; }
    static uint32_t Modes(uint32_t mode) { return mode * 0x10001u; }

    // Every unit unbound, filters back to linear and mipmapped.
    static void ExpectTexturesAtDefault(const GRTextureState& t)
    {
        EXPECT_EQ(t.type0, kGRTextureTypeDisabled);
        EXPECT_FALSE(t.unit1Enabled);
        EXPECT_FALSE(t.unit2Enabled);
        for (unsigned unit = 0; unit < kGRTextureUnits; ++unit) {
            EXPECT_EQ(t.units[unit].magFilter, GRPassState::kFilterLinear) << unit;
            EXPECT_EQ(t.units[unit].minFilter, GRPassState::kFilterMipLinear) << unit;
        }
    }

    GRMainCamera* mCamera = nullptr;
};
