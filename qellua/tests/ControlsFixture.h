// Tests of the control userdata: the bindings' state with the controls module required as "qc".
#pragma once

#include "qellua/tests/BindingsFixture.h"

namespace qellua_tests {

class ControlsTest : public BindingsTest {
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        Run("qc = require 'qellua.qelcontrols'");
    }
};

}
