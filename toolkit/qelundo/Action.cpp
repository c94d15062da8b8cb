// Actions and restorers.
#include "toolkit/qelundo/Action.h"

namespace qelundo {

// Makes undo and redo alternate through done_, which starts true: Undo acts only on a done action,
// Redo only on an undone one.
Action::Action(bool mergesWithPrevious, bool keepsSavedState, const std::u16string& name)
    : name_(name), merges_(mergesWithPrevious), keepsSaved_(keepsSavedState)
{
}

Action::~Action() = default;

void Action::Undo()
{
    if (!done_ || !DoStillViable())
        return;
    // Set before UndoSelf, so a nested Undo returns at once.
    done_ = false;
    UndoSelf();
}

void Action::Redo()
{
    if (done_ || !DoStillViable())
        return;
    done_ = true;
    RedoSelf();
}

StateRestorer::StateRestorer() = default;

StateRestorer::~StateRestorer() = default;

}
