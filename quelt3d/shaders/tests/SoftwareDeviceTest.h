// A test fixture holding a software Direct3D 9 device to create shaders on.
#pragma once

#include "quelt3d/shaders/SoftwareDeviceD3D9.h"

#include <gtest/gtest.h>

namespace quelt3d::shaders::testing {

class SoftwareDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device_ = CreateSoftwareDevice();
        ASSERT_NE(device_, nullptr);
    }
    void TearDown() override
    {
        if (device_)
            device_->Release();
    }

    IDirect3DDevice9* device_ = nullptr;
};

}
