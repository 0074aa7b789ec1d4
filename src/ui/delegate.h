#pragma once

// Delegates: small polymorphic objects owned by a widget (through a shared
// pointer) that decide what a click does (control delegates) or how the
// widget looks (render delegates). The widget keeps only its state and input
// rules, so one widget class takes several behaviours and looks, chosen by
// the "subclass" word of its layout entry (see delegate_factories.h).
//
// Every delegate points back at its widget (not owned); the factory that
// installs it sets the pointer. A widget hands its whole attribute map to its
// delegates after reading its own words; delegates read their own words from
// it.

#include "base/dict.h"
#include "base/vec.h"

class UI_Batch;

template <typename T>
class UI_Delegate {
public:
    UI_Delegate() = default;
    UI_Delegate(const UI_Delegate&) = delete;
    UI_Delegate& operator=(const UI_Delegate&) = delete;
    virtual ~UI_Delegate() = default;
    // Reads the delegate's words; nothing here.
    virtual void SetAttributes(const LRV_Dict& attributes) { (void)attributes; }

    T* widget = nullptr;
};

// How a widget looks: Draw adds its primitives to the layer's batch.
template <typename T>
class UI_RenderDelegate : public UI_Delegate<T> {
public:
    virtual void Draw(UI_Batch& batch, const LRV_Rect& clip)
    {
        (void)batch;
        (void)clip;
    }
};
