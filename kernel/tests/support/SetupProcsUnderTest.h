// The setup procedures the setup tests watch, registered before the first universe opens.
#pragma once

namespace kernel::testing {

void registerSetupProcsUnderTest();

}
