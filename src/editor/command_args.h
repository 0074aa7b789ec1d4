#pragma once

// The one reader of console argument texts: a command's ParseArgs reads its
// values in order, each under the name the console shows for it, and ends
// with End(). A read that fails records on the command why the line is
// refused (QD_ICMD::Refuse) and returns false, so a ParseArgs is a chain of
// reads joined by &&.
//
// The rules every command shares:
// - A whole number is an optional sign and an integer, or a decimal number
//   whose fraction is zero ("7.000000"). A decimal value must fit in 32 bits
//   ("4294967306" is refused, not wrapped). Hexadecimal, octal and binary
//   integers are 32-bit patterns read as the lexer reads them, so eight
//   hexadecimal digits stay what files write (0xffffffff is -1); one that
//   needs more than 32 bits ("0x100000000") is refused, not cut to its low
//   bits.
// - A number is an optional sign and any number; decimal integers are read
//   at their full value, prefixed integers as whole numbers read them (so
//   0xffffffff is -1 in both readers). Infinite results are refused.
// - A colour is "#rrggbb" (exactly six hexadecimal digits) or one to three
//   whole numbers with optional commas (one is grey, two leave blue 0); a
//   byte outside 0..255 is clamped and the clamp is logged.
// - Text left after the last value is refused. Bytes 0x80-0xFF outside
//   quotes are text, not blanks.
// - Ranges: a value below its least value is refused; a value above its
//   most either is refused (Int with a range) or clamped with a log line
//   (Clamp).

#include <climits>
#include <initializer_list>
#include <string>

#include "base/lexer.h"
#include "base/vec.h"

class QD_ICMD;

class QD_ArgReader {
public:
    // text may be null (read as empty).
    QD_ArgReader(QD_ICMD& command, const char* text, int lexerOptions = 0);

    // Nothing but blanks and comments is left (false on a byte 0x80-0xFF).
    bool AtEnd();
    // Refuses what is left: "'<text>' left over".
    bool End();

    bool Int(const char* what, int* out);
    // Refused outside [least, most].
    bool Int(const char* what, int* out, int least, int most);
    bool Float(const char* what, float* out);
    bool Float(const char* what, float* out, float least, float most);
    // "true", "false" or a number (nonzero is true).
    bool Bool(const char* what, bool* out);
    // A name token, as written.
    bool Word(const char* what, std::string* out);
    // One of the words (compared exactly), refused as "<what> must be a, b
    // or c, not '<text>'" for any other word or token.
    bool OneOf(const char* what, std::initializer_list<const char*> words, std::string* out);
    // A quoted string, a literal or a long block, escapes decoded.
    bool Quoted(const char* what, std::string* out);
    bool Colour(const char* what, LRV_RGBA8* out);
    // A name made only of the letters x, y, z (either case).
    bool AxisLetters(const char* what, std::string* out);
    // One of x, y, z alone: its axis 0, 1, 2.
    bool Axis(const char* what, int* axis);
    // Names of axis letters to the end of the text; each axis named gets 1
    // ("flip xz"), the others keep their values.
    bool AxisNames(int marked[3]);
    // Name/number pairs: every letter of a name must be x, y or z, and each
    // named axis takes the number ("x 10 yz 5"). Until the end of the text;
    // axes not named keep their values.
    bool AxisInts(int out[3]);
    // One to three bare numbers (one fills all three, two leave z 0), or
    // name/number pairs as AxisInts reads them.
    bool AxisFloats(float out[3]);

    // The value clamped into [least, most]; a change is logged as
    // "<command> : <what> <value> clamped to <result>", followed by ": " and
    // the reason when one is given.
    int Clamp(const char* what, int value, int least, int most) const;
    float Clamp(const char* what, float value, float least, float most, const char* why = nullptr) const;

    // A number (after an optional sign) is the next token.
    bool NumberFollows() const;

    // Records why, returns false.
    bool Refuse(const std::string& why);

    LRV_Lexer& Lexer() { return m_lexer; }

private:
    // Skips blanks and comments; false (refused) over a byte 0x80-0xFF.
    bool SkipBlanks();
    // The word at the read position (up to a blank), for messages.
    std::string WordHere() const;
    bool ReadSign(bool* negative);
    // The next token, which must have one of the kinds' flags, as text;
    // refused as "<what> must be <kindWords>, not '<text>'".
    bool TokenOf(const char* what, int kinds, const char* kindWords, std::string* out);
    // An optional sign and a number token; start is where the value's text
    // begins. Refused like TokenOf.
    bool NumberToken(const char* what, const char* kindWords, LRV_Token* t, bool* negative, const char** start);
    bool ReadAxisPairs(int* ints, float* floats);

    QD_ICMD& m_command;
    LRV_Lexer m_lexer;
};

// The axis (0, 1, 2) named by a letter x, y or z in either case; -1 otherwise.
int QD_AxisOfLetter(char c);

// The argument of a command that takes one optional quoted text (a path, a
// name): a double-quoted string, a literal or a long block, escapes decoded,
// and nothing after it; the empty text when there is none. A bare word is
// refused (it would otherwise be taken as no text at all).
bool QD_ReadOptionalText(QD_ICMD& command, const char* text, const char* what, std::string* out);

// The refusal of a command that takes no arguments: true for a text of only
// blanks and comments, else the text is refused as left over.
bool QD_NoArguments(QD_ICMD& command, const char* text);
