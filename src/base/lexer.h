#pragma once

// The tokenizer under every text format and every argument reader.
//
// A lexer reads a NUL-terminated text in place and hands out tokens that
// point into it; the text must outlive the lexer and every token. A word of
// option bits tailors the token rules to each format. Failures leave a
// numeric code in `error` and, under LRV_LEX_PRINT_ERRORS, print
// "[Error] LRV_Lexer :: ( line : column ) : message" with 1-based positions.

#include <string>

// Token flags.
enum : int {
    LRV_TOKEN_STRING = 0x1,      // double quotes or a long block
    LRV_TOKEN_LITERAL = 0x2,     // single quotes
    LRV_TOKEN_NAME = 0x4,
    LRV_TOKEN_NUMBER = 0x8,
    LRV_TOKEN_PUNCT = 0x10,
    LRV_TOKEN_DECIMAL = 0x20,    // decimal number, with or without fraction or exponent
    LRV_TOKEN_HEX = 0x40,        // 0x / 0X
    LRV_TOKEN_OCTAL = 0x80,      // 0c / 0C
    LRV_TOKEN_BINARY = 0x100,    // 0b / 0B
    LRV_TOKEN_INTEGER = 0x200,   // no point, no exponent; every prefixed number
    LRV_TOKEN_NUMERIC = 0x400,   // set on every number
    LRV_TOKEN_ESCAPED = 0x800,   // string or literal holding a backslash escape
};

// Option bits.
enum : int {
    LRV_LEX_NO_NEWLINE_IN_STRING = 0x1,
    LRV_LEX_NO_NEWLINE_IN_LITERAL = 0x2,
    LRV_LEX_NO_SINGLE_QUOTE_IN_STRING = 0x4,
    LRV_LEX_NO_DOUBLE_QUOTE_IN_LITERAL = 0x8,
    LRV_LEX_ONE_CHAR_LITERALS = 0x10,
    LRV_LEX_LONG_BLOCKS = 0x20,          // [[ ... ]], [-[ ... ]-], ...
    LRV_LEX_SLASH_NAMES = 0x40,          // "/" and the backslash inside names
    LRV_LEX_DOT_NAMES = 0x80,            // "." inside names
    LRV_LEX_DASH_NAMES = 0x100,          // "-" inside names
    LRV_LEX_UNCLOSED_COMMENT_ERROR = 0x200,
    LRV_LEX_PRINT_ERRORS = 0x400,
    LRV_LEX_NO_LINE_COMMENTS = 0x800,    // "//" is two punctuation tokens
    LRV_LEX_BACKSLASH_COMMENTS = 0x1000, // a backslash comments out the rest of its line
    LRV_LEX_DIGIT_NAMES = 0x2000,        // a token starting with a digit is a name
};

// Error codes (there is no 8).
enum : int {
    LRV_LEX_ERR_NO_TEXT = 2,
    LRV_LEX_ERR_END = 3,                   // "script ended"
    LRV_LEX_ERR_STRING_UNCLOSED = 4,
    LRV_LEX_ERR_LITERAL_UNCLOSED = 5,
    LRV_LEX_ERR_BLOCK_UNCLOSED = 6,
    LRV_LEX_ERR_COMMENT_UNCLOSED = 7,
    LRV_LEX_ERR_NEWLINE_IN_STRING = 9,
    LRV_LEX_ERR_NEWLINE_IN_LITERAL = 10,
    LRV_LEX_ERR_SINGLE_QUOTE_IN_STRING = 11,
    LRV_LEX_ERR_DOUBLE_QUOTE_IN_LITERAL = 12,
    LRV_LEX_ERR_PUNCTUATION = 13,
    LRV_LEX_ERR_MULTIPLE_LITERALS = 14,
    LRV_LEX_ERR_EMPTY_LITERAL = 15,
    LRV_LEX_ERR_INTEGER_SUFFIX = 16,
    LRV_LEX_ERR_FLOAT_SUFFIX = 17,
    LRV_LEX_ERR_EMPTY_EXPONENT = 18,
};

// Options of the tree document: long blocks, paths, dots and dashes in names,
// printed errors.
constexpr int LRV_LEX_TREE_DOC_OPTIONS = 0x5e0;

// A view into the lexed text. For a string or literal the text is what stands
// between the quotes, for a long block what stands between its brackets, for
// a prefixed number the digits after the prefix. Escapes stay encoded.
struct LRV_Token {
    int length = 0;
    int flags = 0;
    const char* text = nullptr;

    // The token text, escapes decoded when LRV_TOKEN_ESCAPED is set.
    void GetText(std::string* out) const;
    // Compare the (decoded) text with s, exactly or ignoring ASCII case.
    bool Equals(const std::string& s) const;
    bool EqualsNoCase(const std::string& s) const;
    // Integer value by the radix flag, in wrapping unsigned 32-bit arithmetic.
    int GetInt() const;
};

class LRV_Lexer {
public:
    // A null text gives an empty lexer with error 2 from which nothing is read.
    explicit LRV_Lexer(const char* text, int options = 0);

    // Reads the next token; false on an error or at the end of the text (error 3).
    bool NextToken(LRV_Token* out);
    // Skips blanks and comments. At the end of the text error stays 0 and cur == end.
    void SkipBlanks();

    // Read one value, with an optional "-" or "+" token before a number.
    // Each sets *out to false, 0 or 0.0 first.
    bool ReadBool(bool* out);
    bool ReadInt(int* out);
    bool ReadFloat(double* out);

    const char* begin = nullptr;
    const char* end = nullptr;
    const char* cur = nullptr;
    const char* lineStart = nullptr;
    int length = 0;
    int line = 0;          // newlines passed before cur
    int options = 0;
    int error = 0;         // code of the last failure, 0 when none
    int errorColumn = 0;   // 0-based position of the start of the token being read
    int errorLine = 0;

private:
    bool Fail(int code);
    void NewLine(const char* afterNewline);
    int ColumnOf(const char* p) const;
    void ReadName(LRV_Token* out);
    void ReadNumber(LRV_Token* out);
    void ReadQuoted(LRV_Token* out, char quote);
    void ReadLongBlock(LRV_Token* out, const char* content, long dashes);
    void ReadPunctuation(LRV_Token* out);
    bool SkipSign(LRV_Token* tok, bool* negative);
};

// Value of the escape at `backslash` (no further than `end`) and the position
// after it. A value of 0 ends a decoded text.
const char* DecodeEscape(const char* backslash, const char* end, int* value);

// Value of a decimal number text in plain double arithmetic.
double DecimalToDouble(const char* text, int length);
