#pragma once

// Cuts a console line into (keyword, argument text) pairs at "|" characters
// that stand outside quoted parts. Quoted parts are double-quoted strings,
// single-quoted literals and long blocks ("[[ ]]", "[-[ ]-]", ...).

#include <string>
#include <utility>
#include <vector>

// Fills out with the pairs, one per piece of the line between "|"
// characters, in order, and returns the category for
// LRV_CommandRegistry::Create: 2 when text starts with a non-empty prefix
// (which is skipped), else 0. A piece that does not start with a keyword is
// no command: its pair has an empty keyword and the piece's text (trimmed) as
// its argument text, and the pieces after it are split as usual, so that a
// runner can run every command of the line and refuse that piece alone.
// Pieces of nothing but blanks and comments ("a || b", a "|" at the end) are
// left out. A keyword must be ASCII: a piece that starts with a byte
// 0x80-0xFF (which the lexer would pass over as a blank) is no command.
int ParseCommandText(std::vector<std::pair<std::string, std::string>>* out, const char* text, const char* prefix);

// Wraps text in a long block whose dash count makes the closing bracket occur
// nowhere inside it, so that a path or a typed text spliced into a console
// line comes back whole from the argument reader and never splits the line:
// "a]]b" becomes "[-[a]]b]-]".
std::string QuoteAsLongBlock(const std::string& text);

// The argument of a command that takes one quoted text (a path, a name): the
// first token read with long blocks enabled; a double-quoted string, a
// single-quoted literal or a long block gives its text with escapes decoded,
// anything else (a bare word, nothing) the empty text.
std::string ReadQuotedArgument(const char* text);
