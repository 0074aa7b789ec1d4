// The editor's own layout and styles (app/config/ui) read by the toolkit's
// loader: every bar slider gets a look that can be seen (a track, a fill of
// some thickness and the value written over it) and a name, so that the
// end-to-end captures can find it (tests/e2e/slider_capture_test.cpp reads
// their pixels).

#include "widget_fixture.h"

#include "ui/slider.h"
#include "ui/slider_delegates.h"

#include <functional>

class EditorLayout : public WidgetTest {};

TEST_F(EditorLayout, EveryBarSliderShowsItsFillAndItsValue)
{
    // The editor's own views stand as plain views here.
    for (const char* word : {"scene", "preview", "graph", "sceneLayer", "anim"})
        loader.RegisterWidgetType(word, UI_WidgetType{[]() -> UI_Object* { return new UI_View(); }, {}});
    const std::string folder = std::string(QD_SOURCE_DIR) + "/app/config/ui/";
    loader.LoadStyles(folder + "editor.sty");
    std::shared_ptr<UI_View> root = loader.LoadFile(&window, folder + "editor.ui");
    ASSERT_TRUE(root);
    std::vector<UI_Slider*> bars;
    std::function<void(UI_View*)> walk = [&](UI_View* v) {
        auto* s = dynamic_cast<UI_Slider*>(v);
        if (s && dynamic_cast<UI_SliderRenderDelegate_Bar*>(s->renderDelegate.get()))
            bars.push_back(s);
        for (const std::shared_ptr<UI_View>& c : v->children)
            walk(c.get());
    };
    walk(root.get());
    ASSERT_FALSE(bars.empty());
    for (UI_Slider* s : bars) {
        const auto& bar = static_cast<const UI_SliderRenderDelegate_Bar&>(*s->renderDelegate);
        EXPECT_FALSE(s->name.empty()) << "a bar slider without a name";
        EXPECT_NE(bar.background.a, 0) << s->name;
        EXPECT_NE(bar.colour.a, 0) << s->name;
        EXPECT_NE(bar.colour.ToWord(), bar.background.ToWord()) << s->name;
        EXPECT_GE(bar.barSize, 4) << s->name; // half the thickness
        EXPECT_NE(bar.valueText.color.a, 0) << s->name;
        EXPECT_GE(bar.valueText.size.x(), 10) << s->name;
    }
}
