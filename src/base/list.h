#pragma once

// Hook of an intrusive circular doubly linked list. The hook is embedded in the
// listed object and knows that object (`owner`, set once at construction). An
// unlinked hook points to itself in both links; a list is a ring through one
// head hook whose owner is the object that holds the list.

struct LRV_ListNode {
    void* owner;
    LRV_ListNode* next;
    LRV_ListNode* prev;

    explicit LRV_ListNode(void* owner_ = nullptr) : owner(owner_), next(this), prev(this) {}
    // A hook belongs to one object and one ring: it is never copied.
    LRV_ListNode(const LRV_ListNode&) = delete;
    LRV_ListNode& operator=(const LRV_ListNode&) = delete;
    ~LRV_ListNode() { Unlink(); }

    template <typename T>
    T* Owner() const
    {
        return static_cast<T*>(owner);
    }

    bool IsLinked() const { return next != this; }

    // Takes the hook out of its ring; safe on an unlinked hook.
    void Unlink()
    {
        next->prev = prev;
        prev->next = next;
        next = this;
        prev = this;
    }

    // Links this hook into pos's ring, right after pos (first unlinking it).
    void LinkAfter(LRV_ListNode* pos)
    {
        Unlink();
        next = pos->next;
        prev = pos;
        pos->next->prev = this;
        pos->next = this;
    }

    // Links this hook into pos's ring, right before pos; before a head that
    // is the end of the list.
    void LinkBefore(LRV_ListNode* pos) { LinkAfter(pos->prev); }
};
