#include "support/HostTest.h"

void HostTest::SetUp()
{
    mRoot = host::TestStartUp(Options());
}

void HostTest::TearDown()
{
    host::TestShutDown();
}
