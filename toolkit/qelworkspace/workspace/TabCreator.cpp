// Tab creators are owned by the workspace they are registered with.
#include "toolkit/qelworkspace/workspace/TabCreator.h"

namespace qelworkspace::workspace {

TabCreator::~TabCreator() = default;

}
