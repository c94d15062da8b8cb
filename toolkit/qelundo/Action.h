// Undoable actions and state restorers: the undo history calls UndoSelf and RedoSelf, and asks restorers to put
// their state back.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"

#include <boost/intrusive_ptr.hpp>

#include <string>

namespace qelundo {

class Action : public qelcore::utility::RefCountedObject {
public:
    // The first flag marks an action that the history merges into the one before it; the second, one that leaves the
    // document's saved state untouched.
    Action(bool mergesWithPrevious, bool keepsSavedState, const std::u16string& name);
    ~Action() override;

    virtual std::u16string GetActionString() const { return name_; }
    virtual std::u16string GetUndoDescription() const { return u"Undo " + name_; }
    virtual std::u16string GetRedoDescription() const { return u"Redo " + name_; }
    // Undoes or redoes the action once, when it is in the matching state.
    virtual void Undo();
    virtual void Redo();
    // Whether the action can still be undone or redone.
    virtual bool DoStillViable() const { return true; }

    bool MergesWithPrevious() const { return merges_; }
    bool KeepsSavedState() const { return keepsSaved_; }
    bool IsDone() const { return done_; }

protected:
    virtual void RedoSelf() = 0;
    virtual void UndoSelf() = 0;

private:
    std::u16string name_;
    bool merges_;
    bool keepsSaved_;
    bool done_ = true;
};

using ActionP = boost::intrusive_ptr<Action>;

class StateRestorer : public qelcore::utility::RefCountedObject {
public:
    StateRestorer();
    ~StateRestorer() override;
    // Puts the state back as it was when the restorer was made.
    virtual void RestoreState() = 0;
    // Takes a later restorer of the same state in; true when this one now stands for both.
    virtual bool MergeIn(const StateRestorer& later) { return false; }
};

using StateRestorerP = boost::intrusive_ptr<StateRestorer>;

}
