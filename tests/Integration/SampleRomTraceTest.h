// Fixture of the whole-game runs on the sample street that follow one traced
// engine call: the sample's packages (or those of another ROM written with
// it, as RomDir() and Packages() say) are copied into the test's ROM and
// mounted, and OnTracedCall runs each time the engine makes the call that
// TracedCall() names.
#pragma once

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GECallTrace.h"
#include "GameRunTest.h"
#include "support/writer/PackageWriter.h"

class SampleRomTraceTest : public GameRunTest {
protected:
    virtual const char* TracedCall() const = 0;
    virtual void OnTracedCall() = 0;
    virtual std::string RomDir() const { return GAME_STREET_ROM_DIR; }
    virtual std::vector<const char*> Packages() const { return {"Data/Main.pak", "Data/Boot.pak"}; }

    void SetUp() override
    {
        GameRunTest::SetUp();
        for (const char* package : Packages()) {
            romwriter::Bytes bytes;
            ASSERT_TRUE(ReadFile(RomDir() + "/" + package, bytes)) << package;
            ASSERT_TRUE(WriteRom(package, bytes)) << package;
        }
        ASSERT_TRUE(MountRom());
        GECallTrace::SetListener(&SampleRomTraceTest::OnCall, this);
    }

    void TearDown() override
    {
        GECallTrace::SetListener(nullptr, nullptr);
        GameRunTest::TearDown();
    }

    static bool ReadFile(const std::string& path, romwriter::Bytes& bytes)
    {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return file.good() || file.eof();
    }

private:
    static void OnCall(const char* call, void* cookie)
    {
        auto* self = static_cast<SampleRomTraceTest*>(cookie);
        if (std::strcmp(call, self->TracedCall()) == 0)
            self->OnTracedCall();
    }
};
