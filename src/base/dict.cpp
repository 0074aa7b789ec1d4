/*
 * Looks up string attributes, converts them to numbers, colours and vectors, and flattens tree
 * nodes into key/value pairs. Most typed getters go through GetParsed, which pairs the FindValue
 * lookup with a parser; GetDictVec4 reads its components with a lexer. ToDict is built on ToPairs.
 */
#include "base/dict.h"

#include <cstdio>

#include "base/lexer.h"
#include "base/text.h"
#include "base/tree_document.h"

namespace {

// An empty key counts as absent here even if the dictionary holds one; GetDictValue and
// TryGetDictValue do look it up.
const std::string* FindValue(const LRV_Dict& dict, const std::string& key)
{
    if (key.empty())
        return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
}

// The typed getters: the value of a non-empty key, read by parse.
template <typename T, typename Parse>
bool GetParsed(const LRV_Dict& dict, const std::string& key, T* out, Parse parse)
{
    const std::string* v = FindValue(dict, key);
    return v && parse(*v, out);
}

} // namespace

const std::string& GetDictValue(const LRV_Dict& dict, const std::string& key)
{
    // Static, so the reference returned on a miss outlives the call.
    static const std::string empty;
    auto it = dict.find(key);
    if (it != dict.end())
        return it->second;
    // Reached only on a miss, so a hit never pays for this scan. The requested key is printed, not
    // the stored spelling.
    for (const auto& pair : dict)
        if (EqualsNoCaseASCII(pair.first, key))
            std::printf("%s\n", key.c_str());
    return empty;
}

bool TryGetDictValue(const LRV_Dict& dict, const std::string& key, std::string* out)
{
    auto it = dict.find(key);
    if (it == dict.end())
        return false;
    *out = it->second;
    return true;
}

bool GetDictInt(const LRV_Dict& dict, const std::string& key, int* out)
{
    return GetParsed(dict, key, out, ParseInt);
}

bool GetDictFloat(const LRV_Dict& dict, const std::string& key, float* out)
{
    return GetParsed(dict, key, out, ParseFloat);
}

bool GetDictColor(const LRV_Dict& dict, const std::string& key, LRV_RGBA8* out)
{
    return GetParsed(dict, key, out, ParseColor);
}

bool GetDictVec3(const LRV_Dict& dict, const std::string& key, LRV_Vec3f* out)
{
    return GetParsed(dict, key, out, ParseVec3);
}

bool GetDictVec4(const LRV_Dict& dict, const std::string& key, float out[4])
{
    const std::string* v = FindValue(dict, key);
    if (!v || v->empty())
        return false;
    LRV_Lexer lex(v->c_str(), 0);
    double d[4];
    if (!lex.ReadFloat(&d[0]))
        return false;
    // Blanks go first so that "0.5 " still counts as one number and fills all four with 0.5; "1 2
    // 3" takes the loop and fails at the fourth read.
    lex.SkipBlanks();
    if (lex.error == 0 && lex.cur == lex.end) {
        d[1] = d[2] = d[3] = d[0];
    } else {
        for (int i = 1; i < 4; ++i)
            if (!lex.ReadFloat(&d[i]))
                return false;
    }
    // Copied only after every read succeeded, so a failure halfway leaves out untouched.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>(d[i]);
    return true;
}

void MergeDict(LRV_Dict* dst, const LRV_Dict& src)
{
    for (const auto& pair : src)
        (*dst)[pair.first] = pair.second;
}

void LRV_TreeNode::ToPairs(std::vector<std::pair<std::string, std::string>>* out) const
{
    for (LRV_TreeNode entry : *this) {
        // Key: the entry's first element; value: the element after it. A
        // single value gives an empty value; later elements are ignored.
        Iterator element = entry.begin();
        if (element == entry.end())
            continue;
        std::string key = (*element).GetText();
        ++element;
        out->emplace_back(std::move(key), element == entry.end() ? std::string() : (*element).GetText());
    }
}

// Pairs are applied in entry order, so the last of several equal keys wins; keys already in out
// are overwritten and its others stay.
void LRV_TreeNode::ToDict(LRV_Dict* out) const
{
    std::vector<std::pair<std::string, std::string>> pairs;
    ToPairs(&pairs);
    for (auto& [key, value] : pairs)
        (*out)[key] = std::move(value);
}
