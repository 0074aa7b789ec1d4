// Loads arbitrary style and layout text (split at the first zero byte) into a
// tree of the toolkit's widgets (every attribute reader sees the input), then
// measures, lays out, hit-tests and walks it. Includes point into a folder
// that does not exist, so they fail like unreadable files.

#include "fuzz_support.h"
#include "ui/loader.h"
#include "ui/locale.h"
#include "ui/widget_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Check(QuietStdout());
    UI_LocaleTable::Get().table = {{"Open", "Ouvrir"}};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string styles = cut == std::string::npos ? std::string() : input.substr(0, cut);
    const std::string layout = cut == std::string::npos ? input : input.substr(cut + 1);

    UI_Loader loader;
    UI_RegisterWidgetTypes(loader);
    loader.RegisterWidgetType("panel", UI_WidgetType{UI_CreateObject<UI_View>, {}});
    loader.LoadStylesText(styles.c_str());
    std::shared_ptr<UI_View> root = loader.LoadText(nullptr, "/nonexistent/fuzz.ui", layout.c_str());
    if (!root)
        return 0;
    root->Measure();
    (void)root->GetLayoutSize();
    root->Layout(LRV_Rect{0, 0, 800, 600});
    int count = 0;
    for (UI_View* v : UI_ViewRange(root.get())) {
        Check(v->parent != nullptr || v == root.get());
        v->Layout(v->parent ? v->parent->frame : LRV_Rect{0, 0, 800, 600});
        ++count;
    }
    Check(count >= 1);
    (void)root->HitTest(LRV_Vec2f(400, 300));
    (void)UI_View::FindView(root.get(), "x", &UI_View::classInfo);
    return 0;
}
