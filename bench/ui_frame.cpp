// The CPU side of a UI frame: laying text out into glyph quads (every dirty
// layer redraws all of its labels), measuring, laying out and hit-testing a
// view tree, and the two passes of nested boxes as the editor's panels use
// them. Items are characters and views per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ui/batch.h"
#include "ui/box.h"
#include "ui/font.h"
#include "ui/space.h"
#include "ui/view.h"

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void BM_DrawText(benchmark::State& state)
{
    UI_FontTable& fonts = UI_FontTable::Get();
    fonts.InitFreeType();
    fonts.SetSlotCount(UI_FONT_SLOT_COUNT);
    fonts.LoadFont(0, kFont, LRV_Vec2f(1, 1), false);
    if (fonts.ResolveFont(0) < 0) {
        state.SkipWithError("DejaVuSans.ttf is not installed");
        return;
    }
    const std::string line = "Render settings: samples 256, bounces 8, exposure 1.25";
    UI_TextStyle style;
    style.size = LRV_Vec2f(14, 14);
    style.halign = 1;
    style.color = LRV_RGBA8(255, 255, 255, 255);
    UI_Batch batch;
    batch.DrawText(style, LRV_Rect{0, 0, 2000, 20}, line); // glyphs rasterised once, before timing
    for (auto _ : state) {
        batch.Clear();
        for (int i = 0; i < 20; ++i)
            batch.DrawText(style, LRV_Rect{0, float(i) * 20, 2000, float(i) * 20 + 20}, line);
        benchmark::DoNotOptimize(batch.glyphs.vertices.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 20 * int64_t(line.size()));
    fonts.Release();
}

// A tree of `fanout` panels of `fanout` views each, under one root.
std::shared_ptr<UI_View> MakeTree(int fanout)
{
    auto root = std::make_shared<UI_View>();
    for (int i = 0; i < fanout; ++i) {
        auto panel = std::make_shared<UI_View>();
        panel->SetAttributes(LRV_Dict{{"margin", std::to_string(i) + " 0 0 0"}});
        root->AddChild(panel);
        for (int j = 0; j < fanout; ++j) {
            auto v = std::make_shared<UI_View>();
            v->SetAttributes(LRV_Dict{{"rect", std::to_string(j * 10) + " " + std::to_string(i * 10) + " 8 8"}});
            panel->AddChild(v);
        }
    }
    return root;
}

void BM_LayoutAndHitTest(benchmark::State& state)
{
    const int fanout = int(state.range(0));
    std::shared_ptr<UI_View> root = MakeTree(fanout);
    const LRV_Rect area{0, 0, 1200, 600};
    int hits = 0;
    for (auto _ : state) {
        root->Layout(area);
        for (const auto& panel : root->children) {
            panel->Layout(root->frame);
            for (const auto& v : panel->children)
                v->Layout(panel->frame);
        }
        for (int k = 0; k < 100; ++k)
            hits += root->HitTest(LRV_Vec2f(float(k * 7 % 1200), float(k * 13 % 600))) != nullptr;
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * (1 + fanout + fanout * fanout));
}

// A vbox of `rows` hboxes of 10 spaces each, mixing fixed, flexible and
// capped items; every pass measures and lays out the whole tree again.
void BM_BoxLayout(benchmark::State& state)
{
    const int rows = int(state.range(0));
    auto column = std::make_shared<UI_VBox>();
    for (int i = 0; i < rows; ++i) {
        auto row = std::make_shared<UI_HBox>();
        row->SetAttributes(LRV_Dict{{"flex", i % 3 == 0 ? "1" : "0"}, {"size", "18"}, {"prev", "2"}});
        for (int j = 0; j < 10; ++j) {
            auto cell = std::make_shared<UI_Space>();
            const char* flex = j % 2 ? "1" : "0";
            cell->SetAttributes(LRV_Dict{{"flex", flex}, {"size", std::to_string(20 + j)}, {"max", j == 5 ? "60" : "0"},
                                         {"minSize", "10 12"}, {"next", "1"}});
            row->AddChild(cell);
        }
        column->AddChild(row);
    }
    const LRV_Rect area{0, 0, 1200, 600};
    for (auto _ : state) {
        column->SetNeedsLayout();
        for (const auto& row : column->children)
            row->SetNeedsLayout();
        column->Measure();
        column->Layout(area);
        benchmark::DoNotOptimize(column->children.back()->children.back()->frame);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (1 + rows * 11));
}

} // namespace

BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutAndHitTest)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxLayout)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);
