/*
 * Lowers ASCII letters in its own copy, leaving the caller's string alone.
 */
#include "commands/voxel/word_args.h"

#include "base/text.h"

std::string LowerWord(std::string word)
{
    for (char& c : word)
        c = LowerASCII(c);
    return word;
}
