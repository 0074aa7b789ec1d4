/*
 * Moves text into registered variables and sends the resulting values out to the bound views.
 * SetKey is the centre: it converts the text, runs the key's callback, compares the value before
 * and after to detect a clamp or a refusal, and then notifies the views. SetAttributes and
 * SetFromView both go through it and differ in what becomes of the adjustment. The typed setters
 * reach the same path through keysByAddress, which leads from a variable back to its key. Bindings
 * hold raw view pointers, so a view's pairs must be removed before it is destroyed.
 */
#include "ui/content.h"

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "ui/view.h"

namespace {

bool IsBitFlagType(const DataTypeInfo* type)
{
    // The family is compared, not the type itself, so that bit sets with different masks all
    // match.
    return type && type->family == &DataType<BitSet32<0>>::DataTypeInfo;
}

// The text rules of one binding; the callback and the push follow in
// SetAttributes. False when the text did not convert.
bool SetFromText(UI_MetaRef& ref, const std::string& text)
{
    if (!ref.type || !ref.value)
        return false;
    if (IsBitFlagType(ref.type) && text == "^") {
        int& flags = *static_cast<int*>(ref.value);
        // With flags 5 and mask 4 this gives 1, and a second "^" gives 5 again.
        flags ^= static_cast<const BitSetDataTypeInfo*>(ref.type)->mask;
        return true;
    }
    if (ref.type == &DataType<int>::DataTypeInfo && text == "^") {
        int& v = *static_cast<int*>(ref.value);
        // Any nonzero value counts as on: 7 becomes 0, and the next "^" makes it 1.
        v = v == 0 ? 1 : 0;
        return true;
    }
    return ref.type->FromText(&text, ref.value);
}

// Why a text that did not convert was not taken: a whole number that an
// int cannot hold is too big (too small below zero), anything else is not
// the kind's words.
std::string RefusalWords(const DataTypeInfo* type, const std::string& text, const char* words)
{
    std::string t = text;
    TrimString(&t);
    // Skips one sign. For a lone "-" this equals the length, so the text does not count as digits.
    const size_t from = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
    const bool digits = from < t.size() && std::all_of(t.begin() + from, t.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    // For an int key "99999999999" is too big and "-99999999999" too small, while "12x" is not a
    // whole number. Bit-flag keys get only the last wording.
    if (type == &DataType<int>::DataTypeInfo && digits && HoldsIntegerBeyondInt(t))
        return t[0] == '-' ? "is too small" : "is too big";
    return std::string("is not ") + words;
}

} // namespace

const char* UI_ValueKindWords(const DataTypeInfo* type)
{
    if (type == &DataType<int>::DataTypeInfo || IsBitFlagType(type))
        return "a whole number";
    if (type == &DataType<float>::DataTypeInfo)
        return "a number";
    if (type == &DataType<LRV_RGBA8>::DataTypeInfo)
        return "a colour";
    if (type == &DataType<LRV_Vec<2, int>>::DataTypeInfo)
        return "one or two whole numbers";
    // SetKey takes null as a kind without conversion or clamp warnings; a refusal by the callback
    // is still reported.
    return nullptr;
}

void UI_MetaRef::NotifyViews()
{
    if (!type || !value)
        return;
    std::string text;
    if (!type->ToText(value, &text))
        return;
    // A view may bind or unbind while it takes the value: walk a copy.
    const std::vector<UI_BoundAttribute> targets = bound;
    for (const UI_BoundAttribute& b : targets)
        if (b.view)
            b.view->SetAttributes(LRV_Dict{{b.attribute, text}});
}

void UI_MetaRef::Reset()
{
    type = nullptr;
    value = nullptr;
    onChange = nullptr;
    bound.clear();
    choices.clear();
}

bool UI_MetaRef::IsChoice(const std::string& text) const
{
    return choices.empty() || std::any_of(choices.begin(), choices.end(), [&](const std::string& c) {
               return choicesIgnoreCase ? EqualsNoCaseASCII(c, text) : c == text;
           });
}

void UI_Content::SetAttributes(const LRV_Dict& attributes)
{
    for (const auto& [key, text] : attributes) {
        // The adjustment is dropped here, as there is no view to report it to; the log lines
        // remain.
        UI_ValueAdjustment adjusted;
        SetKey(key, text, &adjusted);
    }
}

void UI_Content::SetFromView(UI_View* view, const std::string& key, const std::string& text)
{
    UI_ValueAdjustment adjusted;
    if (SetKey(key, text, &adjusted) && !adjusted.key.empty())
        OnValueAdjusted(view, adjusted);
}

bool UI_Content::SetKey(const std::string& key, const std::string& text, UI_ValueAdjustment* adjusted)
{
    auto it = values.find(key);
    if (it == values.end()) {
        LogInfo("%s", ("unregistered key " + key).c_str());
        return false;
    }
    // References into an unordered_map survive the insertion of other keys, so the callback may
    // register settings, but it must not erase this one.
    UI_MetaRef& ref = it->second;
    // Counted before converting, so a text that fails to convert raises the count too.
    NoteChange();
    const char* words = UI_ValueKindWords(ref.type);
    const bool converted = SetFromText(ref, text);
    if (!converted && words) {
        const std::string refused = RefusalWords(ref.type, text, words);
        LogWarning("%s : '%s' %s", key.c_str(), EscapeLineBreaks(text).c_str(), refused.c_str());
        *adjusted = UI_ValueAdjustment{key, text, std::string(), refused};
    }
    // A number the callback moves into the key's range, or a value whose
    // callback refused it: the log says so.
    std::string taken;
    // Records the value as converted, before the callback can move it. Without a callback there is
    // nothing to compare.
    const bool said = converted && ref.onChange && ref.type->ToText(ref.value, &taken);
    // A reason left from an earlier set would otherwise be taken for this one's.
    ref.refusal.clear();
    if (ref.onChange) {
        // The callback may replace itself; call a copy.
        auto onChange = ref.onChange;
        onChange(&ref);
    }
    // Read again after the callback, which may have reset the binding and left type and value
    // null.
    std::string kept;
    if (ref.type && ref.value)
        ref.type->ToText(ref.value, &kept);
    // Tested before the clamp and without asking for words, so that text keys report refusals as
    // well.
    if (said && kept != taken && !ref.refusal.empty()) {
        const std::string refused = "was refused: " + ref.refusal;
        LogWarning("%s : '%s' %s", key.c_str(), EscapeLineBreaks(taken).c_str(), refused.c_str());
        *adjusted = UI_ValueAdjustment{key, taken, kept, refused};
    } else if (said && words && !taken.empty() && !kept.empty() && kept != taken) {
        // If the callback raises 16 to 64, taken is "16" and kept is "64". A text key that its
        // callback changes without a refusal is not reported.
        LogWarning("%s : %s clamped to %s", key.c_str(), taken.c_str(), kept.c_str());
        *adjusted = UI_ValueAdjustment{key, taken, kept, std::string()};
    }
    // Completes the entry of a failed conversion, which was made before the callback ran and so
    // before kept was known.
    if (!adjusted->key.empty())
        adjusted->kept = kept;
    // Also needed after a failed conversion: it sets the view that sent the bad text back to the
    // value held.
    ref.NotifyViews();
    return true;
}

void UI_Content::AddBinding(UI_View* view, const std::string& attribute, const std::string& key)
{
    auto it = values.find(key);
    if (it == values.end())
        return;
    UI_MetaRef& ref = it->second;
    // A pair recorded twice would receive each value twice.
    auto same = [&](const UI_BoundAttribute& b) { return b.view == view && b.attribute == attribute; };
    if (std::find_if(ref.bound.begin(), ref.bound.end(), same) == ref.bound.end())
        ref.bound.push_back(UI_BoundAttribute{view, attribute});
    ref.NotifyViews();
}

void UI_Content::RemoveBinding(UI_View* view, const std::string& attribute, const std::string& key)
{
    auto it = values.find(key);
    if (it == values.end())
        return;
    auto& bound = it->second.bound;
    auto same = [&](const UI_BoundAttribute& b) { return b.view == view && b.attribute == attribute; };
    bound.erase(std::remove_if(bound.begin(), bound.end(), same), bound.end());
}

void UI_Content::AddViewBindings(UI_View* root)
{
    // An attribute with an empty key counts as unbound and is skipped, as in RemoveViewBindings.
    for (UI_View* v : UI_ViewRange(root))
        for (const auto& [attribute, key] : v->bindings)
            if (!key.empty())
                AddBinding(v, attribute, key);
}

void UI_Content::RemoveViewBindings(UI_View* root)
{
    for (UI_View* v : UI_ViewRange(root))
        for (const auto& [attribute, key] : v->bindings)
            if (!key.empty())
                RemoveBinding(v, attribute, key);
}

UI_MetaRef& UI_Content::RegisterValue(const std::string& key, const DataTypeInfo* type, void* variable,
                                      std::function<void(UI_MetaRef*)> onChange)
{
    UI_MetaRef& ref = values[key];
    // Views already bound to the key stay bound.
    ref.type = type;
    ref.value = variable;
    ref.onChange = std::move(onChange);
    if (variable)
        keysByAddress[variable] = key;
    // No view is notified here; views bound earlier get the new variable's value at the next set
    // or binding of the key.
    return ref;
}

void UI_Content::SetByAddress(void* variable, const std::string& text)
{
    auto it = keysByAddress.find(variable);
    if (it != keysByAddress.end())
        SetAttributes(LRV_Dict{{it->second, text}});
}

void UI_Content::SetIntValue(int* variable, int value)
{
    if (!variable)
        return;
    SetByAddress(variable, FormatString("%d", value));
    *variable = value;
    // SetKey has already counted a registered variable; an unregistered one is counted only here.
    NoteChange();
}

void UI_Content::SetFloatValue(float* variable, float value)
{
    if (!variable)
        return;
    // 0.1234567 goes out as "0.123457", and the assignment below restores the full float.
    SetByAddress(variable, FormatString("%f", double(value)));
    *variable = value;
    NoteChange();
}

void UI_Content::SetStringValue(std::string* variable, const std::string& text)
{
    if (!variable)
        return;
    // The callbacks may change the text handed in (it may be the variable).
    const std::string value = text;
    SetByAddress(variable, value);
    *variable = value;
    NoteChange();
}
