// The end-to-end driver: the real program, started exactly as main starts it
// (same wait policy for its threads, same services, same init, the staged
// program folder it lies in), with the scripted answer source, and a case
// file whose steps run between passes of the message loop (the steps of one
// run of the case: "--run <n>", 0 by default). See script.h for the steps.
// Exit status: the program's (0 after a normal quit or the end of the steps,
// 1 when start-up failed), or 3 when the case itself failed (bad step,
// missing view, timeout).

#include "script.h"

#include "pin_runtime_libraries.h"
#include "failing_system_calls.h"

#include "app/services.h"
#include "base/image.h"
#include "base/dict.h"
#include "commands/scene/node_edit.h"
#include "editor/app.h"
#include "base/keys.h"
#include "base/png.h"
#include "base/file_safety/save_steps.h"
#include "base/text.h"
#include "scene/pass_thread_waits.h"
#include "platform/answer_source.h"
#include "platform/gl_entry.h"
#include "platform/os_window.h"
#include "platform/read_back.h"
#include "render/path_tracer.h"
#include "render/render_automata.h"
#include "render/scene_renderer.h"
#include "scene/node.h"
#include "scene/node_path.h"
#include "ui/batch.h"
#include "ui/button_delegates.h"
#include "ui/font.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/rect.h"
#include "ui/space.h"
#include "ui/switch_delegates.h"
#include "ui/text_field.h"
#include "ui/text_wrap.h"
#include "ui/view_3d.h"
#include "ui/window.h"

#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <link.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Seconds since the process started (the kernel's start time, in clock
// ticks since boot, against the boot-time clock).
double SecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Fields after the command name start at field 3; the start time is 22.
    for (int i = 3; i < 22 && fields >> field;)
        ++i;
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks))
        return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - double(startTicks) / ticks;
}

// The file name of the OpenMP runtime the process has loaded (LLVM's or
// GNU's); empty when it has none.
std::string LoadedOpenMPRuntime()
{
    std::string found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* path = info->dlpi_name ? info->dlpi_name : "";
            const char* slash = std::strrchr(path, '/');
            const std::string name = slash ? slash + 1 : path;
            if (name.rfind("libomp.so", 0) == 0 || name.rfind("libgomp.so", 0) == 0) {
                *static_cast<std::string*>(data) = name;
                return 1;
            }
            return 0;
        },
        &found);
    return found;
}

// KMOD bits of "CTRL", "ALT" and "SHIFT"; 0 for any other word.
Uint16 ModifierForName(const std::string& name)
{
    return name == "CTRL" ? KMOD_LCTRL : name == "ALT" ? KMOD_LALT : name == "SHIFT" ? KMOD_LSHIFT : 0;
}

SDL_Keycode KeycodeForName(const std::string& name)
{
    const int code = FindKeyName(name.c_str());
    if (code <= 0)
        return SDLK_UNKNOWN;
    static const SDL_Keycode kSpecial[] = {
        SDLK_LCTRL,  SDLK_LALT,     SDLK_LSHIFT, SDLK_CAPSLOCK, SDLK_TAB,       SDLK_KP_0,   SDLK_KP_MULTIPLY,
        SDLK_KP_PLUS, SDLK_KP_COMMA, SDLK_KP_MINUS, SDLK_KP_PERIOD, SDLK_KP_DIVIDE, SDLK_ESCAPE, SDLK_RETURN,
        SDLK_SPACE,  SDLK_BACKSPACE, SDLK_DELETE, SDLK_MINUS,   SDLK_EQUALS,    SDLK_COMMA,  SDLK_PERIOD,
        SDLK_BACKQUOTE, SDLK_LEFT,  SDLK_RIGHT,  SDLK_DOWN,     SDLK_UP,        SDLK_PAGEDOWN, SDLK_PAGEUP,
        SDLK_HOME,   SDLK_END};
    std::vector<SDL_Keycode> candidates(std::begin(kSpecial), std::end(kSpecial));
    for (SDL_Keycode k = SDLK_a; k <= SDLK_z; ++k)
        candidates.push_back(k);
    for (SDL_Keycode k = SDLK_0; k <= SDLK_9; ++k)
        candidates.push_back(k);
    for (SDL_Keycode k = SDLK_F1; k <= SDLK_F12; ++k)
        candidates.push_back(k);
    for (SDL_Keycode k = SDLK_KP_1; k <= SDLK_KP_9; ++k)
        candidates.push_back(k);
    for (SDL_Keycode k : candidates)
        if (OS_KeyCodeFromSDL(k) == code)
            return k;
    return SDLK_UNKNOWN;
}

// The scripted answers, except that with a picker named ("answer picker")
// file dialogs start that program as the interactive answers do.
class E2E_Answers : public OS_ScriptedAnswers {
public:
    OS_Answer Ask(const OS_Question& q) override
    {
        if (picker.empty() || (q.kind != OS_Question::OpenFile && q.kind != OS_Question::SaveFile))
            return OS_ScriptedAnswers::Ask(q);
        asked.push_back(q);
        OS_InteractiveAnswers interactive;
        interactive.picker = picker;
        return interactive.Ask(q);
    }

    std::string picker;
};

class Driver {
public:
    Driver(const std::vector<E2E_Directive>& directives, std::shared_ptr<E2E_Answers> answers)
        : m_answers(std::move(answers))
    {
        for (const E2E_Directive& d : directives) {
            if (d.word == "args") {
                m_args.insert(m_args.end(), d.args.begin(), d.args.end());
            } else if (d.word == "answer") {
                QueueAnswer(d);
            } else if (d.word == "setup" || d.word == "env" || d.word == "unset" || d.word == "launch" ||
                       d.word == "expect" || d.word == "also-without-xattr" || d.word == "screen" ||
                       d.word == "busy") {
                // The test wrapper's.
            } else {
                m_steps.push_back(d);
            }
        }
    }

    ~Driver()
    {
        m_stopWatching = true;
        if (m_watcher.joinable())
            m_watcher.join();
    }

    const std::vector<std::string>& Args() const { return m_args; }
    bool Failed() const { return m_failed; }

    // Between passes: false ends the loop.
    bool BetweenPasses(QD_App& app)
    {
        if (m_slowPass > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(m_slowPass));
        UI_OrvWindow* window = app.m_env.m_window.get();
        if (!window || !window->window)
            return true; // closing: the quit message is on its way
        if (window->tick[0] != m_lastTick) {
            m_lastTick = window->tick[0];
            ++m_ticks;
        }
        if (Elapsed() > m_timeLimit) {
            char limit[64];
            std::snprintf(limit, sizeof limit, "after %g s", m_timeLimit);
            return Fail(0, "timed out", limit);
        }
        if (!m_firstFrame) {
            if (window->needsRedraw)
                return true;
            m_firstFrame = true;
            std::printf("e2e: first frame after %.3f s\n", SecondsSinceProcessStart());
            std::fflush(stdout);
        }
        if (!m_later.input.empty()) {
            if (!m_later.posted || InputWaiting(*window, m_later.input))
                return true;
            m_later.poster.join();
            m_later.input.clear();
            m_waitUntilTick = std::max(m_waitUntilTick, m_ticks + 2);
        }
        if (m_waitUntilTick > m_ticks)
            return true;
        if (m_next >= m_steps.size())
            return false;
        const E2E_Directive& step = m_steps[m_next];
        const StepResult r = Run(app, *window, step);
        if (r == StepResult::Failed)
            return false;
        if (r == StepResult::Done)
            ++m_next;
        std::fflush(stdout);
        return r != StepResult::End;
    }

private:
    enum class StepResult { Done, Again, Failed, End };

    double Elapsed() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

    bool Fail(int line, const char* what, const std::string& detail = std::string())
    {
        std::printf("[Error] e2e: line %d: %s%s%s\n", line, what, detail.empty() ? "" : ": ", detail.c_str());
        m_failed = true;
        return false;
    }

    // The text with every "\\n" turned into a line feed.
    static std::string WithLineFeeds(std::string text)
    {
        for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
            text.replace(at, 2, "\n");
        return text;
    }

    void QueueAnswer(const E2E_Directive& d)
    {
        const std::string kind = d.args.empty() ? std::string() : d.args[0];
        if (kind == "yes")
            m_answers->Push(OS_Answer::Button(1));
        else if (kind == "no")
            m_answers->Push(OS_Answer::Button(2));
        else if (kind == "choose" && d.args.size() > 1)
            m_answers->Push(OS_Answer::Button(std::atoi(d.args[1].c_str())));
        else if (kind == "picker" && d.args.size() > 1)
            m_answers->picker = d.rest.substr(d.rest.find(d.args[1])); // blanks and all
        else if (kind == "file" && d.args.size() > 1)
            m_answers->Push(
                OS_Answer::File(WithLineFeeds(d.args[1]), d.args.size() > 2 ? std::atoi(d.args[2].c_str()) : 0));
        else
            m_answers->Push(OS_Answer::Cancel()); // "cancel", "nofile"
    }

    UI_View* FindView(UI_OrvWindow& window, const std::string& name)
    {
        return UI_View::FindView(window.GetRoot(), name, &UI_View::classInfo);
    }

    // The 3D view the step's first word names; null when there is none.
    UI_3DView* Find3DView(UI_OrvWindow& window, const E2E_Directive& step)
    {
        UI_View* v = step.args.empty() ? nullptr : FindView(window, step.args[0]);
        return v && IsKindOf<UI_3DView>(v) ? static_cast<UI_3DView*>(v) : nullptr;
    }

    // The point at fractions (fx, fy) of a view's frame, in window points.
    static std::pair<float, float> AtFraction(const UI_View& v, float fx, float fy)
    {
        return {v.frame.x0 + fx * (v.frame.x1 - v.frame.x0), v.frame.y0 + fy * (v.frame.y1 - v.frame.y0)};
    }

    // Input goes to SDL's queue, or into the list a latency step gathers.
    void Post(SDL_Event& e)
    {
        if (m_gathered)
            m_gathered->push_back(e);
        else
            SDL_PushEvent(&e);
    }

    // Whether any event of the types of the input is still waiting: in SDL's
    // queue (not pumped yet) or in the window's (not dispatched yet).
    static bool InputWaiting(const UI_OrvWindow& window, const std::vector<SDL_Event>& input)
    {
        for (const SDL_Event& e : input) {
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, e.type, e.type) > 0)
                return true;
            for (const OS_Message& m : window.queue)
                if (m.event.type == e.type)
                    return true;
        }
        return false;
    }

    // A round of the latency step: after its pause another thread posts the
    // round's input and notes the time.
    void StartLatencyRound()
    {
        LatencyProbe& p = m_latency;
        p.seed = p.seed * 1664525u + 1013904223u;
        const auto pause = std::chrono::microseconds((p.seed >> 8) % 60000u);
        p.posted = false;
        const std::vector<SDL_Event>& input = p.RoundInput();
        p.poster = std::thread([&p, &input, pause] {
            std::this_thread::sleep_for(pause);
            p.postedAt = Now();
            for (SDL_Event e : input)
                SDL_PushEvent(&e);
            p.posted = true;
        });
    }

    // The input of "latency <rounds> drag <view> fx0 fy0 fx1 fy1 [right]":
    // the press at the first point before the rounds, a move with the
    // button held to the second point and one back in turn, the release
    // after the last round. False when the view is missing.
    bool LatencyDrag(UI_OrvWindow& window, const E2E_Directive& inner)
    {
        LatencyProbe& p = m_latency;
        UI_View* v = inner.args.empty() ? nullptr : FindView(window, inner.args[0]);
        if (!v || inner.args.size() < 5)
            return false;
        float f[4];
        for (int k = 0; k < 4; ++k)
            f[k] = float(std::atof(inner.args[size_t(1 + k)].c_str()));
        const bool right = inner.args.size() > 5 && inner.args[5] == "right";
        const Uint8 button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        const auto [x0, y0] = AtFraction(*v, f[0], f[1]);
        const auto [x1, y1] = AtFraction(*v, f[2], f[3]);
        std::vector<SDL_Event> press, there, back;
        m_gathered = &press;
        PushMouse(window, SDL_MOUSEMOTION, 0, x0, y0);
        PushMouse(window, SDL_MOUSEBUTTONDOWN, button, x0, y0);
        m_gathered = &there;
        PushMouse(window, SDL_MOUSEMOTION, 0, x1, y1, SDL_BUTTON(button));
        m_gathered = &back;
        PushMouse(window, SDL_MOUSEMOTION, 0, x0, y0, SDL_BUTTON(button));
        m_gathered = &p.after;
        PushMouse(window, SDL_MOUSEBUTTONUP, button, x0, y0);
        m_gathered = nullptr;
        for (SDL_Event e : press)
            SDL_PushEvent(&e);
        p.inputs = {there, back};
        return true;
    }

    // latency <rounds> <click, point, key, move, type or drag step>: see
    // script.h.
    StepResult Latency(QD_App& app, UI_OrvWindow& window, const E2E_Directive& step)
    {
        LatencyProbe& p = m_latency;
        if (p.inputs.empty()) {
            p.rounds = step.args.empty() ? 0 : std::atoi(step.args[0].c_str());
            E2E_Directive inner;
            inner.line = step.line;
            if (step.args.size() > 1) {
                inner.word = step.args[1];
                inner.args.assign(step.args.begin() + 2, step.args.end());
                const size_t at = step.rest.find(inner.word, step.rest.find(step.args[0]) + step.args[0].size());
                inner.rest = step.rest.substr(at + inner.word.size());
                inner.rest.erase(0, inner.rest.find_first_not_of(' '));
            }
            const std::set<std::string> inputs = {"click", "point", "key", "move", "type", "drag"};
            if (p.rounds < 1 || !inputs.count(inner.word))
                return Fail(step.line, "latency needs rounds and an input step", step.rest), StepResult::Failed;
            p.waits.clear();
            p.shown.clear();
            p.handled = false;
            p.after.clear();
            if (inner.word == "drag") {
                if (!LatencyDrag(window, inner))
                    return Fail(step.line, "latency drag needs a view and two points", step.rest),
                           StepResult::Failed;
            } else {
                std::vector<SDL_Event> gathered;
                const long long waitUntil = m_waitUntilTick;
                m_gathered = &gathered;
                const StepResult r = Run(app, window, inner);
                m_gathered = nullptr;
                m_waitUntilTick = waitUntil;
                if (r != StepResult::Done || gathered.empty())
                    return Fail(step.line, "latency: the input step gave no input", step.rest), StepResult::Failed;
                p.inputs = {gathered};
            }
            StartLatencyRound();
            return StepResult::Again;
        }
        if (!p.handled) {
            if (!p.posted || InputWaiting(window, p.RoundInput()))
                return StepResult::Again;
            p.waits.push_back(Now() - p.postedAt);
            p.poster.join();
            p.handled = true;
            p.handledFrames = window.framesDrawn;
            p.handledTicks = m_ticks;
            return StepResult::Again;
        }
        // The round is shown by the first frame drawn after its handling; one
        // that draws none in the ticks after it changes nothing shown.
        if (window.framesDrawn > p.handledFrames)
            p.shown.push_back(Now() - p.postedAt);
        else if (m_ticks <= p.handledTicks + kUnshownTicks)
            return StepResult::Again;
        p.handled = false;
        if (int(p.waits.size()) < p.rounds) {
            StartLatencyRound();
            return StepResult::Again;
        }
        for (SDL_Event e : p.after)
            SDL_PushEvent(&e);
        const Spread handled = SpreadOf(p.waits), shown = SpreadOf(p.shown);
        std::printf("e2e: latency %d handled %zu median %.1f ms mean %.1f ms p90 %.1f ms max %.1f ms shown %zu "
                    "median %.1f ms mean %.1f ms p90 %.1f ms max %.1f ms\n",
                    p.rounds, p.waits.size(), handled.median, handled.mean, handled.p90, handled.max,
                    p.shown.size(), shown.median, shown.mean, shown.p90, shown.max);
        p.inputs.clear();
        m_waitUntilTick = m_ticks + 2;
        return StepResult::Done;
    }

    // Median, mean, 90th percentile and maximum of waits, in milliseconds
    // (zeros for none).
    struct Spread {
        double median = 0, mean = 0, p90 = 0, max = 0;
    };
    static Spread SpreadOf(std::vector<double> w)
    {
        Spread s;
        if (w.empty())
            return s;
        std::sort(w.begin(), w.end());
        double sum = 0;
        for (double x : w)
            sum += x;
        const auto at = [&w](double q) { return 1000 * w[std::min(w.size() - 1, size_t(q * double(w.size())))]; };
        s.median = at(0.5);
        s.mean = 1000 * sum / double(w.size());
        s.p90 = at(0.9);
        s.max = 1000 * w.back();
        return s;
    }

    static double Now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // A point in points (y up) as an SDL pixel position (y down).
    // A motion event carries the held buttons' mask in heldMask.
    void PushMouse(UI_OrvWindow& window, Uint32 type, Uint8 button, float x, float y, Uint32 heldMask = 0)
    {
        int w = 0, h = 0;
        SDL_GetWindowSize(window.window, &w, &h);
        const float s = window.GetScale();
        SDL_Event e{};
        e.type = type;
        const int px = int(x * s), py = int(float(h) - y * s);
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(window.window);
            e.motion.x = px;
            e.motion.y = py;
            e.motion.state = heldMask ? heldMask : (button ? SDL_BUTTON(button) : 0);
        } else {
            e.button.windowID = SDL_GetWindowID(window.window);
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = px;
            e.button.y = py;
        }
        Post(e);
    }

    // A press and release of the button at (x, y) (points). With twice a
    // second pair follows as a user's second click does: it happens 0.1 s
    // after the first and is posted then by another thread, whatever the
    // program is doing, stamped with that moment however late the thread
    // wakes (a latency step gathers both pairs at once). The steps after
    // wait until it is handled.
    void PushClicks(UI_OrvWindow& window, Uint8 button, float x, float y, bool twice)
    {
        PushMouse(window, SDL_MOUSEBUTTONDOWN, button, x, y);
        PushMouse(window, SDL_MOUSEBUTTONUP, button, x, y);
        const Uint32 first = SDL_GetTicks();
        if (!twice)
            return;
        if (m_gathered) {
            PushMouse(window, SDL_MOUSEBUTTONDOWN, button, x, y);
            PushMouse(window, SDL_MOUSEBUTTONUP, button, x, y);
            return;
        }
        LaterInput& later = m_later;
        std::vector<SDL_Event> second;
        m_gathered = &second;
        PushMouse(window, SDL_MOUSEBUTTONDOWN, button, x, y);
        PushMouse(window, SDL_MOUSEBUTTONUP, button, x, y);
        m_gathered = nullptr;
        for (SDL_Event& e : second)
            e.common.timestamp = first + kDoubleClickGapMs;
        later.input = second;
        later.posted = false;
        later.poster = std::thread([&later] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kDoubleClickGapMs));
            // Added as they are: SDL_PushEvent would stamp them anew.
            for (SDL_Event e : later.input)
                SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0);
            later.posted = true;
        });
    }

    // Whether a step's word reads as a number (drag tells its two forms apart by it).
    static bool IsNumberWord(const std::string& word)
    {
        char* end = nullptr;
        std::strtod(word.c_str(), &end);
        return !word.empty() && end && *end == 0;
    }

    // A point given from a view's top-left corner: dx to the right, dy down.
    bool ViewPoint(UI_OrvWindow& window, const E2E_Directive& step, size_t at, float* x, float* y)
    {
        UI_View* v = at + 2 < step.args.size() ? FindView(window, step.args[at]) : nullptr;
        if (!v)
            return Fail(step.line, "no such view", step.rest);
        *x = v->frame.x0 + float(std::atof(step.args[at + 1].c_str()));
        *y = v->frame.y1 - float(std::atof(step.args[at + 2].c_str()));
        return true;
    }

    // The modifier words among the step's words, held until the next step.
    void HoldModifiers(const E2E_Directive& step)
    {
        Uint16 mod = KMOD_NONE;
        for (const std::string& a : step.args)
            mod |= ModifierForName(a);
        SDL_SetModState(SDL_Keymod(mod));
        m_releaseModifiers = true;
    }

    void PushKey(UI_OrvWindow& window, Uint32 type, SDL_Keycode key, Uint16 mod)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window.window);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = mod;
        Post(e);
    }

    // "key=value; key=value" as a dictionary.
    static LRV_Dict CameraPairs(const std::string& text)
    {
        LRV_Dict out;
        std::stringstream in(text);
        std::string pair;
        while (std::getline(in, pair, ';')) {
            const size_t eq = pair.find('=');
            if (eq == std::string::npos)
                continue;
            const auto trim = [](std::string t) {
                t.erase(0, t.find_first_not_of(' '));
                t.erase(t.find_last_not_of(' ') + 1);
                return t;
            };
            out[trim(pair.substr(0, eq))] = trim(pair.substr(eq + 1));
        }
        return out;
    }

    // The text a widget draws and its look: labels and hints, text buttons
    // (and image buttons without an image), text switches and options; false
    // for any other view.
    static bool WidgetText(UI_View& v, std::u16string* text, UI_TextStyle* style)
    {
        const std::string* utf8 = nullptr;
        const UI_Label* label = nullptr;
        if (IsKindOf<UI_Label>(&v) || IsKindOf<UI_Hint>(&v)) {
            label = &static_cast<UI_Label&>(v);
            *style = label->textStyle;
        } else if (IsKindOf<UI_Option>(&v)) {
            auto& o = static_cast<UI_Option&>(v);
            utf8 = &o.text, *style = o.textStyle;
        } else if (IsKindOf<UI_Button>(&v)) {
            UI_RenderDelegate<UI_Button>* r = static_cast<UI_Button&>(v).renderDelegate.get();
            if (auto* d = dynamic_cast<UI_ButtonRenderDelegate_Text*>(r))
                utf8 = &d->text, *style = d->textStyle;
            else if (auto* i = dynamic_cast<UI_ButtonRenderDelegate_Image*>(r); i && !i->HasImage())
                utf8 = &i->text, *style = i->textStyle;
        } else if (IsKindOf<UI_Switch>(&v)) {
            auto& sw = static_cast<UI_Switch&>(v);
            if (auto* d = dynamic_cast<UI_SwitchRenderDelegate_Text*>(sw.renderDelegate.get())) {
                utf8 = sw.value != 0 ? &d->text : &d->text2, *style = d->textStyle;
                if (d->style == UI_SwitchRenderDelegate_Text::kDisclosureStyle)
                    style->halign = 1;
            }
        }
        if (!utf8 && !label)
            return false;
        // What a label draws: a fixed one cuts a long text with an ellipsis.
        *text = label ? label->DrawnText() : UI_ShownText(Utf8ToWide(*utf8), true);
        if (style->font == UI_FONT_SYMBOL || style->font == UI_FONT_ICON)
            text->resize(std::min<size_t>(text->size(), 1));
        return true;
    }

    // The lines a text field draws in place of its text (its placeholder, or
    // a notice wrapped onto lines), as one text: the lines joined by "\n"
    // (the two characters), the width of the widest and the room the frame
    // leaves them. A field that shows its own text: that text, whole.
    static void FieldText(const UI_TextField& field, std::string* text, float* width, float* room)
    {
        const UI_FieldLines shown = field.ShownLines();
        if (shown.lines.empty()) {
            UI_TextStyle style;
            style.size = field.buffer.textSize;
            style.font = field.buffer.font;
            style.halign = 1;
            style.border = field.border;
            *text = field.GetText();
            *width = UI_TextWidth(style, field.buffer.text);
            *room = UI_TextRoom(style, field.frame);
            return;
        }
        text->clear();
        *width = 0;
        for (size_t i = 0; i < shown.lines.size(); ++i) {
            *text += (i == 0 ? "" : "\\n") + WideToUtf8(shown.lines[i]);
            *width = std::max(*width, UI_WrappedLineWidth(shown.style, shown.lines[i]));
        }
        *room = UI_TextRoom(shown.style, field.frame);
    }

    // What the views above a view leave of its frame, and the window; false
    // when it is not drawn (hidden, or scrolled out of sight).
    static bool VisiblePart(UI_OrvWindow& window, UI_View* v, LRV_Rect* visible)
    {
        *visible = UI_IntersectRect(v->frame, window.rootRect);
        bool hidden = false;
        for (UI_View* p = v; p; p = p->parent) {
            hidden = hidden || p->hidden;
            if (p != v)
                *visible = UI_IntersectRect(*visible, p->frame);
        }
        return !hidden && !UI_RectIsEmpty(v->frame) && visible->y0 < visible->y1;
    }

    // A command bar's notice that does not show whole: wider than the bar, its
    // lines reaching past the bar or the views above it, or cut to the lines
    // the bar takes. Null for a field that shows no notice.
    static const char* NoticeFault(UI_TextField& field, const LRV_Rect& visible, std::string* text, float* width,
                                   float* room)
    {
        const UI_FieldLines shown = field.ShownLines();
        if (field.Notice().empty() || shown.lines.empty())
            return nullptr;
        FieldText(field, text, width, room);
        const int n = int(shown.lines.size());
        const LRV_Rect top = field.LineRect(0, n), bottom = field.LineRect(n - 1, n);
        const float tolerance = 0.01f;
        if (shown.cut)
            return "cut";
        if (*width > *room + tolerance || field.frame.x0 + field.border < visible.x0 - tolerance ||
            field.frame.x0 + field.border + *width > visible.x1 + tolerance)
            return "wide";
        if (top.y1 > visible.y1 + tolerance || bottom.y0 < visible.y0 - tolerance)
            return "tall";
        return "";
    }

    // Prints every shown widget text that does not show whole (see script.h).
    void PrintClippedTexts(UI_OrvWindow& window)
    {
        UI_View* root = window.GetRoot();
        int checked = 0, clipped = 0;
        for (UI_View* v : UI_ViewRange(root)) {
            LRV_Rect visible;
            if (v && IsKindOf<UI_TextField>(v) && VisiblePart(window, v, &visible)) {
                std::string text;
                float width = 0, room = 0;
                const char* fault = NoticeFault(static_cast<UI_TextField&>(*v), visible, &text, &width, &room);
                if (!fault)
                    continue;
                ++checked;
                if (*fault) {
                    ++clipped;
                    std::printf("e2e: clipped %s %s \"%s\" %g of %g (%s)\n", v->GetClassInfo()->name,
                                v->name.empty() ? "-" : v->name.c_str(), text.c_str(), width, room, fault);
                }
                continue;
            }
            std::u16string text;
            UI_TextStyle style;
            if (!v || !WidgetText(*v, &text, &style) || text.empty())
                continue;
            if (!VisiblePart(window, v, &visible))
                continue; // not drawn, or scrolled out of sight
            ++checked;
            const float width = UI_TextWidth(style, text), room = UI_TextRoom(style, v->frame);
            const LRV_Rect& f = v->frame;
            float left = f.x0 + style.border + (style.halign == 1 ? style.offset.x() : 0);
            if (style.halign == 2)
                left = (f.x0 + f.x1) / 2 - width / 2;
            else if (style.halign == 3)
                left = f.x1 - style.border + style.offset.x() - width;
            if (width <= room + 0.01f && left >= visible.x0 - 0.01f && left + width <= visible.x1 + 0.01f)
                continue;
            ++clipped;
            std::printf("e2e: clipped %s %s \"%s\" %g of %g\n", v->GetClassInfo()->name,
                        v->name.empty() ? "-" : v->name.c_str(), WideToUtf8(text).c_str(), width,
                        std::min(room, visible.x1 - visible.x0));
        }
        std::printf("e2e: clipped %d of %d\n", clipped, checked);
    }

    // Every two controls (views drawn with nothing below them, but for the
    // spacers between them) whose parts on the screen share pixels.
    static void PrintOverlaps(UI_OrvWindow& window)
    {
        std::vector<std::pair<UI_View*, LRV_Rect>> shown;
        for (UI_View* v : UI_ViewRange(window.GetRoot())) {
            LRV_Rect visible;
            if (v && v->children.empty() && !IsKindOf<UI_Space>(v) && VisiblePart(window, v, &visible) &&
                visible.x0 < visible.x1)
                shown.emplace_back(v, visible);
        }
        int overlaps = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const LRV_Rect both = UI_IntersectRect(shown[i].second, shown[j].second);
                if (both.x0 >= both.x1 || both.y0 >= both.y1)
                    continue;
                ++overlaps;
                for (UI_View* v : {shown[i].first, shown[j].first})
                    std::printf("%s %s %s", v == shown[i].first ? "e2e: overlap" : " and", v->GetClassInfo()->name,
                                v->name.empty() ? "-" : v->name.c_str());
                std::printf(" at %g %g %g %g\n", both.x0, both.y0, both.x1, both.y1);
            }
        std::printf("e2e: overlaps %d of %zu\n", overlaps, shown.size());
    }

    // A world point as a window point (points, y up) through the view's camera.
    static bool ProjectToView(const UI_3DView& view, const LRV_Vec3f& world, float& x, float& y)
    {
        const R_View& c = view.camera;
        const LRV_Vec3f d = world - c.position;
        float vx = d.Dot(c.axisX), vy = d.Dot(c.axisY);
        if (!c.orthographic) {
            const float depth = -d.Dot(c.axisZ);
            if (!(depth > 0))
                return false;
            vx /= depth;
            vy /= depth;
        }
        if (!(c.halfExtent[0] > 0 && c.halfExtent[1] > 0))
            return false;
        const float u = (vx - c.centre[0] + c.halfExtent[0]) / (2 * c.halfExtent[0]);
        const float v = (vy - c.centre[1] + c.halfExtent[1]) / (2 * c.halfExtent[1]);
        std::tie(x, y) = AtFraction(view, u, v);
        return true;
    }

    // A left press at one world point, a drag in steps to the other and the
    // release, with modifiers held and optionally a key pressed halfway.
    StepResult Stroke(UI_OrvWindow& window, const E2E_Directive& step)
    {
        UI_3DView* v3 = Find3DView(window, step);
        if (!v3 || step.args.size() < 7)
            return Fail(step.line, "stroke needs a 3D view and two points", step.rest), StepResult::Failed;
        LRV_Vec3f a, b;
        for (int i = 0; i < 3; ++i) {
            a[i] = float(std::atof(step.args[size_t(1 + i)].c_str()));
            b[i] = float(std::atof(step.args[size_t(4 + i)].c_str()));
        }
        Uint16 mod = KMOD_NONE;
        SDL_Keycode midKey = SDLK_UNKNOWN, heldKey = SDLK_UNKNOWN;
        for (size_t i = 7; i < step.args.size(); ++i) {
            if (step.args[i] == "key" && i + 1 < step.args.size())
                midKey = KeycodeForName(step.args[++i]);
            else if (step.args[i] == "hold" && i + 1 < step.args.size())
                heldKey = KeycodeForName(step.args[++i]);
            else
                mod |= ModifierForName(step.args[i]);
        }
        float x0, y0, x1, y1;
        if (!ProjectToView(*v3, a, x0, y0) || !ProjectToView(*v3, b, x1, y1))
            return Fail(step.line, "a point lies behind the camera", step.rest), StepResult::Failed;
        SDL_SetModState(SDL_Keymod(mod));
        m_releaseModifiers = true;
        // The window takes a press within 0.3 s and 20 points of the one
        // before for a double click; the steps before have been handled, and
        // how soon this press follows theirs depends on how long frames take.
        window.mouse.lastPressedButton = -1;
        PushMouse(window, SDL_MOUSEMOTION, 0, x0, y0);
        if (heldKey != SDLK_UNKNOWN)
            PushKey(window, SDL_KEYDOWN, heldKey, mod);
        PushMouse(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x0, y0);
        const bool moves = x0 != x1 || y0 != y1;
        const int steps = moves ? 16 : 0;
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            PushMouse(window, SDL_MOUSEMOTION, 0, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, SDL_BUTTON_LMASK);
            if (i == steps / 2 && midKey != SDLK_UNKNOWN) {
                PushKey(window, SDL_KEYDOWN, midKey, mod);
                PushKey(window, SDL_KEYUP, midKey, mod);
            }
        }
        if (!moves && midKey != SDLK_UNKNOWN) {
            PushKey(window, SDL_KEYDOWN, midKey, mod);
            PushKey(window, SDL_KEYUP, midKey, mod);
        }
        PushMouse(window, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x1, y1);
        if (heldKey != SDLK_UNKNOWN)
            PushKey(window, SDL_KEYUP, heldKey, mod);
        m_waitUntilTick = m_ticks + 3;
        std::printf("e2e: stroke %s\n", step.rest.c_str());
        return StepResult::Done;
    }

    // The next frame into a PNG, once the drawable has the window's size (a
    // new size takes effect at a swap, which starts an empty back buffer).
    StepResult Capture(UI_OrvWindow& window, const E2E_Directive& step)
    {
        if (step.args.empty())
            return Fail(step.line, "capture needs a file name"), StepResult::Failed;
        int w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(window.window, &w, &h);
        SDL_GL_GetDrawableSize(window.window, &dw, &dh);
        if ((dw != w || dh != h) && m_captureWaits++ < 200)
            return StepResult::Again;
        m_captureWaits = 0;
        window.context->MakeCurrent();
        window.context->Present();
        window.needsRedraw = true;
        window.DrawFrame();
        LRV_Image image;
        ReadPixelsToImage(LRV_Rect{0, 0, float(dw), float(dh)}, image, GL_RGBA);
        image.FlipVertical();
        if (!image.pixels || !WritePNG(step.args[0].c_str(), image))
            return Fail(step.line, "capture not written", step.args[0]), StepResult::Failed;
        std::printf("e2e: capture %s %dx%d\n", step.args[0].c_str(), image.width, image.height);
        return StepResult::Done;
    }

    // The name of the running render action, "none" when none runs.
    static std::string RunningAction(const QD_Env& env)
    {
        return env.m_task ? RenderAutomatonName(env.m_task.get()) : std::string("none");
    }

    // One copy of the open group's first child (of the open node while a
    // model is open) inserted into the group, as the object brush does.
    static bool AddCopy(QD_Env& env)
    {
        const QD_SceneDocument& doc = env.m_document;
        auto cmd = std::make_shared<QD_CMD_AddNodes>();
        cmd->m_path = doc.m_path;
        std::shared_ptr<QD_XformNode> source;
        if (doc.IsShapeOpen()) {
            source = cmd->m_path.back();
            cmd->m_path.pop_back();
        } else if (const QD_GroupNode* group = doc.m_selection.GetOpenGroup(); group && !group->children.empty()) {
            source = group->children.front();
        }
        if (!source)
            return false;
        auto copy = NewXformNode();
        copy->CopyShallow(source);
        QD_NodePath groupPath;
        groupPath.path = cmd->m_path;
        copy->PreTransform(QD_PackedTransform::FromTransform(groupPath.GetWorldTransform()));
        cmd->m_nodes = {copy};
        return ExecuteBuiltCommand(env, cmd);
    }

    // The children of the open group at the indices become the selection
    // (the others are deselected), as a click in the outliner leaves it.
    static bool SelectChildren(QD_Env& env, const std::vector<std::string>& indices)
    {
        QD_SceneDocument& doc = env.m_document;
        QD_GroupNode* group = doc.m_selection.GetOpenGroup();
        if (!group)
            return false;
        std::vector<std::shared_ptr<QD_XformNode>> chosen;
        for (const std::string& i : indices) {
            const int n = std::atoi(i.c_str());
            if (n < 0 || n >= group->GetChildCount())
                return false;
            chosen.push_back(group->children[size_t(n)]);
        }
        for (const auto& c : group->children)
            c->selected = false;
        for (const auto& c : chosen)
            c->selected = true;
        doc.NotifyChanged(QD_DocChange::Path);
        return true;
    }

    // The open path: the root, then the child at each index in turn.
    static bool OpenPath(QD_Env& env, const std::vector<std::string>& indices)
    {
        QD_SceneDocument& doc = env.m_document;
        if (doc.m_path.empty())
            return false;
        QD_SceneDocument::NodeList path{doc.m_path.front()};
        for (const std::string& i : indices) {
            const int n = std::atoi(i.c_str());
            const QD_ContentNode* c = path.back()->child.get();
            if (!IsGroupNode(c) || n < 0 || n >= c->GetChildCount())
                return false;
            path.push_back(static_cast<const QD_GroupNode&>(*c).children[size_t(n)]);
        }
        doc.SetPath(path);
        return true;
    }

    // The command bar (the text field "cmd"), or null.
    UI_TextField* CommandBar(UI_OrvWindow& window)
    {
        UI_View* v = FindView(window, "cmd");
        return v && IsKindOf<UI_TextField>(v) ? static_cast<UI_TextField*>(v) : nullptr;
    }

    StepResult Run(QD_App& app, UI_OrvWindow& window, const E2E_Directive& step)
    {
        const std::string& w = step.word;
        if (w == "run") {
            const bool ok = app.m_env.RunCommandText(step.rest, "");
            std::printf("e2e: run %s: %s\n", ok ? "ok" : "failed", step.rest.c_str());
        } else if (w == "wait") {
            const int n = step.args.empty() ? 1 : std::atoi(step.args[0].c_str());
            m_waitUntilTick = m_ticks + (n > 0 ? n : 1);
        } else if (w == "getenv") {
            if (step.args.empty())
                return Fail(step.line, "getenv needs a name"), StepResult::Failed;
            const char* value = std::getenv(step.args[0].c_str());
            std::printf("e2e: getenv %s %s\n", step.args[0].c_str(), value ? value : "(unset)");
        } else if (w == "openmp") {
            const std::string runtime = LoadedOpenMPRuntime();
            // Looked up, not linked: a driver built on another runtime says so.
            using GetBlocktime = int (*)();
            auto blocktime = reinterpret_cast<GetBlocktime>(dlsym(RTLD_DEFAULT, "kmp_get_blocktime"));
            std::printf("e2e: openmp %s blocktime %s\n", runtime.empty() ? "(none)" : runtime.c_str(),
                        blocktime ? std::to_string(blocktime()).c_str() : "(none)");
        } else if (w == "slow") {
            const double seconds = step.args.empty() ? -1 : std::atof(step.args[0].c_str());
            if (!(seconds >= 0 && seconds <= 5))
                return Fail(step.line, "slow needs seconds from 0 to 5", step.rest), StepResult::Failed;
            m_slowPass = seconds;
            std::printf("e2e: slow %g\n", seconds);
        } else if (w == "dump") {
            std::printf("e2e: dump\n%se2e: dump end\n", app.m_env.DumpState().c_str());
        } else if (w == "frame") {
            UI_View* v = step.args.empty() ? nullptr : FindView(window, step.args[0]);
            if (!v)
                return Fail(step.line, "no such view", step.rest), StepResult::Failed;
            std::printf("e2e: frame %s %g %g %g %g%s\n", step.args[0].c_str(), v->frame.x0, v->frame.y0, v->frame.x1,
                        v->frame.y1, v->hidden ? " hidden" : "");
        } else if (w == "camera") {
            UI_3DView* v3 = Find3DView(window, step);
            if (!v3)
                return Fail(step.line, "no such 3D view", step.rest), StepResult::Failed;
            const R_View& c = v3->camera;
            std::printf("e2e: camera %s", step.args[0].c_str());
            for (const LRV_Vec3f* p : {&c.position, &c.axisX, &c.axisY, &c.axisZ, &c.centre, &c.halfExtent})
                std::printf(" %.9g %.9g %.9g", (*p)[0], (*p)[1], (*p)[2]);
            std::printf(" %d\n", c.orthographic ? 1 : 0);
        } else if (w == "orbit") {
            UI_3DView* v3 = Find3DView(window, step);
            if (!v3 || step.args.size() < 4)
                return Fail(step.line, "orbit needs a 3D view, pitch, yaw and radius", step.rest), StepResult::Failed;
            R_OrbitCamera state = v3->camera;
            state.focus = LRV_Vec3f(0, 0, 0);
            for (size_t k = 4; k < 7 && k < step.args.size(); ++k)
                state.focus[int(k - 4)] = float(std::atof(step.args[k].c_str()));
            state.radius = float(std::atof(step.args[3].c_str()));
            state.SetAngles(LRV_Vec3f(float(std::atof(step.args[1].c_str())), float(std::atof(step.args[2].c_str())), 0));
            v3->SetCameraState(state, false);
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "scale") {
            std::printf("e2e: scale %g\n", window.GetScale());
        } else if (w == "pixel-format") {
            window.context->MakeCurrent();
            GLint samples = 0;
            glGetIntegerv(GL_SAMPLES, &samples);
            std::printf("e2e: pixel-format samples %d\n", int(samples));
        } else if (w == "frames") {
            const UI_3DView* scene = app.m_env.SceneView();
            std::printf("e2e: frames %lld scene %lld\n", window.framesDrawn, scene ? scene->scenesDrawn : -1LL);
        } else if (w == "pixel") {
            UI_View* v = step.args.size() < 3 ? nullptr : FindView(window, step.args[0]);
            if (!v)
                return Fail(step.line, "pixel needs a view and a point", step.rest), StepResult::Failed;
            const auto [x, y] =
                AtFraction(*v, float(std::atof(step.args[1].c_str())), float(std::atof(step.args[2].c_str())));
            // As for a capture: the frame drawn again, then read.
            const float s = window.GetScale();
            window.context->MakeCurrent();
            window.needsRedraw = true;
            window.DrawFrame();
            const float px = std::floor(x * s), py = std::floor(y * s);
            LRV_Image image;
            ReadPixelsToImage(LRV_Rect{px, py, px + 1, py + 1}, image, GL_RGBA);
            if (!image.pixels)
                return Fail(step.line, "pixel not read", step.rest), StepResult::Failed;
            const uint8_t* c = image.Row(0);
            std::printf("e2e: pixel %s %d %d %d\n", step.args[0].c_str(), c[0], c[1], c[2]);
        } else if (w == "shown") {
            // Drawn: the view and every view above it not hidden, and a frame
            // with room.
            UI_View* v = step.args.empty() ? nullptr : FindView(window, step.args[0]);
            if (!v)
                return Fail(step.line, "no such view", step.rest), StepResult::Failed;
            bool shown = v->frame.x1 > v->frame.x0 && v->frame.y1 > v->frame.y0;
            for (UI_View* p = v; p && shown; p = p->parent)
                shown = !p->hidden;
            std::printf("e2e: shown %s %s\n", step.args[0].c_str(), shown ? "yes" : "no");
        } else if (w == "clipped") {
            PrintClippedTexts(window);
        } else if (w == "overlaps") {
            PrintOverlaps(window);
        } else if (w == "text") {
            UI_View* v = step.args.empty() ? nullptr : FindView(window, step.args[0]);
            std::u16string text;
            UI_TextStyle style;
            std::string lines;
            float width = 0, room = 0;
            if (v && IsKindOf<UI_TextField>(v)) {
                FieldText(static_cast<UI_TextField&>(*v), &lines, &width, &room);
                std::printf("e2e: text %s %g %g %s\n", step.args[0].c_str(), width, room, lines.c_str());
                return StepResult::Done;
            }
            if (!v || !WidgetText(*v, &text, &style))
                return Fail(step.line, "no such text widget", step.rest), StepResult::Failed;
            std::printf("e2e: text %s %g %g %s\n", step.args[0].c_str(), UI_TextWidth(style, text),
                        UI_TextRoom(style, v->frame), WideToUtf8(text).c_str());
        } else if (w == "attribute") {
            UI_View* v = step.args.size() < 2 ? nullptr : FindView(window, step.args[0]);
            if (!v)
                return Fail(step.line, "no such view", step.rest), StepResult::Failed;
            std::printf("e2e: attribute %s %s %s\n", step.args[0].c_str(), step.args[1].c_str(),
                        GetDictValue(v->attributes, step.args[1]).c_str());
        } else if (w == "click") {
            UI_View* v = step.args.empty() ? nullptr : FindView(window, step.args[0]);
            if (!v)
                return Fail(step.line, "no such view", step.rest), StepResult::Failed;
            float fx = 0.5f, fy = 0.5f;
            Uint8 button = SDL_BUTTON_LEFT;
            size_t i = 1;
            if (step.args.size() >= 3 && step.args[1] != "left" && step.args[1] != "right") {
                fx = float(std::atof(step.args[1].c_str()));
                fy = float(std::atof(step.args[2].c_str()));
                i = 3;
            }
            if (i < step.args.size() && step.args[i] == "right")
                button = SDL_BUTTON_RIGHT;
            const bool twice = step.args.back() == "double";
            const auto [x, y] = AtFraction(*v, fx, fy);
            PushMouse(window, SDL_MOUSEMOTION, 0, x, y);
            PushClicks(window, button, x, y, twice);
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "point") {
            float x = 0, y = 0;
            if (!ViewPoint(window, step, 0, &x, &y))
                return StepResult::Failed;
            const bool right = std::find(step.args.begin(), step.args.end(), "right") != step.args.end();
            const bool twice = std::find(step.args.begin(), step.args.end(), "double") != step.args.end();
            const Uint8 button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
            HoldModifiers(step);
            PushMouse(window, SDL_MOUSEMOTION, 0, x, y);
            PushClicks(window, button, x, y, twice);
            m_waitUntilTick = m_ticks + 2;
            return StepResult::Done;
        } else if (w == "drag" && step.args.size() >= 6 && !IsNumberWord(step.args[3])) {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!ViewPoint(window, step, 0, &x0, &y0) || !ViewPoint(window, step, 3, &x1, &y1))
                return StepResult::Failed;
            HoldModifiers(step);
            PushMouse(window, SDL_MOUSEMOTION, 0, x0, y0);
            PushMouse(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x0, y0);
            constexpr int kSteps = 8;
            for (int i = 1; i <= kSteps; ++i) {
                const float t = float(i) / kSteps;
                PushMouse(window, SDL_MOUSEMOTION, SDL_BUTTON_LEFT, x0 + t * (x1 - x0), y0 + t * (y1 - y0));
            }
            PushMouse(window, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x1, y1);
            m_waitUntilTick = m_ticks + 2;
            return StepResult::Done;
        } else if (w == "drag") {
            // drag <view> fx0 fy0 fx1 fy1 [CTRL] [ALT] [SHIFT]: a left press at
            // the first point, four moves to the second, the release there.
            UI_View* v = step.args.empty() ? nullptr : FindView(window, step.args[0]);
            if (!v || step.args.size() < 5)
                return Fail(step.line, "drag needs a view and two points", step.rest), StepResult::Failed;
            float f[4];
            for (int k = 0; k < 4; ++k)
                f[k] = float(std::atof(step.args[size_t(1 + k)].c_str()));
            HoldModifiers(step);
            auto [x0, y0] = AtFraction(*v, f[0], f[1]);
            PushMouse(window, SDL_MOUSEMOTION, 0, x0, y0);
            PushMouse(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x0, y0);
            for (int k = 1; k <= 4; ++k) {
                auto [x, y] =
                    AtFraction(*v, f[0] + (f[2] - f[0]) * float(k) / 4.0f, f[1] + (f[3] - f[1]) * float(k) / 4.0f);
                PushMouse(window, SDL_MOUSEMOTION, 0, x, y, SDL_BUTTON_LMASK);
            }
            auto [x1, y1] = AtFraction(*v, f[2], f[3]);
            PushMouse(window, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x1, y1);
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "move") {
            // move <view> fx fy: the mouse moves to (fx, fy) of the view's
            // frame with no button held; "points": dx, dy as "point" reads
            // them.
            UI_View* v = step.args.empty() ? nullptr : FindView(window, step.args[0]);
            if (!v || step.args.size() < 3)
                return Fail(step.line, "move needs a view and a point", step.rest), StepResult::Failed;
            const float fx = float(std::atof(step.args[1].c_str())), fy = float(std::atof(step.args[2].c_str()));
            auto [x, y] = AtFraction(*v, fx, fy);
            if (step.args.size() > 3 && step.args[3] == "points")
                x = v->frame.x0 + fx, y = v->frame.y1 - fy;
            PushMouse(window, SDL_MOUSEMOTION, 0, x, y);
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "whole-volume-edits") {
            // Edits from here on take the whole-volume paths (the reference
            // the partial paths are held to).
            app.m_env.m_modelEditor.m_wholeVolumeEdits = true;
            std::printf("e2e: whole-volume-edits\n");
        } else if (w == "preview") {
            const QD_ModelEditor& editor = app.m_env.m_modelEditor;
            const bool shown = editor.m_previewActive && !editor.m_previewStale;
            int cells = 0;
            if (shown)
                for (uint8_t c : editor.m_previewVolume.cells)
                    cells += c != 0;
            std::printf("e2e: preview %d %d\n", shown ? 1 : 0, cells);
        } else if (w == "camera-set") {
            UI_3DView* v3 = Find3DView(window, step);
            if (!v3)
                return Fail(step.line, "no such 3D view", step.rest), StepResult::Failed;
            R_OrbitCamera camera = v3->camera;
            camera.Load(CameraPairs(step.rest.substr(step.args[0].size())));
            v3->SetCameraState(camera, false);
            std::printf("e2e: camera-set %s\n", step.args[0].c_str());
        } else if (w == "stroke") {
            return Stroke(window, step);
        } else if (w == "hint") {
            UI_TextField* field = CommandBar(window);
            if (!field)
                return Fail(step.line, "no command bar", step.rest), StepResult::Failed;
            std::printf("e2e: hint %s\n", field->placeholder.c_str());
        } else if (w == "status") {
            UI_TextField* field = CommandBar(window);
            if (!field)
                return Fail(step.line, "no command bar", step.rest), StepResult::Failed;
            std::printf("e2e: status %s\n", field->ShownPlaceholder().c_str());
        } else if (w == "notice") {
            UI_TextField* field = CommandBar(window);
            if (!field)
                return Fail(step.line, "no command bar", step.rest), StepResult::Failed;
            static const char* const kKinds[] = {"refusal", "warning", "result", "neutral"};
            if (field->Notice().empty())
                std::printf("e2e: notice none\n");
            else
                std::printf("e2e: notice %s %s\n", kKinds[int(field->NoticeKind())], field->Notice().c_str());
        } else if (w == "setting") {
            const auto it = step.args.size() == 1 ? app.m_env.values.find(step.args[0]) : app.m_env.values.end();
            std::string text;
            if (it == app.m_env.values.end() || !it->second.type || !it->second.type->ToText(it->second.value, &text))
                return Fail(step.line, "no such setting", step.rest), StepResult::Failed;
            std::printf("e2e: setting %s %s\n", step.args[0].c_str(), text.c_str());
        } else if (w == "key") {
            const SDL_Keycode key = step.args.empty() ? SDLK_UNKNOWN : KeycodeForName(step.args[0]);
            if (key == SDLK_UNKNOWN)
                return Fail(step.line, "unknown key", step.rest), StepResult::Failed;
            Uint16 mod = KMOD_NONE;
            for (size_t i = 1; i < step.args.size(); ++i)
                mod |= ModifierForName(step.args[i]);
            SDL_SetModState(SDL_Keymod(mod));
            PushKey(window, SDL_KEYDOWN, key, mod);
            PushKey(window, SDL_KEYUP, key, mod);
            m_releaseModifiers = true;
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "type") {
            // The text of the line as typed characters, one input event per
            // character (a blank too), to the window's key focus.
            for (char ch : step.rest) {
                SDL_Event e{};
                e.type = SDL_TEXTINPUT;
                e.text.windowID = SDL_GetWindowID(window.window);
                e.text.text[0] = ch;
                Post(e);
            }
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "wheel") {
            // wheel <view> fx fy <clicks>: the mouse moves there, then the
            // wheel turns one notch at a time (negative: towards the user).
            UI_View* v = step.args.size() < 4 ? nullptr : FindView(window, step.args[0]);
            if (!v)
                return Fail(step.line, "wheel needs a view, a point and clicks", step.rest), StepResult::Failed;
            const auto [x, y] = AtFraction(*v, float(std::atof(step.args[1].c_str())),
                                           float(std::atof(step.args[2].c_str())));
            PushMouse(window, SDL_MOUSEMOTION, 0, x, y);
            const int clicks = std::atoi(step.args[3].c_str());
            int w = 0, h = 0;
            SDL_GetWindowSize(window.window, &w, &h);
            const float scale = window.GetScale();
            for (int i = 0; i < std::abs(clicks); ++i) {
                SDL_Event e{};
                e.type = SDL_MOUSEWHEEL;
                e.wheel.windowID = SDL_GetWindowID(window.window);
                e.wheel.y = clicks < 0 ? -1 : 1;
                e.wheel.preciseY = float(e.wheel.y);
                e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
                e.wheel.mouseX = int(x * scale);
                e.wheel.mouseY = int(float(h) - y * scale);
                Post(e);
            }
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "press") {
            // Each character as the user's press of its key: the key goes
            // down, the character is typed, the key comes up.
            for (char ch : step.rest) {
                const SDL_Keycode key = SDL_Keycode(std::tolower(static_cast<unsigned char>(ch)));
                PushKey(window, SDL_KEYDOWN, key, KMOD_NONE);
                SDL_Event e{};
                e.type = SDL_TEXTINPUT;
                e.text.windowID = SDL_GetWindowID(window.window);
                e.text.text[0] = ch;
                Post(e);
                PushKey(window, SDL_KEYUP, key, KMOD_NONE);
            }
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "close") {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(window.window);
            SDL_PushEvent(&e);
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "capture") {
            return Capture(window, step);
        } else if (w == "resize") {
            // As the user's drag of the window's bottom-right corner: its
            // top-left corner stays.
            const int ww = step.args.size() == 2 ? std::atoi(step.args[0].c_str()) : 0;
            const int wh = step.args.size() == 2 ? std::atoi(step.args[1].c_str()) : 0;
            if (ww < 1 || wh < 1)
                return Fail(step.line, "resize needs a width and a height", step.rest), StepResult::Failed;
            SDL_SetWindowSize(window.window, ww, wh);
            std::printf("e2e: resize %d %d\n", ww, wh);
            m_waitUntilTick = m_ticks + 2;
        } else if (w == "window") {
            int x = 0, y = 0, ww = 0, wh = 0;
            SDL_GetWindowPosition(window.window, &x, &y);
            SDL_GetWindowSize(window.window, &ww, &wh);
            SDL_Rect usable{};
            SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window.window), 0), &usable);
            std::printf("e2e: window %d %d %d %d usable %d %d %d %d\n", x, y, ww, wh, usable.x, usable.y, usable.w,
                        usable.h);
        } else if (w == "action") {
            std::printf("e2e: action %s\n", RunningAction(app.m_env).c_str());
        } else if (w == "await") {
            const std::string name = step.args.empty() ? std::string("none") : step.args[0];
            if (RunningAction(app.m_env) != name) {
                m_waitUntilTick = m_ticks + 1;
                return StepResult::Again;
            }
            std::printf("e2e: await %s\n", name.c_str());
        } else if (w == "whole-scene-uploads" || w == "refresh") {
            QD_PathTracer* t = app.m_env.m_pathTracer.get();
            if (!t)
                return Fail(step.line, "no path tracer"), StepResult::Failed;
            if (w == "refresh") {
                std::printf("e2e: refresh %s\n", t->scene->RefreshedBricks().empty() ? "no" : "yes");
                // Whether it wrote only the cells the edits recorded.
                std::printf("e2e: refresh region %s\n", t->scene->RegionRefreshed() ? "yes" : "no");
            } else {
                // Scene uploads from here on build the whole volume (the
                // reference the refresh is held to).
                t->m_wholeSceneUploads = true;
                std::printf("e2e: whole-scene-uploads\n");
            }
        } else if (w == "await-samples") {
            const QD_PathTracer* t = app.m_env.m_pathTracer.get();
            const int n = step.args.empty() ? 1 : std::atoi(step.args[0].c_str());
            if (!t || t->m_accum.samples < n) {
                m_waitUntilTick = m_ticks + 1;
                return StepResult::Again;
            }
            std::printf("e2e: await-samples %d\n", n);
        } else if (w == "samples") {
            const QD_PathTracer* t = app.m_env.m_pathTracer.get();
            if (!t)
                return Fail(step.line, "no path tracer"), StepResult::Failed;
            std::printf("e2e: samples %d %d\n", t->m_accum.samples, t->m_bloom.samples);
        } else if (w == "face-uploads") {
            const QD_SceneRenderer* r = app.m_env.m_sceneRenderer.get();
            if (!r)
                return Fail(step.line, "no scene renderer"), StepResult::Failed;
            const long long uploads = r->m_faceBuffers.Uploads();
            std::printf("e2e: face-uploads %lld\n", uploads - m_faceUploads);
            m_faceUploads = uploads;
        } else if (w == "edit") {
            const int n = step.args.empty() ? 1 : std::atoi(step.args[0].c_str());
            int ok = 0;
            for (int i = 0; i < n; ++i)
                ok += AddCopy(app.m_env) ? 1 : 0;
            std::printf("e2e: edit %d ok %d\n", n, ok);
        } else if (w == "select") {
            if (!SelectChildren(app.m_env, step.args))
                return Fail(step.line, "no such child", step.rest), StepResult::Failed;
            std::printf("e2e: select%s%s\n", step.rest.empty() ? "" : " ", step.rest.c_str());
        } else if (w == "path") {
            if (!OpenPath(app.m_env, step.args))
                return Fail(step.line, "no such child", step.rest), StepResult::Failed;
            std::printf("e2e: path%s%s\n", step.rest.empty() ? "" : " ", step.rest.c_str());
        } else if (w == "undo" || w == "redo") {
            const int n = step.args.empty() ? 1 : std::atoi(step.args[0].c_str());
            LRV_CommandHistory& history = app.m_env.m_history;
            // Steps that moved a command between the stacks; a step that only
            // took the document back to a command's frame or group counts no
            // step done (the next one does it).
            int ok = 0;
            for (int i = 0; i < n; ++i) {
                // As the console's history command: the model editor's links first.
                app.m_env.m_document.FlushEditorLinks();
                const size_t before = (w == "undo" ? history.redo : history.undo).size();
                (w == "undo" ? history.Undo() : history.Redo());
                ok += (w == "undo" ? history.redo : history.undo).size() > before ? 1 : 0;
            }
            std::printf("e2e: %s %d ok %d\n", w.c_str(), n, ok);
        } else if (w == "kill") {
            std::printf("e2e: kill\n");
            std::fflush(stdout);
            kill(getpid(), SIGKILL);
        } else if (w == "kill-when") {
            if (step.args.empty() || m_watcher.joinable())
                return Fail(step.line, "kill-when needs a path (one watch a run)", step.rest), StepResult::Failed;
            const long long bytes = step.args.size() > 1 ? std::atoll(step.args[1].c_str()) : 0;
            std::printf("e2e: kill-when %s\n", step.rest.c_str());
            std::fflush(stdout);
            m_watcher = std::thread([this, path = step.args[0], bytes] { KillWhenFileAppears(path, bytes); });
        } else if (w == "kill-at") {
            // kill-at <step> <name pattern> [<n>]: at the n-th time (default
            // the first) a replacement of a file whose name matches reaches
            // the step.
            if (step.args.size() < 2)
                return Fail(step.line, "kill-at needs a step and a name", step.rest), StepResult::Failed;
            const int times = step.args.size() > 2 ? std::max(1, std::atoi(step.args[2].c_str())) : 1;
            std::printf("e2e: kill-at %s\n", step.rest.c_str());
            std::fflush(stdout);
            SetSaveStepWatch([at = step.args[0], pattern = step.args[1], left = times](
                                 const char* reached, const std::string& target) mutable {
                const std::string name = target.substr(target.find_last_of('/') + 1);
                if (at != reached || fnmatch(pattern.c_str(), name.c_str(), 0) != 0 || --left > 0)
                    return;
                std::printf("e2e: killed at %s of %s\n", reached, name.c_str());
                std::fflush(stdout);
                kill(getpid(), SIGKILL);
            });
        } else if (w == "fsize") {
            const long long bytes = step.args.empty() ? -1 : std::atoll(step.args[0].c_str());
            rlimit limit{};
            if (bytes < 0 || getrlimit(RLIMIT_FSIZE, &limit) != 0)
                return Fail(step.line, "fsize needs a size in bytes", step.rest), StepResult::Failed;
            limit.rlim_cur = rlim_t(bytes);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return Fail(step.line, "the file-size limit cannot be set", step.rest), StepResult::Failed;
            std::printf("e2e: fsize %lld\n", bytes);
        } else if (w == "latency") {
            return Latency(app, window, step);
        } else if (w == "hold-until") {
            return HoldUntil(step);
        } else if (w == "end") {
            return StepResult::End;
        } else {
            return Fail(step.line, "unknown step", w), StepResult::Failed;
        }
        if (m_releaseModifiers && w != "key" && w != "drag" && w != "stroke") {
            SDL_SetModState(KMOD_NONE);
            m_releaseModifiers = false;
        }
        return StepResult::Done;
    }

    // hold-until <run> <text>: again until the output of that run of the case
    // (a file in the program folder, the working folder) holds the line; the
    // file is read again every 20 ms.
    StepResult HoldUntil(const E2E_Directive& step)
    {
        if (step.args.size() < 2)
            return Fail(step.line, "hold-until needs a run and a line", step.rest), StepResult::Failed;
        const std::string line = step.rest.substr(step.rest.find(step.args[1], step.args[0].size()));
        if (Elapsed() < m_nextLook)
            return StepResult::Again;
        m_nextLook = Elapsed() + 0.02;
        std::ifstream output(E2E_OutputFileName(std::atoi(step.args[0].c_str())));
        for (std::string printed; std::getline(output, printed);) {
            if (printed == line) {
                std::printf("e2e: hold-until %s\n", step.rest.c_str());
                return StepResult::Done;
            }
        }
        return StepResult::Again;
    }

    // Polls the folder of the path until an entry whose name matches the
    // path's last part (a shell pattern) is a file of at least that many
    // bytes, then kills the process as "kill" does: a crash in the middle of
    // whatever writes that file.
    void KillWhenFileAppears(const std::string& path, long long bytes)
    {
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
        const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
        while (!m_stopWatching) {
            if (DIR* dir = opendir(folder.c_str())) {
                while (const dirent* e = readdir(dir)) {
                    struct stat st;
                    const std::string found = folder + "/" + e->d_name;
                    if (fnmatch(pattern.c_str(), e->d_name, 0) == 0 && stat(found.c_str(), &st) == 0 &&
                        S_ISREG(st.st_mode) && st.st_size >= bytes) {
                        std::printf("e2e: killed at %s\n", found.c_str());
                        std::fflush(stdout);
                        kill(getpid(), SIGKILL);
                    }
                }
                closedir(dir);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::thread m_watcher; // the watch of "kill-when"
    std::atomic<bool> m_stopWatching{false};

    // The latency step under way (inputs empty when none is).
    struct LatencyProbe {
        // Round k posts inputs[k % n]; after is posted when the step ends.
        std::vector<std::vector<SDL_Event>> inputs;
        std::vector<SDL_Event> after;
        int rounds = 0;
        uint32_t seed = 12345;
        std::vector<double> waits; // seconds from posting to handling
        std::vector<double> shown; // seconds from posting to the next frame drawn
        // The round under way was handled, with the frames drawn and the
        // ticks passed by then.
        bool handled = false;
        long long handledFrames = 0;
        long long handledTicks = 0;
        std::thread poster;
        std::atomic<bool> posted{false};
        std::atomic<double> postedAt{0};
        const std::vector<SDL_Event>& RoundInput() const { return inputs[waits.size() % inputs.size()]; }
        ~LatencyProbe()
        {
            if (poster.joinable())
                poster.join();
        }
    };
    // Ticks after its handling in which a round's input may still be drawn;
    // past them it drew nothing.
    static constexpr long long kUnshownTicks = 4;

    // How long after the first the second click of a double click happens.
    static constexpr Uint32 kDoubleClickGapMs = 100;

    // Input another thread posts a moment after a step (input empty when
    // none is under way).
    struct LaterInput {
        std::vector<SDL_Event> input;
        std::thread poster;
        std::atomic<bool> posted{false};
        ~LaterInput()
        {
            if (poster.joinable())
                poster.join();
        }
    };

    std::shared_ptr<E2E_Answers> m_answers;
    std::vector<std::string> m_args;
    std::vector<E2E_Directive> m_steps;
    size_t m_next = 0;
    double m_lastTick = -1;
    long long m_ticks = 0;
    long long m_waitUntilTick = 0;
    long long m_faceUploads = 0; // the scene renderer's at the last face-uploads
    int m_captureWaits = 0;
    double m_nextLook = 0; // when hold-until reads the other run's output again
    bool m_firstFrame = false;
    bool m_failed = false;
    bool m_releaseModifiers = false;
    std::vector<SDL_Event>* m_gathered = nullptr; // input gathered instead of posted
    LatencyProbe m_latency;
    LaterInput m_later;
    double m_slowPass = 0; // seconds each pass is made to take ("slow")
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    const double m_timeLimit = E2E_TimeLimitSeconds(std::getenv("QD_E2E_TIME_SCALE"));
};

} // namespace

int main(int argc, char** argv)
{
    // As the program's main: figures taken through the driver are the
    // program's own.
    LetPassThreadsSleepBetweenPasses();
    // A run on a file system without extended attributes where none could be
    // mounted: every attribute call fails as such a file system answers.
    if (const char* refuse = std::getenv("QD_E2E_NO_XATTR"); refuse && std::string(refuse) == "1" &&
                                                               !RefuseExtendedAttributes()) {
        std::printf("[Error] e2e: extended attributes cannot be refused here\n");
        return 3;
    }
    std::string scriptPath;
    int run = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--script")
            scriptPath = argv[i + 1];
        else if (std::string(argv[i]) == "--run")
            run = std::atoi(argv[i + 1]);
    }
    E2E_Script script;
    if (scriptPath.empty() || !script.Load(scriptPath)) {
        std::printf("[Error] e2e: cannot read the case file \"%s\"\n", scriptPath.c_str());
        return 3;
    }
    auto answers = std::make_shared<E2E_Answers>();
    OS_SetAnswerSource(answers);
    Driver driver(script.RunPart(run), answers);

    std::vector<std::string> args = {argv[0]};
    args.insert(args.end(), driver.Args().begin(), driver.Args().end());
    std::vector<char*> appArgv;
    for (std::string& a : args)
        appArgv.push_back(a.data());
    appArgv.push_back(nullptr);

    QD_MainHooks hooks;
    hooks.betweenPasses = [&driver](QD_App& app) { return driver.BetweenPasses(app); };
    const int status = QD_Main(int(args.size()), appArgv.data(), QD_MakeAppServices(), &hooks);
    for (const OS_Question& q : answers->asked) {
        if (q.kind == OS_Question::YesNo || q.kind == OS_Question::YesNoCancel)
            std::printf("e2e: asked %s: %s\n", q.caption.c_str(), q.text.c_str());
        else if (q.kind == OS_Question::Notice)
            std::printf("e2e: told %s: %s\n", q.caption.c_str(), q.text.c_str());
        else if (q.kind == OS_Question::Choice) {
            std::string rows;
            for (size_t i = 0; i < q.filters.size(); ++i)
                rows += (i == 0 ? "" : " | ") + std::string(int(i) + 1 == q.filterIndex ? "> " : "") +
                        q.filters[i].first;
            std::printf("e2e: asked %s: %s [%s]\n", q.caption.c_str(), q.text.c_str(), rows.c_str());
        }
        else
            std::printf("e2e: asked for a file: %s%s\n", q.dir.c_str(), q.fileName.c_str());
    }
    std::printf("e2e: exit %d\n", status);
    OS_SetAnswerSource(nullptr);
    return driver.Failed() ? 3 : status;
}
