// Loading layout and style text built to cost far more than its size: one
// view naming a style of 1,000 attributes 20,000 times, and a layout that
// includes a file of 10,000 views 300 times. Peak memory is the process's,
// so measure one benchmark per process for it; the loader's messages go to
// /dev/null.

#include "ui/loader.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string Folder()
{
    return "/tmp/qd_bench_ui_" + std::to_string(getpid()) + "/";
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Runs load in each iteration with standard output sent to /dev/null.
template <typename Load>
void Quietly(benchmark::State& state, Load load)
{
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    for (auto _ : state)
        load();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
}

void Register(UI_Loader& loader)
{
    for (const char* word : {"group", "label"})
        loader.RegisterWidgetType(word, UI_WidgetType{UI_CreateObject<UI_View>, {}});
}

void BM_StyleNamedManyTimes(benchmark::State& state)
{
    std::string styles = "s : (";
    for (int i = 0; i < 1000; ++i)
        styles += " a" + std::to_string(i) + " : '1'";
    styles += " )\n";
    std::string layout = "label";
    for (int i = 0; i < 20000; ++i)
        layout += " : s";
    UI_Loader loader;
    Register(loader);
    loader.LoadStylesText(styles.c_str());
    Quietly(state, [&] {
        auto view = loader.LoadText(nullptr, Folder() + "style.ui", layout.c_str());
        benchmark::DoNotOptimize(view.get());
    });
    state.counters["file_bytes"] = double(styles.size() + layout.size());
}

void BM_IncludeManyTimes(benchmark::State& state)
{
    const std::string folder = Folder();
    std::string many = "group : {";
    for (int i = 0; i < 10000; ++i)
        many += " label";
    many += " }";
    std::string top = "group : {";
    for (int i = 0; i < 300; ++i)
        top += " ui : 'many.ui'";
    top += " }";
    if (std::system(("mkdir -p " + folder).c_str()) != 0 || !WriteText(folder + "many.ui", many)) {
        state.SkipWithError("cannot write the layout");
        return;
    }
    UI_Loader loader;
    Register(loader);
    Quietly(state, [&] {
        auto view = loader.LoadText(nullptr, folder + "top.ui", top.c_str());
        benchmark::DoNotOptimize(view.get());
    });
    std::remove((folder + "many.ui").c_str());
    std::remove(folder.c_str());
    state.counters["file_bytes"] = double(many.size() + top.size());
}

} // namespace

BENCHMARK(BM_StyleNamedManyTimes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IncludeManyTimes)->Unit(benchmark::kMillisecond)->UseRealTime();
