// A singly linked list of nodes that a resource owns, freed all at once.
#pragma once

#include <cstddef>
#include <utility>

namespace quelt3d::context3d {

template <class T>
class FreeList {
public:
    FreeList() = default;
    FreeList(const FreeList&) = delete;
    FreeList& operator=(const FreeList&) = delete;
    ~FreeList() { free(); }

    // Adds a node holding the value in front of the others.
    void push(T value) { head_ = new Node{std::move(value), head_}, ++size_; }
    // Deletes every node, one after the other without recursion, and leaves the list empty.
    void free()
    {
        while (Node* const node = head_) {
            head_ = node->next;
            delete node;
        }
        size_ = 0;
    }

    bool empty() const { return head_ == nullptr; }
    std::size_t size() const { return size_; }
    // The values from the front.
    template <class Visit>
    void forEach(Visit&& visit) const
    {
        for (const Node* node = head_; node != nullptr; node = node->next)
            visit(node->value);
    }

private:
    struct Node {
        T value;
        Node* next;
    };

    Node* head_ = nullptr;
    std::size_t size_ = 0;
};

}
