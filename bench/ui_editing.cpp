// The editing widgets' per-event work: an RGB box writing a colour into its
// children (text fields, channel sliders and the 256 x 256 saturation-value
// gradient) as it does at every drag step, and typing into a long text-field
// line (every unit recomputes the line's advances and scrolls the window).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/delegate_factories.h"
#include "ui/font.h"
#include "ui/rgb_box.h"
#include "ui/slider.h"
#include "ui/text_edit_buffer.h"
#include "ui/text_field.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// An RGB box with three channel sliders, a hue strip and the square, all with
// the gradient look, and the text fields of the popup. Items are updates.
void BM_RGBBoxUpdate(benchmark::State& state)
{
    auto box = std::make_shared<UI_RGBBox>();
    const auto addSlider = [&box](const char* name, bool square) {
        std::shared_ptr<UI_View> s;
        if (square) {
            auto v = std::make_shared<UI_Slider2D>();
            MakeSlider2DDelegates(v.get(), "col");
            s = v;
        } else {
            auto v = std::make_shared<UI_Slider>();
            MakeSliderDelegates(v.get(), "col");
            s = v;
        }
        s->SetAttributes(LRV_Dict{{"id", name}, {"range", "0 359"}});
        box->AddChild(s);
    };
    for (const char* n : {"_r", "_g", "_b", "_h"})
        addSlider(n, false);
    addSlider("_sv", true);
    for (const char* n : {"_r", "_g", "_b", "_hex", "_rgb", "_hsv"}) {
        auto f = std::make_shared<UI_TextField>();
        f->SetAttributes(LRV_Dict{{"id", n}});
        box->AddChild(f);
    }
    int i = 0;
    for (auto _ : state) {
        box->colour = LRV_RGBA8(uint8_t(i), uint8_t(i * 3), uint8_t(i * 7), 255);
        box->hsv.FromRGBA8(box->colour);
        box->UpdateChildren();
        ++i;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// Typing a 300-unit line into an empty buffer of a 400-point field. Items
// are typed units.
void BM_TypeLongLine(benchmark::State& state)
{
    UI_FontTable& fonts = UI_FontTable::Get();
    fonts.InitFreeType();
    fonts.SetSlotCount(UI_FONT_SLOT_COUNT);
    fonts.LoadFont(0, kFont, LRV_Vec2f(1, 1), false);
    if (fonts.ResolveFont(0) < 0) {
        state.SkipWithError("DejaVuSansMono.ttf is not installed");
        return;
    }
    const int length = 300;
    UI_TextEditBuffer buffer;
    buffer.textSize = LRV_Vec2f(14, 14);
    buffer.windowWidth = 400;
    for (auto _ : state) {
        buffer.Clear();
        for (int k = 0; k < length; ++k)
            buffer.InsertChar(char16_t('a' + k % 26));
        benchmark::DoNotOptimize(buffer.windowStart);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * length);
    fonts.Release();
}

} // namespace

BENCHMARK(BM_RGBBoxUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeLongLine)->Unit(benchmark::kMicrosecond);
