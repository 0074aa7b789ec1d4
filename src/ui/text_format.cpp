/*
 * Turns the text field's numbers from the value form into the shown form and back, text in and
 * text out. UI_FindTextFormat looks a word up in a constant table and hands out plain function
 * pointers; each of those passes its arithmetic to Convert, which parses the text and falls back
 * to the unchanged input. No state is kept between calls.
 */
#include "ui/text_format.h"

#include <climits>
#include <cmath>

#include "base/lexer.h"
#include "base/text.h"

namespace {

// The number the text starts with; false for a text that does not.
bool ReadNumber(const std::string& text, double* v)
{
    LRV_Lexer lex(text.c_str(), 0);
    return lex.ReadFloat(v) && !std::isnan(*v);
}

std::string IntText(double v)
{
    // Converting a double outside the int range is undefined, so the clamp comes first. A NaN
    // would slip through both comparisons; ReadNumber refuses it earlier.
    const double clamped = v < double(INT_MIN) ? double(INT_MIN) : (v > double(INT_MAX) ? double(INT_MAX) : v);
    return FormatString("%d", int(clamped));
}

// Only the parsed number reaches f, so anything after it is dropped: "50 px" through PercentOut
// gives "0.500000".
template <typename F>
std::string Convert(const std::string& text, F f)
{
    double v;
    return ReadNumber(text, &v) ? f(v) : text;
}

std::string PercentIn(const std::string& t)
{
    // Halves go up, also below zero: 0.125 gives 13, -0.125 gives -12.
    return Convert(t, [](double v) { return IntText(std::floor(v * 100.0 + 0.5)); });
}
std::string PercentOut(const std::string& t)
{
    return Convert(t, [](double v) { return FormatString("%f", v * 0.01); });
}
std::string ThousandthsIn(const std::string& t)
{
    // Halves go away from zero here: -0.0625 gives -63.
    return Convert(t, [](double v) { return IntText(std::round(v * 1000.0)); });
}
std::string ThousandthsOut(const std::string& t)
{
    return Convert(t, [](double v) { return FormatString("%f", v * 0.001); });
}
std::string IntegerIn(const std::string& t)
{
    return Convert(t, [](double v) { return IntText(std::floor(v + 0.5)); });
}
std::string Fixed1In(const std::string& t)
{
    return Convert(t, [](double v) { return FormatString("%.1f", v); });
}
std::string Fixed2In(const std::string& t)
{
    return Convert(t, [](double v) { return FormatString("%.2f", v); });
}
std::string Fixed3In(const std::string& t)
{
    return Convert(t, [](double v) { return FormatString("%.3f", v); });
}

struct FormatEntry {
    const char* word;
    UI_TextFormat format;
};

const FormatEntry kFormats[] = {
    {"%", {PercentIn, PercentOut}}, {"ie3", {ThousandthsIn, ThousandthsOut}}, {"i", {IntegerIn, nullptr}},
    {"f.1", {Fixed1In, nullptr}},   {"f.2", {Fixed2In, nullptr}},             {"f.3", {Fixed3In, nullptr}},
};

} // namespace

UI_TextFormat UI_FindTextFormat(const std::string& word)
{
    for (const FormatEntry& e : kFormats)
        if (word == e.word)
            return e.format;
    return UI_TextFormat{};
}
