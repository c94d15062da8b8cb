// The mark of a panel that a window can hold at one of its edges as a static element.
#pragma once

namespace qelworkspace::workspace {

class WorkspaceBorderElement {
public:
    virtual ~WorkspaceBorderElement() = default;
};

}
