/*
 * Turns configuration text into two flat arrays, node records and lexer tokens, and walks them
 * through handles. Parse runs one recursive reader twice: first without a document, to find errors
 * and count, then with it, to store. Records refer to each other by index, so growth of an array
 * breaks no link, and index 0 is both the nil record and the end of a list. A handle copies one
 * record and returns to the document to follow links, so the document must outlive it.
 */
#include "base/tree_document.h"

#include "base/log.h"

#include <climits>
#include <cstdio>
#include <string>

namespace {

const LRV_Token kNilToken{};

bool IsPunct(const LRV_Token& t, char c)
{
    // A quoted text of one character, such as a brace in quotes, is a value and must not open or
    // close a list.
    return !(t.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL)) && t.length == 1 && t.text[0] == c;
}

// Reads the grammar with one token of lookahead. Without a document it only
// checks the text and counts nodes and tokens; with one it builds them.
class TreeParser {
public:
    TreeParser(const char* text, LRV_TreeDoc* doc, bool report)
        : m_lex(text, LRV_LEX_TREE_DOC_OPTIONS & (report ? ~0 : ~LRV_LEX_PRINT_ERRORS)), m_doc(doc), m_report(report)
    {
    }

    bool ParseDocument()
    {
        int first = 0;
        int prev = 0;
        while (Peek() != Look::End) {
            int entry = 0;
            if (!ReadEntry(0, &entry))
                return false;
            if (prev)
                SetNext(prev, entry);
            else
                first = entry;
            prev = entry;
        }
        // The root is added after its entries. Blank text adds no node, so root stays 0, the nil
        // node.
        if (first) {
            int root = AddNode(LRV_TREE_BRACES, first);
            if (m_doc)
                m_doc->root = root;
        }
        return true;
    }

    int nodeCount = 0;  // without the nil node
    int tokenCount = 0; // without the nil token

private:
    enum class Look { Token, End, LexError };

    // Reads a token into m_held unless one is already waiting. Callers consume it by clearing
    // m_holding; its contents stay usable until the next Peek that reads.
    Look Peek()
    {
        if (m_lex.error != 0)
            return Look::LexError;
        if (m_holding)
            return Look::Token;
        m_lex.SkipBlanks();
        if (m_lex.error != 0)
            return Look::LexError;
        if (m_lex.cur == m_lex.end)
            return Look::End;
        // Taken after the blanks and before the token, so a message points at the token's start.
        // End returns earlier, so an error there names the last token's position.
        m_line = m_lex.line;
        m_column = m_lex.cur - m_lex.lineStart > INT_MAX ? INT_MAX : static_cast<int>(m_lex.cur - m_lex.lineStart);
        if (!m_lex.NextToken(&m_held))
            return Look::LexError;
        m_holding = true;
        return Look::Token;
    }

    bool Error(const std::string& message)
    {
        if (m_report)
            LogError("( %d : %d ) : %s", m_line + 1, m_column + 1, message.c_str());
        return false;
    }

    // A single value stands for itself. Joined values are linked through next and put under a
    // chain node, whose own next is then free to link the following entry: "a : b" makes three
    // nodes, a, b and the chain.
    bool ReadEntry(int depth, int* out)
    {
        int first = 0;
        if (!ReadValue(depth, &first))
            return false;
        int last = first;
        int count = 1;
        while (Peek() == Look::Token && (IsPunct(m_held, ':') || IsPunct(m_held, '='))) {
            m_holding = false;
            int value = 0;
            if (!ReadValue(depth, &value))
                return false;
            SetNext(last, value);
            last = value;
            ++count;
        }
        *out = count == 1 ? first : AddNode(LRV_TREE_CHAIN, first);
        return true;
    }

    bool ReadValue(int depth, int* out)
    {
        Look look = Peek();
        // Reached only after a ':' or '=', as in "a :", since both loops that call ReadEntry test
        // for End first.
        if (look == Look::End)
            return Error("empty list");
        if (look == Look::LexError)
            return Error("unsupported list type");
        if (m_held.flags & (LRV_TOKEN_NAME | LRV_TOKEN_STRING | LRV_TOKEN_LITERAL)) {
            m_holding = false;
            *out = AddNode(LRV_TREE_VALUE, AddToken(m_held));
            return true;
        }
        int type = 0;
        char close = 0;
        if (IsPunct(m_held, '{')) {
            type = LRV_TREE_BRACES;
            close = '}';
        } else if (IsPunct(m_held, '(')) {
            type = LRV_TREE_PARENS;
            close = ')';
        } else if (IsPunct(m_held, '[')) {
            type = LRV_TREE_SQUARE;
            close = ']';
        } else if (IsPunct(m_held, '<')) {
            type = LRV_TREE_ANGLE;
            close = '>';
        } else {
            // Closing marks land here too: a stray '}' at the top level, or the ')' in "{ a )".
            return Error("unsupported list type");
        }
        // Top-level values have depth 0 and each list adds one, so 128 nested lists pass and the
        // 129th fails. This also bounds the recursion.
        if (depth >= LRV_TREE_MAX_DEPTH)
            return Error("lists nested too deep");
        m_holding = false;

        // Added before its entries are read, so child starts at 0; it stays 0 for an empty list.
        int list = AddNode(type, 0);
        int prev = 0;
        for (;;) {
            look = Peek();
            if (look == Look::End)
                return Error(std::string("expect ") + close);
            if (look == Look::Token && IsPunct(m_held, close)) {
                m_holding = false;
                break;
            }
            int entry = 0;
            if (!ReadEntry(depth + 1, &entry))
                return false;
            if (prev)
                SetNext(prev, entry);
            else
                SetChild(list, entry);
            prev = entry;
        }
        *out = list;
        return true;
    }

    int AddToken(const LRV_Token& t)
    {
        ++tokenCount;
        if (!m_doc)
            return tokenCount;
        m_doc->tokens.push_back(t);
        return static_cast<int>(m_doc->tokens.size()) - 1;
    }

    // Without a document the running count stands in for the index. It is at least 1, so callers
    // that test an index against 0 take the same path in both passes.
    int AddNode(int type, int child)
    {
        ++nodeCount;
        if (!m_doc)
            return nodeCount;
        int index = static_cast<int>(m_doc->nodes.size());
        m_doc->nodes.push_back(LRV_TreeDocNode{type, index, 0, child});
        return index;
    }

    void SetNext(int node, int next)
    {
        if (m_doc)
            m_doc->nodes[static_cast<size_t>(node)].next = next;
    }

    void SetChild(int node, int child)
    {
        if (m_doc)
            m_doc->nodes[static_cast<size_t>(node)].child = child;
    }

    LRV_Lexer m_lex;
    LRV_TreeDoc* m_doc;
    bool m_report;
    LRV_Token m_held;
    bool m_holding = false;
    int m_line = 0;   // position of the last token looked at
    int m_column = 0;
};

void PrintSpaces(int n)
{
    for (int i = 0; i < n; ++i)
        std::fputc(' ', stdout);
}

} // namespace

// ---------------------------------------------------------------------------
// Document

LRV_TreeDoc::LRV_TreeDoc() { Clear(); }

// Slot 0 of both arrays is filled with a default entry, so real indexes start at 1 and 0 can mean
// none.
void LRV_TreeDoc::Clear()
{
    root = 0;
    nodes.assign(1, LRV_TreeDocNode{});
    tokens.assign(1, LRV_Token{});
}

bool LRV_TreeDoc::Parse(const char* text)
{
    Clear();
    if (!text)
        return false;
    // The first pass checks the grammar and reports the first error; the
    // second builds into storage reserved from its counts.
    TreeParser check(text, nullptr, true);
    if (!check.ParseDocument())
        return false;
    // One more than counted, for the nil entry in slot 0.
    nodes.reserve(static_cast<size_t>(check.nodeCount) + 1);
    tokens.reserve(static_cast<size_t>(check.tokenCount) + 1);
    TreeParser build(text, this, false);
    if (!build.ParseDocument()) {
        Clear();
        return false;
    }
    return true;
}

LRV_TreeNode LRV_TreeDoc::Root() const { return Node(root); }

LRV_TreeNode LRV_TreeDoc::Node(int index) const
{
    if (index <= 0 || static_cast<size_t>(index) >= nodes.size())
        return LRV_TreeNode(this, LRV_TreeDocNode{});
    return LRV_TreeNode(this, nodes[static_cast<size_t>(index)]);
}

// ---------------------------------------------------------------------------
// Handles

LRV_TreeNode LRV_TreeNode::Next() const
{
    return doc ? doc->Node(node.next) : LRV_TreeNode();
}

LRV_TreeNode LRV_TreeNode::Child() const
{
    // A value's child is a token index; used as a node index it would lead to an unrelated node.
    if (!doc || IsNil() || IsValue())
        return doc ? doc->Node(0) : LRV_TreeNode();
    return doc->Node(node.child);
}

const LRV_Token& LRV_TreeNode::Token() const
{
    if (!doc || !IsValue() || node.child <= 0 || static_cast<size_t>(node.child) >= doc->tokens.size())
        return kNilToken;
    return doc->tokens[static_cast<size_t>(node.child)];
}

LRV_TreeNode LRV_TreeNode::Iterator::operator*() const
{
    return doc ? doc->Node(index) : LRV_TreeNode();
}

LRV_TreeNode::Iterator& LRV_TreeNode::Iterator::operator++()
{
    // A value inside a list has a next sibling; without single, iterating over that value would
    // run on into its siblings.
    if (single || !doc)
        index = 0;
    else
        index = doc->Node(index).node.next;
    return *this;
}

// An empty list has child 0 and so equals end() at once, since iterators compare by index alone.
LRV_TreeNode::Iterator LRV_TreeNode::begin() const
{
    if (!doc || IsNil())
        return end();
    if (IsValue())
        return Iterator{doc, node.index, true};
    return Iterator{doc, node.child, false};
}

std::string LRV_TreeNode::GetText() const
{
    std::string text;
    if (IsValue())
        Token().GetText(&text);
    return text;
}

// For size = '40' the key "size" gives the handle on '40'. An entry that is itself a list is
// matched by its first element in the same way. The search stops at the first match, so a bare
// name without a value gives nil even if a later entry has one.
LRV_TreeNode LRV_TreeNode::FindChild(const char* name) const
{
    LRV_TreeNode nil = doc ? doc->Node(0) : LRV_TreeNode();
    if (!doc || !name || IsNil() || IsValue())
        return nil;
    const std::string key(name);
    for (LRV_TreeNode entry : *this) {
        LRV_TreeNode first = entry.IsValue() ? entry : entry.Child();
        if (first.IsValue() && first.Token().EqualsNoCase(key))
            return entry.IsValue() ? nil : first.Next();
    }
    return nil;
}

void LRV_TreeNode::Print(int indent) const
{
    if (IsNil()) {
        std::fputs("{nil}", stdout);
        return;
    }
    if (IsValue()) {
        std::string text = GetText();
        std::fputc('\'', stdout);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\'', stdout);
        return;
    }
    if (IsChain()) {
        bool first = true;
        for (LRV_TreeNode element : *this) {
            if (!first)
                std::fputs(" : ", stdout);
            first = false;
            element.Print(indent);
        }
        std::fputc('\n', stdout);
        return;
    }
    // Indexed by the negated node type, so the order must follow the list constants: ( ) is type
    // -1, index 1.
    static const char kOpen[] = {'{', '(', '[', '<'};
    static const char kClose[] = {'}', ')', ']', '>'};
    int kind = -node.type; // 0 to 3 for the four list types
    if (kind < 0 || kind > 3)
        kind = 0;
    std::fputc(kOpen[kind], stdout);
    std::fputc('\n', stdout);
    for (LRV_TreeNode entry : *this) {
        PrintSpaces(indent + 2);
        entry.Print(indent + 2);
    }
    PrintSpaces(indent);
    std::fputc(kClose[kind], stdout);
}

std::string QuoteTreeLiteral(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "'";
    bool afterHexEscape = false;
    for (char c : text) {
        // Unsigned, so bytes from 0x80 up do not count as control characters and UTF-8 text passes
        // through unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        bool hexEscape = false;
        switch (c) {
        case '\0': break;
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Byte 0x01 followed by the letter a becomes \x01\x61, because a plain a would be read
            // as one more digit of the escape. \x61 is an escape too, so a hexadecimal digit after
            // it is escaped in turn.
            if (u < 0x20 || u == 0x7f || (afterHexEscape && hexDigit)) {
                out += "\\x";
                out += kHex[u >> 4];
                out += kHex[u & 15];
                hexEscape = true;
            } else {
                out += c;
            }
        }
        afterHexEscape = hexEscape;
    }
    return out + "'";
}

std::string TreeKeyText(const std::string& text)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    // "camera-control" stays bare, while "2d" is quoted for its leading digit, "a b" for its
    // blank, and an empty key becomes ''.
    bool name = !text.empty() && letter(text[0]);
    for (char c : text)
        name = name && (letter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '/');
    return name ? text : QuoteTreeLiteral(text);
}
