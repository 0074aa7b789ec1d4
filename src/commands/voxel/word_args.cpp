#include "commands/voxel/word_args.h"

#include "base/lexer.h"
#include "base/text.h"

bool ReadSubWord(const char* args, std::string* word, std::string* rest, int lexerOptions)
{
    LRV_Lexer lexer(args, lexerOptions);
    LRV_Token token;
    if (!lexer.NextToken(&token) || !(token.flags & LRV_TOKEN_NAME))
        return false;
    token.GetText(word);
    rest->assign(lexer.cur, lexer.end);
    TrimString(rest);
    return true;
}

std::string LowerWord(std::string word)
{
    for (char& c : word)
        c = LowerASCII(c);
    return word;
}
