/*
 * Reads a config node's text as an integer or a string, writing the output only on success.
 */
#include "editor/config_value.h"

#include "base/lexer.h"
#include "base/tree_document.h"

bool GetConfigInt(const LRV_TreeNode& value, int* out)
{
    const std::string text = value.GetText();
    if (text.empty())
        return false;
    LRV_Lexer lex(text.c_str(), 0);
    int v = 0;
    // Parsed into a local, so a failed read cannot disturb the caller's default.
    if (!lex.ReadInt(&v))
        return false;
    *out = v;
    return true;
}

bool GetConfigString(const LRV_TreeNode& value, std::string* out)
{
    std::string text = value.GetText();
    if (text.empty())
        return false;
    *out = std::move(text);
    return true;
}
