#pragma once

// The configuration text format: values (names or quoted texts) grouped into
// nested lists { } ( ) [ ] < > and joined into key chains by ":" or "=".
//
//   camera-control : { left : 'A' }
//   size = '40'
//
// A parsed document is an array of node records plus an array of lexer
// tokens that point into the parsed text: the text must stay alive and
// unchanged while the document is read. Callers walk it through
// LRV_TreeNode handles.

#include "base/dict.h"
#include "base/lexer.h"

#include <string>
#include <utility>
#include <vector>

// Node types.
enum : int {
    LRV_TREE_VALUE = 1,    // child: index of its token
    LRV_TREE_BRACES = 0,   // { } list, also the root; child: first entry
    LRV_TREE_PARENS = -1,  // ( ) list
    LRV_TREE_SQUARE = -2,  // [ ] list
    LRV_TREE_ANGLE = -3,   // < > list
    LRV_TREE_CHAIN = -4,   // a : b : c; child: first element
};

// One node record. Index 0 of the node array is the nil record (all zeros);
// `next` 0 ends every list of entries or elements.
struct LRV_TreeDocNode {
    int type = 0;
    int index = 0;  // the record's own position
    int next = 0;   // next sibling
    int child = 0;
};

// Lists nest at most this deep; deeper text is a parse error.
constexpr int LRV_TREE_MAX_DEPTH = 128;

class LRV_TreeNode;

class LRV_TreeDoc {
public:
    LRV_TreeDoc();

    // Clears the document and parses text. On an error prints it, leaves the
    // document empty and returns false. Blank text is a valid empty document.
    bool Parse(const char* text);
    void Clear();

    // The root list, or the nil node for an empty document.
    LRV_TreeNode Root() const;
    LRV_TreeNode Node(int index) const;

    int root = 0;
    std::vector<LRV_TreeDocNode> nodes;
    std::vector<LRV_Token> tokens;
};

// A handle on one node: small, copied freely, valid while its document is.
class LRV_TreeNode {
public:
    LRV_TreeNode() = default;
    LRV_TreeNode(const LRV_TreeDoc* d, const LRV_TreeDocNode& n) : doc(d), node(n) {}

    bool IsNil() const { return node.index == 0; }
    bool IsValue() const { return node.index != 0 && node.type == LRV_TREE_VALUE; }
    bool IsChain() const { return node.index != 0 && node.type == LRV_TREE_CHAIN; }
    bool IsList() const { return node.index != 0 && node.type <= 0 && node.type >= LRV_TREE_ANGLE; }

    // The raw record links: nodes[next] and, for a list or chain, nodes[child].
    LRV_TreeNode Next() const;
    LRV_TreeNode Child() const;
    // The token of a value handle; the nil token otherwise.
    const LRV_Token& Token() const;

    // Elements: a value alone; the entries of a list or the elements of a
    // chain in order; nothing for the nil node.
    class Iterator {
    public:
        LRV_TreeNode operator*() const;
        Iterator& operator++();
        bool operator==(const Iterator& o) const { return index == o.index; }

        const LRV_TreeDoc* doc = nullptr;
        int index = 0;
        bool single = false;
    };
    Iterator begin() const;
    Iterator end() const { return Iterator{doc, 0, false}; }
    LRV_TreeNode FirstElement() const { return *begin(); }

    // A value's text: names as written, strings and literals with escapes
    // decoded, long blocks raw. Empty for any other handle.
    std::string GetText() const;

    // The element after the first entry whose first element is a value equal
    // to name ignoring ASCII case; the nil node when none matches.
    LRV_TreeNode FindChild(const char* name) const;

    // Prints the subtree to standard output.
    void Print(int indent) const;

    // Fills a dictionary from the entries of a list: first element's text as
    // key, the next element's text as value.
    void ToDict(LRV_Dict* out) const;
    // Appends one (key, value) pair per entry of a list, in order: the texts
    // of the entry's first and second elements (empty when missing or not a
    // value).
    void ToPairs(std::vector<std::pair<std::string, std::string>>* out) const;

    const LRV_TreeDoc* doc = nullptr;
    LRV_TreeDocNode node;
};

// Writing the format. A text as a single-quoted literal that the parser reads
// back as the same text: the quote, the backslash and control characters are
// written as backslash escapes (a hexadecimal digit right after a "\x"
// escape is escaped too, so the escape ends where it should). A zero byte
// cannot be read back inside a literal and is left out.
std::string QuoteTreeLiteral(const std::string& text);
// A key as written before " : " or " = ": the text itself when it reads back
// as one name, else its quoted literal.
std::string TreeKeyText(const std::string& text);
