#pragma once

// Option words of the scene-graph commands ("ocopy ref frame", "opack xform
// loop", "oflip xy"): the name tokens of an argument text, read one by one.

#include "base/lexer.h"

#include <initializer_list>

// Calls word(token) for each name token in order. True when the text ended;
// false at the first token that is not a name (nothing after it is read).
template <typename Word>
bool ForEachNameToken(const char* text, Word word)
{
    LRV_Lexer lexer(text ? text : "");
    for (;;) {
        lexer.SkipBlanks();
        if (lexer.cur >= lexer.end)
            return true;
        LRV_Token token;
        if (!lexer.NextToken(&token) || !(token.flags & LRV_TOKEN_NAME))
            return false;
        word(token);
    }
}

struct QD_OptionWord {
    const char* word;
    bool* flag;
};

// Clears every flag, then sets the flag of each option word met (exact
// case); other names are ignored, a token that is not a name ends them.
inline void ReadOptionWords(const char* text, std::initializer_list<QD_OptionWord> options)
{
    for (const QD_OptionWord& o : options)
        *o.flag = false;
    ForEachNameToken(text, [&options](const LRV_Token& word) {
        for (const QD_OptionWord& o : options)
            if (word.Equals(o.word))
                *o.flag = true;
    });
}
