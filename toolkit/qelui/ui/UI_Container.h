// The child list of a node: counted children in drawing order, later children on top.
#pragma once

#include "toolkit/qelcore/utility/RefCountedObject.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qelui::ui {

class UI_Node;
using UI_NodeP = boost::intrusive_ptr<UI_Node>;

class UI_Container : public qelcore::utility::RefCountedObject {
public:
    using ChildList = std::vector<UI_NodeP>;
    using const_iterator = ChildList::const_iterator;

    ~UI_Container() override;

    const_iterator ChildBegin() const { return children_.begin(); }
    const_iterator ChildEnd() const { return children_.end(); }
    size_t ChildSize() const { return children_.size(); }
    // A copy of the list that holds the children: a walk that calls out walks this, since the callee may change
    // the list.
    ChildList HeldChildren() const { return children_; }
    // Null outside the list.
    UI_Node* ChildGet(size_t index) const;
    // The child's position, or -1.
    int64_t ChildIndex(const UI_Node* child) const;

    // A child that has another parent leaves it first; a node is never added below itself. Inserting past the end
    // appends.
    void ChildPushBack(const UI_NodeP& child);
    void ChildInsert(size_t position, const UI_NodeP& child);
    bool ChildRemove(UI_Node* child);
    // Positions outside the list change nothing.
    void ChildSwapOrder(size_t a, size_t b);
    void ChildMove(size_t from, size_t to);
    void DeleteChildren();

    virtual void SetThemeName(const std::string& name, bool forChildren) = 0;

protected:
    UI_Container() = default;
    virtual void BeforeChildAdded() = 0;
    // Called after the child joined or left this container.
    virtual void ChildAdded(UI_Node* child) = 0;
    virtual void ChildRemoved(UI_Node* child) = 0;
    virtual void ChildOrderChanged() = 0;

private:
    ChildList children_;
};

}
