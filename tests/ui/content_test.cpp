#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/content.h"
#include "ui/window.h"

namespace {

// A view that keeps every map handed to its SetAttributes.
class ValueView : public UI_View {
public:
    void SetAttributes(const LRV_Dict& a) override
    {
        UI_View::SetAttributes(a);
        std::string v;
        if (TryGetDictValue(a, "value", &v))
            received.push_back(v);
    }
    std::vector<std::string> received;
};

// A window with a content and a root, no operating-system window.
struct Bench {
    UI_Content content;
    UI_OrvWindow window;
    std::shared_ptr<UI_View> root = std::make_shared<UI_View>();
    int flags = 1;
    int number = 7;
    float ratio = 0.5f;
    std::string label = "x";
    int calls = 0;

    Bench()
    {
        window.content = &content;
        window.SetRoot(root);
        auto count = [this](UI_MetaRef*) { ++calls; };
        content.RegisterValue("flag", &DataType<BitSet32<4>>::DataTypeInfo, &flags, count);
        content.RegisterValue("number", &number, count);
        content.RegisterValue("ratio", &ratio, count);
        content.RegisterValue("label", &label, count);
    }
    ~Bench() { window.content = nullptr; }

    std::shared_ptr<ValueView> AddBound(const std::string& key)
    {
        auto v = std::make_shared<ValueView>();
        root->AddChild(v);
        v->Bind("value", key);
        return v;
    }
};

} // namespace

TEST(UIContent, SetRulesByType)
{
    struct Case {
        const char* key;
        int startInt;
        const char* text;
        int expectInt;
    };
    const Case cases[] = {
        {"flag", 1, "^", 5},    {"flag", 5, "^", 1},   {"flag", 1, "9", 5},  {"flag", 7, "0", 3},
        {"flag", 3, "word", 3}, {"flag", 3, "", 3},    {"number", 7, "^", 0}, {"number", 0, "^", 1},
        {"number", 7, "12", 12}, {"number", 7, "abc", 7},
    };
    for (const Case& c : cases) {
        Bench b;
        auto view = b.AddBound(c.key);
        int& variable = std::string(c.key) == "flag" ? b.flags : b.number;
        variable = c.startInt;
        view->received.clear();
        b.content.SetAttributes(LRV_Dict{{c.key, c.text}});
        EXPECT_EQ(variable, c.expectInt) << c.key << " " << c.startInt << " '" << c.text << "'";
        // The callback and the push run whether or not the text converted.
        EXPECT_EQ(b.calls, 1) << c.key << " '" << c.text << "'";
        ASSERT_EQ(view->received.size(), 1u);
        const std::string shown = std::string(c.key) == "flag" ? ((c.expectInt & 4) ? "1" : "0")
                                                                : std::to_string(c.expectInt);
        EXPECT_EQ(view->received[0], shown);
    }
}

TEST(UIContent, UnregisteredKeyIsLoggedAndTheOthersStillApply)
{
    Bench b;
    testing::internal::CaptureStdout();
    b.content.SetAttributes(LRV_Dict{{"nope", "1"}, {"number", "3"}});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(b.number, 3);
    EXPECT_NE(out.find("] unregistered key nope\n"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("[Log: ", 0), 0u) << out;
}

// A widget's text that the key's type does not take (a whole number beyond
// an int is too big or too small), and a value its callback clamps, are both
// said on the log; a value taken as it is, or a float whose text only
// rounds it, says nothing.
TEST(UIContent, RefusedAndClampedValuesAreLogged)
{
    Bench b;
    int samples = 1024;
    b.content.RegisterValue("samples", &samples, [](UI_MetaRef* ref) {
        int& v = *static_cast<int*>(ref->value);
        v = std::min(std::max(v, 64), 100000);
    });
    const struct {
        const char* key;
        const char* text;
        const char* log;
    } cases[] = {
        {"samples", "16", "[Warn] samples : 16 clamped to 64\n"},
        {"samples", "200000", "[Warn] samples : 200000 clamped to 100000\n"},
        {"samples", "256", ""},
        {"samples", "512.000000", ""},
        {"samples", "7.5", "[Warn] samples : '7.5' is not a whole number\n"},
        {"samples", "99999999999", "[Warn] samples : '99999999999' is too big\n"},
        {"samples", " -99999999999", "[Warn] samples : ' -99999999999' is too small\n"},
        {"samples", "99999999999 1", "[Warn] samples : '99999999999 1' is not a whole number\n"},
        {"number", "abc", "[Warn] number : 'abc' is not a whole number\n"},
        {"ratio", "x", "[Warn] ratio : 'x' is not a number\n"},
        {"ratio", "0.1234567", ""},
        {"label", "anything", ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        b.content.SetAttributes(LRV_Dict{{c.key, c.text}});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log) << c.key << " " << c.text;
    }
    EXPECT_EQ(samples, 512);
    testing::internal::CaptureStdout();
    b.content.SetFloatValue(&b.ratio, 0.1234567f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// What a view gives a key that the key does not take as given comes back to
// the application with the view (so the window can say it); what code sets
// on a key does not.
TEST(UIContent, AViewsValueNotTakenAsGivenIsHandedBackWithTheView)
{
    struct Adjusted : UI_Content {
        void OnValueAdjusted(UI_View* view, const UI_ValueAdjustment& a) override
        {
            seen.push_back({view, a.key, a.given, a.kept, a.refused});
        }
        struct Seen {
            UI_View* view;
            std::string key, given, kept, refused;
        };
        std::vector<Seen> seen;
    } content;
    UI_OrvWindow window;
    window.content = &content;
    auto root = std::make_shared<ValueView>();
    window.SetRoot(root);
    int samples = 1024;
    content.RegisterValue("samples", &samples, [](UI_MetaRef* ref) {
        int& v = *static_cast<int*>(ref->value);
        v = std::min(std::max(v, 64), 100000);
    });
    root->Bind("value", "samples");
    testing::internal::CaptureStdout();
    root->SetAttribute("value", "16");
    root->SetAttribute("value", "7.5");
    root->SetAttribute("value", "256");
    content.SetAttributes(LRV_Dict{{"samples", "8"}});
    content.SetIntValue(&samples, 200000);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(content.seen.size(), 2u);
    EXPECT_EQ(content.seen[0].view, root.get());
    EXPECT_EQ(content.seen[0].key, "samples");
    EXPECT_EQ(content.seen[0].given, "16");
    EXPECT_EQ(content.seen[0].kept, "64");
    EXPECT_EQ(content.seen[0].refused, "");
    EXPECT_EQ(content.seen[1].given, "7.5");
    EXPECT_EQ(content.seen[1].kept, "64");
    EXPECT_EQ(content.seen[1].refused, "is not a whole number");
    window.content = nullptr;
}

TEST(UIContent, BindingsAreListedOnceAndEveryAddPushesToAll)
{
    Bench b;
    auto first = b.AddBound("number");
    auto second = b.AddBound("number");
    b.content.AddBinding(first.get(), "value", "number"); // already listed
    EXPECT_EQ(b.content.values["number"].bound.size(), 2u);
    // Three pushes reached the first view (its bind, the second's, the repeat).
    EXPECT_EQ(first->received, (std::vector<std::string>{"7", "7", "7"}));
    EXPECT_EQ(second->received, (std::vector<std::string>{"7", "7"}));

    // Binding an attribute to the key it already has does nothing at all.
    second->Bind("value", "number");
    EXPECT_EQ(second->received.size(), 2u);

    // Rebinding moves the pair; unknown keys are silently ignored.
    second->Bind("value", "ratio");
    EXPECT_EQ(b.content.values["number"].bound.size(), 1u);
    EXPECT_EQ(second->received.back(), "0.500000");
    b.content.AddBinding(second.get(), "value", "missing");
    b.content.RemoveBinding(second.get(), "value", "missing");
}

TEST(UIContent, BoundAttributeGoesThroughTheSettingAndComesBack)
{
    Bench b;
    auto slider = b.AddBound("ratio");
    auto other = b.AddBound("ratio");
    slider->received.clear();
    other->received.clear();
    slider->SetAttribute("value", "0.25");
    EXPECT_FLOAT_EQ(b.ratio, 0.25f);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(slider->received, std::vector<std::string>{"0.250000"});
    EXPECT_EQ(other->received, std::vector<std::string>{"0.250000"});
    EXPECT_EQ(slider->attributes["value"], "0.250000");

    // An unbound attribute goes to the view itself.
    slider->SetAttribute("hint", "plain");
    EXPECT_EQ(slider->attributes["hint"], "plain");
    slider->PublishFloatValue("value", 0.75f);
    EXPECT_FLOAT_EQ(b.ratio, 0.75f);
    slider->PublishIntValue("count", 3);
    EXPECT_EQ(slider->attributes["count"], "3");
}

TEST(UIContent, SettersByAddressRunTheSettingThenKeepTheExactValue)
{
    Bench b;
    std::string seen;
    b.content.values["ratio"].onChange = [&](UI_MetaRef* r) {
        DataType<float>::DataTypeInfo.ToText(r->GetValue(), &seen);
    };
    auto view = b.AddBound("ratio");
    b.content.SetFloatValue(&b.ratio, 0.1234567f);
    EXPECT_EQ(seen, "0.123457");
    EXPECT_EQ(view->received.back(), "0.123457");
    EXPECT_EQ(b.ratio, 0.1234567f);

    b.content.SetIntValue(&b.number, 42);
    EXPECT_EQ(b.number, 42);
    b.content.SetStringValue(&b.label, "name");
    EXPECT_EQ(b.label, "name");
    EXPECT_EQ(b.calls, 2); // the int and the string (the float's callback was replaced)

    // An address no setting names is only assigned.
    int loose = 0;
    b.content.SetIntValue(&loose, 9);
    EXPECT_EQ(loose, 9);
    EXPECT_EQ(b.calls, 2);
    b.content.SetStringValue(&b.label, b.label); // the text may be the variable itself
    EXPECT_EQ(b.label, "name");
}

// A removed subtree must leave nothing behind in the content: the next change
// of the setting would otherwise reach freed views.
TEST(UIContent, RemovedSubtreeLosesItsBindings)
{
    Bench b;
    auto panel = std::make_shared<UI_View>();
    b.root->AddChild(panel);
    auto inner = std::make_shared<ValueView>();
    panel->AddChild(inner);
    panel->Bind("hidden", "number");
    inner->Bind("value", "number");
    ASSERT_EQ(b.content.values["number"].bound.size(), 2u);

    std::weak_ptr<ValueView> watch = inner;
    b.root->RemoveChild(panel.get());
    panel.reset();
    inner.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(b.content.values["number"].bound.empty());
    b.content.SetAttributes(LRV_Dict{{"number", "5"}});
    EXPECT_EQ(b.number, 5);
}

TEST(UIContent, DestroyedViewRemovesItsOwnBindings)
{
    Bench b;
    auto v = std::make_shared<ValueView>();
    v->window = &b.window; // in the window, in no tree
    v->Bind("value", "label");
    ASSERT_EQ(b.content.values["label"].bound.size(), 1u);
    v.reset();
    EXPECT_TRUE(b.content.values["label"].bound.empty());
}

TEST(UIContent, MetaRefReset)
{
    int v = 3;
    UI_MetaRef ref(&DataType<int>::DataTypeInfo, &v, [](UI_MetaRef*) {});
    ref.bound.push_back(UI_BoundAttribute{nullptr, "value"});
    EXPECT_EQ(ref.GetValue(), &v);
    ref.Reset();
    EXPECT_EQ(ref.type, nullptr);
    EXPECT_EQ(ref.GetValue(), nullptr);
    EXPECT_FALSE(ref.onChange);
    EXPECT_TRUE(ref.bound.empty());
    ref.NotifyViews(); // no type: nothing
}
