/*
 * Turns a case file's text into one flat list of directives and cuts that list into runs. Load
 * hands the text to Parse, which replaces the list; the run queries walk it afresh on each call,
 * so they need a parse first. Separators stay in the list, and a run's number is the count of
 * separators before it.
 */
#include "script.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

} // namespace

double E2E_TimeLimitSeconds(const char* scale)
{
    constexpr double kSeconds = 60.0;
    if (!scale || !*scale)
        return kSeconds;
    char* end = nullptr;
    const double s = std::strtod(scale, &end);
    // strtod accepts "inf" and "nan" whole, hence the finite check; "2x" stops at the x and gives
    // 60, "2" gives 120.
    if (*end != '\0' || !std::isfinite(s) || s <= 0)
        return kSeconds;
    return kSeconds * s;
}

bool E2E_Script::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

void E2E_Script::Parse(const std::string& text)
{
    directives.clear();
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Counted before blank and comment lines are skipped, so the number matches the file.
        ++number;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        E2E_Directive d;
        d.line = number;
        std::istringstream words(line);
        words >> d.word;
        for (std::string w; words >> w;)
            d.args.push_back(w);
        // Cut from the line, not joined from args, so blanks inside the text survive.
        d.rest = Trim(line.substr(d.word.size()));
        directives.push_back(std::move(d));
    }
}

namespace {

bool IsRunSeparator(const E2E_Directive& d)
{
    return d.word == "restart" || d.word == "beside";
}

} // namespace

int E2E_Script::RunCount() const
{
    int n = 1;
    for (const E2E_Directive& d : directives)
        n += IsRunSeparator(d);
    return n;
}

std::vector<E2E_Directive> E2E_Script::RunPart(int run) const
{
    std::vector<E2E_Directive> out;
    int part = 0;
    for (const E2E_Directive& d : directives) {
        if (IsRunSeparator(d))
            ++part;
        else if (part == run)
            out.push_back(d);
    }
    return out;
}

bool E2E_Script::StartsBeside(int run, std::string* line) const
{
    int part = 0;
    for (const E2E_Directive& d : directives) {
        // part advances on separators only, through the short circuit; it is at least 1 when
        // compared, so run 0 returns false and leaves *line untouched.
        if (!IsRunSeparator(d) || ++part != run)
            continue;
        if (line)
            *line = d.word == "beside" ? d.rest : std::string();
        return d.word == "beside";
    }
    return false;
}

std::string E2E_OutputFileName(int run)
{
    return "e2e-output-" + std::to_string(run) + ".txt";
}
