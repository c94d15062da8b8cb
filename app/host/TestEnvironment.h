// The switch of unit-test runs, set by the program's start-up.
#pragma once

namespace pelisca {

// While it is on, unit-test exceptions are handed to the scripts.
void setUnitTestEnvironment(bool on);
bool isUnitTestEnvironment();

}
