// Fixture for the tests of the file system, applet and system services:
// the host's temporary folders, and every service's state forgotten after
// each test. Helpers write files and build wide paths.
#pragma once

#include <fstream>
#include <string>

#include "host/applet.h"
#include "host/faults.h"
#include "host/input_script.h"
#include "nn/fs.h"
#include "nn/pl.h"
#include "support/HostTest.h"

class ServicesTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        ResetServices();
    }

    void TearDown() override
    {
        ResetServices();
        HostTest::TearDown();
    }

    static void ResetServices()
    {
        host::Applet().Reset();
        host::Faults().Clear();
        host::SetInputSource(nullptr);
        nn::fs::Finalize();
        nn::pl::Finalize();
    }

    // Writes a file below the test's root folder.
    void WriteFile(const std::string& relative, const std::string& content)
    {
        std::ofstream out(Root() + "/" + relative, std::ios::binary | std::ios::trunc);
        out << content;
    }

    std::string ReadFile(const std::string& relative)
    {
        std::ifstream in(Root() + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
};
