#pragma once

// Named values shared between program state and widgets. A UI_Content (the
// main window's content; the editor environment derives from it) maps a
// setting key to a UI_MetaRef: a typed pointer to a variable owned elsewhere,
// a change callback and the view attributes bound to the key. Text set on a
// key is converted into the variable through the key's type descriptor, the
// callback runs, and every bound view attribute receives the value back as
// text. A view's binding map (filled by its "bind" attribute) sends text set
// on a bound attribute here instead of to the view.
//
// Set rules for the text of a key: "^" flips the mask bits of a bit-flag key
// and toggles a plain int key between 0 and 1; any other text goes through
// the descriptor. The callback and the push to the views follow in every case,
// also when the text did not convert.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/data_type.h"
#include "ui/object.h"

class UI_View;

struct UI_BoundAttribute {
    UI_View* view; // not owned; a view removes its pairs before it goes
    std::string attribute;
};

class UI_MetaRef {
public:
    UI_MetaRef() = default;
    UI_MetaRef(const DataTypeInfo* type_, void* value_, std::function<void(UI_MetaRef*)> onChange_ = {})
        : type(type_), value(value_), onChange(std::move(onChange_))
    {
    }

    // The value as text through the descriptor, given as {attribute: text} to
    // every bound view's SetAttributes. Nothing when there is no text form.
    void NotifyViews();
    void* GetValue() const { return value; }
    // Type and value null, callback gone, bound list emptied.
    void Reset();
    // Whether a text is one of the choices (any text when there are none).
    bool IsChoice(const std::string& text) const;

    // The only texts a text key takes, when it takes only some (empty: any):
    // the words an option box offers and the brush choice knows. Compared
    // byte for byte, or ignoring the case of A to Z with choicesIgnoreCase.
    std::vector<std::string> choices;
    bool choicesIgnoreCase = false;

    const DataTypeInfo* type = nullptr; // null: no text conversion
    void* value = nullptr;
    std::function<void(UI_MetaRef*)> onChange;
    // Set by the callback when what the value asked for was not done (a
    // command it runs was refused): why, the variable given back what holds.
    std::string refusal;
    std::vector<UI_BoundAttribute> bound; // in the order added, no duplicate pairs
};

// What a text of a value type must be, for messages: "a whole number" (int
// and bit flags), "a number", "a colour", "one or two whole numbers"; null
// for any other type (texts).
const char* UI_ValueKindWords(const DataTypeInfo* type);

// What a key made of a text it did not take as given: a number's (or
// colour's) text did not convert (refused says why, and the value stayed
// kept), the key's callback moved a number into its range (given became
// kept), or the callback refused what the value asked for (refused says why,
// and the value is what holds).
struct UI_ValueAdjustment {
    std::string key;
    std::string given;
    std::string kept;
    // Why the text was not taken ("is not a whole number", "is too big",
    // "was refused: nothing is selected"); empty for a clamp.
    std::string refused;
};

// No class record of its own (answers UI_Responder's).
class UI_Content : public UI_Responder {
public:
    // Sets each (key, text) pair. An unregistered key logs
    // "unregistered key <key>" and is skipped; the other pairs still apply.
    // For a number (or colour) key, a text that does not convert is logged
    // as a warning ("<key> : '<text>' is not a whole number"; a whole number
    // beyond the type's range "is too big" or "is too small"), and so is a
    // value that the callback moved into the key's range ("<key> : 16
    // clamped to 64"). For any key, a value whose callback refused it and
    // gave the variable another is logged so too ("<key> : '<text>' was
    // refused: <why>").
    void SetAttributes(const LRV_Dict& attributes) override;
    // A view publishes a bound attribute (a field committed, a slider
    // moved, an option chosen): the key takes the text as SetAttributes
    // sets it, and what it did not take as given is handed to
    // OnValueAdjusted with the view.
    void SetFromView(UI_View* view, const std::string& key, const std::string& text);
    // The user gave a view a value that the key did not take as given.
    // Nothing here; the application tells the user.
    virtual void OnValueAdjusted(UI_View* view, const UI_ValueAdjustment& adjustment)
    {
        (void)view;
        (void)adjustment;
    }

    // Records (view, attribute) under a registered key once, then pushes the
    // key's value to every bound view. Nothing for an unregistered key.
    void AddBinding(UI_View* view, const std::string& attribute, const std::string& key);
    // Removes the pair, keeping the order of the others.
    void RemoveBinding(UI_View* view, const std::string& attribute, const std::string& key);

    // Every (attribute, key) pair of the binding maps of a view and all views
    // below it, added or removed.
    void AddViewBindings(UI_View* root);
    void RemoveViewBindings(UI_View* root);

    // The window installed a new root (null: none), its bindings added and
    // its Init, GLInit and default focus done; the tree it replaced is still
    // alive until the window's next tick. Nothing here.
    virtual void OnRootChanged(UI_View* root) { (void)root; }
    // A view and those below it are being taken out of the window's tree.
    // Nothing here.
    virtual void OnViewsRemoved(UI_View* top) { (void)top; }

    // Setters by a variable's address: when the address is a registered
    // setting's variable (keysByAddress), {key: value as text} goes through
    // SetAttributes so that the callback and the bound views run; then the
    // exact value is assigned in every case (a float keeps its full
    // precision; the text carries six decimals).
    void SetIntValue(int* variable, int value);
    void SetFloatValue(float* variable, float value);
    void SetStringValue(std::string* variable, const std::string& text);

    // Registers a setting: values[key] = {descriptor of T, variable, onChange}
    // and keysByAddress[variable] = key. Returns the binding.
    template <typename T>
    UI_MetaRef& RegisterValue(const std::string& key, T* variable, std::function<void(UI_MetaRef*)> onChange = {})
    {
        return RegisterValue(key, &DataType<T>::DataTypeInfo, variable, std::move(onChange));
    }
    UI_MetaRef& RegisterValue(const std::string& key, const DataTypeInfo* type, void* variable,
                              std::function<void(UI_MetaRef*)> onChange = {});

    // One count of the changes to what the content's views show, raised at
    // the source of each: every value set through the content (SetAttributes
    // and the setters), and whatever else the application changes
    // (NoteChange). Two equal counts mean nothing changed in between: a view
    // that keeps a picture of what it shows compares it.
    virtual unsigned long long Changes() const { return m_changes; }
    void NoteChange() { ++m_changes; }
    UI_Responder* next = nullptr; // where the application passes unhandled events on
    std::unordered_map<std::string, UI_MetaRef> values;
    std::unordered_map<const void*, std::string> keysByAddress;

private:
    unsigned long long m_changes = 0;

    void SetByAddress(void* variable, const std::string& text);
    // One pair of SetAttributes; true when the key exists. What the key did
    // not take as given fills *adjusted (its key stays empty otherwise).
    bool SetKey(const std::string& key, const std::string& text, UI_ValueAdjustment* adjusted);
};
