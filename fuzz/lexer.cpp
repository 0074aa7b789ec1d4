// Tokenises arbitrary text under several option sets and runs the value
// readers over it. Any read outside the text, a token that does not advance
// the position, or a sanitizer report is a failure.

#include "base/lexer.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Printing is masked out of the two broad sets, so malformed input does not print an error for
// every fault.
const int kOptionSets[] = {
    0,
    LRV_LEX_TREE_DOC_OPTIONS & ~LRV_LEX_PRINT_ERRORS,
    0x800,
    0x3fff & ~LRV_LEX_PRINT_ERRORS,
    LRV_LEX_DIGIT_NAMES | LRV_LEX_BACKSLASH_COMMENTS | LRV_LEX_LONG_BLOCKS | LRV_LEX_ONE_CHAR_LITERALS |
        LRV_LEX_UNCLOSED_COMMENT_ERROR,
};

// Runs one lexer to its end under one option set. The loop has no count limit: it ends because
// each accepted token must move cur forward and cur may not pass end.
void Tokenise(const std::string& text, int options)
{
    LRV_Lexer lex(text.c_str(), options);
    LRV_Token tok;
    std::string decoded;
    for (;;) {
        const char* before = lex.cur;
        if (!lex.NextToken(&tok))
            break;
        Check(lex.cur > before && lex.cur <= lex.end);
        Check(tok.length >= 0 && tok.text >= lex.begin && tok.text + tok.length <= lex.end);
        Check(lex.line >= 0 && lex.errorLine <= lex.line && lex.errorColumn >= 0);
        tok.GetText(&decoded);
        // Decoding may lengthen a token, but to no more than four bytes per source byte: a 3-byte
        // token yields at most 12.
        Check(decoded.size() <= static_cast<size_t>(tok.length) * 4);
        // decoded is reused for every token, so text left over from the previous one would fail
        // this comparison.
        Check(tok.EqualsNoCase(decoded));
        (void)tok.Equals("name");
        (void)tok.GetInt();
        if (tok.flags & LRV_TOKEN_NUMBER)
            (void)DecimalToDouble(tok.text, tok.length);
    }
    // Reached only when NextToken refuses, so even a plain end of text must leave a nonzero error.
    Check(lex.error != 0 && lex.cur >= lex.begin && lex.cur <= lex.end);
}

// Each reader gets its own lexer from the start of the text and stops at its first refusal or
// after 64 values.
void ReadValues(const std::string& text)
{
    LRV_Lexer ints(text.c_str(), 0);
    int i = 0;
    for (int n = 0; n < 64 && ints.ReadInt(&i); ++n) {
    }
    LRV_Lexer floats(text.c_str(), 0);
    double d = 0;
    for (int n = 0; n < 64 && floats.ReadFloat(&d); ++n) {
    }
    LRV_Lexer bools(text.c_str(), 0);
    bool b = false;
    for (int n = 0; n < 64 && bools.ReadBool(&b); ++n) {
    }
    (void)DecimalToDouble(text.data(), static_cast<int>(text.size()));
    // Tries every backslash, also one that is the text's last byte; the decoder must consume at
    // least one byte and stay within the end.
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\')
            continue;
        int value = 0;
        const char* next = DecodeEscape(text.data() + k, text.data() + text.size(), &value);
        Check(next > text.data() + k && next <= text.data() + text.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Errors are printed to standard output; keep the fuzzer's log readable.
    Check(QuietStdout());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int options : kOptionSets)
        Tokenise(text, options);
    ReadValues(text);
    return 0;
}
