#include "base/command_text.h"

#include "base/lexer.h"

#include <cstring>

namespace {

// True when p opens a long block: "[", any number of "-", "[".
bool OpensLongBlock(const char* p)
{
    if (*p != '[')
        return false;
    ++p;
    while (*p == '-')
        ++p;
    return *p == '[';
}

// Steps over the quoted part that starts at p. Returns the position after its
// closing quote or bracket, or the end of the line when it is not closed.
const char* SkipQuoted(const char* p, int options, int kinds)
{
    LRV_Lexer lexer(p, options);
    LRV_Token token;
    if (!lexer.NextToken(&token) || (token.flags & kinds) == 0)
        return p + std::strlen(p);
    return lexer.cur;
}

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// The end of the piece that starts at s: the first "|" outside quoted parts,
// or the end of the line.
const char* PieceEnd(const char* s)
{
    while (*s && *s != '|') {
        if (*s == '"' || *s == '\'')
            s = SkipQuoted(s, 0, LRV_TOKEN_STRING | LRV_TOKEN_LITERAL);
        else if (OpensLongBlock(s))
            s = SkipQuoted(s, LRV_LEX_LONG_BLOCKS, LRV_TOKEN_STRING);
        else
            ++s;
    }
    return s;
}

std::string Trimmed(const char* a, const char* b)
{
    while (a < b && IsBlank(*a))
        ++a;
    while (b > a && IsBlank(b[-1]))
        --b;
    return std::string(a, b);
}

} // namespace

int ParseCommandText(std::vector<std::pair<std::string, std::string>>* out, const char* text, const char* prefix)
{
    out->clear();
    if (!text)
        return 0;
    int category = 0;
    const char* p = text;
    if (prefix && *prefix) {
        size_t n = std::strlen(prefix);
        if (std::strncmp(text, prefix, n) == 0) {
            p += n;
            category = 2;
        }
    }

    while (*p) {
        LRV_Lexer lexer(p, 0);
        LRV_Token name;
        lexer.SkipBlanks();
        // The lexer passes over bytes 0x80-0xFF as blanks; here they are text.
        const char* start = p;
        while (start < lexer.cur && static_cast<unsigned char>(*start) < 0x80)
            ++start;
        if (start == lexer.cur && lexer.error == 0 && lexer.cur == lexer.end)
            break; // only blanks and comments are left
        if (start == lexer.cur && *lexer.cur == '|') {
            p = lexer.cur + 1; // an empty piece
            continue;
        }
        const bool keyword = start == lexer.cur && lexer.NextToken(&name) && (name.flags & LRV_TOKEN_NAME) != 0;
        const char* args = keyword ? name.text + name.length : p;
        const char* s = PieceEnd(args);
        if (keyword)
            out->emplace_back(std::string(name.text, static_cast<size_t>(name.length)), Trimmed(args, s));
        else if (std::string piece = Trimmed(p, s); !piece.empty())
            out->emplace_back(std::string(), piece);
        p = s;
        if (*p == '|')
            ++p;
    }
    return category;
}

std::string QuoteAsLongBlock(const std::string& text)
{
    // The closing sequence must not occur in text followed by "]": a text
    // ending in "]" plus the dashes would otherwise close the block early.
    std::string probe = text + "]";
    std::string dashes;
    for (;;) {
        std::string close = "]" + dashes + "]";
        if (probe.find(close) == std::string::npos)
            return "[" + dashes + "[" + text + close;
        dashes += '-';
    }
}

std::string ReadQuotedArgument(const char* text)
{
    std::string out;
    LRV_Lexer lexer(text, LRV_LEX_LONG_BLOCKS);
    LRV_Token token;
    if (lexer.NextToken(&token) && (token.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL)))
        token.GetText(&out);
    return out;
}
