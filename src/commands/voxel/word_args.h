#pragma once

// The argument shape most console words share: a sub-word (a name token)
// followed by its own text.

#include <string>

// The first token must be a name: it goes to *word (as written) and the text
// after it, trimmed, to *rest. False for a null or empty text and when the
// first token is not a name. lexerOptions tailor the token rules.
bool ReadSubWord(const char* args, std::string* word, std::string* rest, int lexerOptions = 0);

// A-Z to a-z.
std::string LowerWord(std::string word);
