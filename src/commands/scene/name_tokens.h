#pragma once

// Option words of the scene-graph commands ("ocopy ref frame", "opack xform
// loop"): the name tokens of an argument text, read one by one.

#include "editor/command_args.h"
#include "editor/command_bases.h"

#include <initializer_list>
#include <string>

struct QD_OptionWord {
    const char* word;
    bool* flag;
};

// Clears every flag, then sets the flag of each option word met (exact
// case). Any other text refuses the line (recorded on the command).
inline bool ReadOptionWords(QD_ICMD& command, const char* text, std::initializer_list<QD_OptionWord> options)
{
    for (const QD_OptionWord& o : options)
        *o.flag = false;
    QD_ArgReader in(command, text);
    while (!in.AtEnd()) {
        std::string word;
        if (!in.Word("option", &word))
            return false;
        bool known = false;
        std::string list;
        for (const QD_OptionWord& o : options) {
            if (word == o.word)
                known = *o.flag = true;
            list += list.empty() ? o.word : std::string(" or ") + o.word;
        }
        if (!known)
            return command.Refuse("option must be " + list + ", not " + word);
    }
    return true;
}
