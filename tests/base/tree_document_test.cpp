/*
 * Checks a parser that turns nested lists and key chains into a flat array of node records, and
 * two functions that quote text for it. Each test gives a text to a document, then compares its
 * records, walks it through node handles or looks at what it prints. Parse errors and node
 * printing go to standard output, so two helpers capture that output around a single call. Node 0
 * and token 0 stand for nil, which is why a link of 0 ends a list.
 */
#include "base/tree_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParseResult {
    bool ok = false;
    std::string printed;
};

// The capture encloses the Parse call alone, because gtest holds one capture of standard output at
// a time; no assertion may return between its start and its end.
ParseResult ParseCaptured(LRV_TreeDoc* doc, const char* text)
{
    testing::internal::CaptureStdout();
    ParseResult r;
    r.ok = doc->Parse(text);
    r.printed = testing::internal::GetCapturedStdout();
    return r;
}

std::string PrintCaptured(const LRV_TreeNode& node, int indent)
{
    testing::internal::CaptureStdout();
    node.Print(indent);
    return testing::internal::GetCapturedStdout();
}

// An empty document still holds one nil node and one nil token, so index 0 stays valid and the
// root can point at it. A failed parse must leave this state, and so must a text of blanks and
// comments.
bool IsEmptyDocument(const LRV_TreeDoc& doc)
{
    return doc.root == 0 && doc.nodes.size() == 1 && doc.tokens.size() == 1 && doc.nodes[0].type == 0 &&
           doc.nodes[0].index == 0 && doc.nodes[0].next == 0 && doc.nodes[0].child == 0 &&
           doc.tokens[0].length == 0 && doc.tokens[0].flags == 0 && doc.tokens[0].text == nullptr;
}

struct ParseCase {
    std::string text;
    bool ok;
    std::string printed;
};

// The pair in an error is line and column, both counted from 1: in "size : 40" the unquoted number
// starts at column 8. A missing bracket is reported at the last token read, so "{ a" gives 1 : 3,
// where the a stands. A lexer fault prints its own line, and the parser adds a second one for the
// same place.
std::vector<ParseCase> ParseCases()
{
    // Depth 128 is the deepest that parses. The 129th opening bracket is refused where it stands,
    // so 129 brackets and 100000 brackets give the same message at column 129.
    const std::string deep128 = std::string(128, '{') + std::string(128, '}');
    const std::string deep129 = std::string(129, '(') + std::string(129, ')');
    return {
        {"", true, ""},
        {"// only a comment\n", true, ""},
        {" \n\t/* unterminated", true, ""},
        {"a : b = c", true, ""},
        {"size : '40' other : \"40\"", true, ""},
        {"k : [[a \"q\" \\n]] { } ( ) [ ] < >", true, ""},
        {"name : config/ui/editor.ui a-b.c : x", true, ""},
        {"a::b", false, "[Error] ( 1 : 2 ) : unsupported list type\n"},
        {"size : 40", false, "[Error] ( 1 : 8 ) : unsupported list type\n"},
        {"{ a", false, "[Error] ( 1 : 3 ) : expect }\n"},
        {"( a", false, "[Error] ( 1 : 3 ) : expect )\n"},
        {"[ a", false, "[Error] ( 1 : 3 ) : expect ]\n"},
        {"< a", false, "[Error] ( 1 : 3 ) : expect >\n"},
        {"a :", false, "[Error] ( 1 : 3 ) : empty list\n"},
        {"a\n  b :\n", false, "[Error] ( 2 : 5 ) : empty list\n"},
        {"{ a )", false, "[Error] ( 1 : 5 ) : unsupported list type\n"},
        {"a , b", false, "[Error] ( 1 : 3 ) : unsupported list type\n"},
        {"x `", false,
         "[Error] LRV_Lexer :: ( 1 : 3 ) : undefined punctuation\n"
         "[Error] ( 1 : 3 ) : unsupported list type\n"},
        {"a : \"open", false,
         "[Error] LRV_Lexer :: ( 1 : 5 ) : string no trailing \"\n"
         "[Error] ( 1 : 5 ) : unsupported list type\n"},
        {"{ a : b\n  c : [-[x]] }", false,
         "[Error] LRV_Lexer :: ( 2 : 7 ) : string block no trailing ]---]\n"
         "[Error] ( 2 : 7 ) : unsupported list type\n"},
        {deep128, true, ""},
        {deep129, false, "[Error] ( 1 : 129 ) : lists nested too deep\n"},
        {std::string(100000, '{'), false, "[Error] ( 1 : 129 ) : lists nested too deep\n"},
    };
}

TEST(TreeDoc, ParseResultsAndErrorLines)
{
    for (const ParseCase& c : ParseCases()) {
        // Shortened because one case is 100000 brackets long.
        SCOPED_TRACE(c.text.substr(0, 40));
        LRV_TreeDoc doc;
        ASSERT_TRUE(doc.Parse("stale : content")); // a failed parse must not keep this
        ParseResult r = ParseCaptured(&doc, c.text.c_str());
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.printed, c.printed);
        if (!c.ok) {
            EXPECT_TRUE(IsEmptyDocument(doc));
        }
    }
}

struct Rec {
    int type, index, next, child;
    bool operator==(const Rec&) const = default;
};

// Copies the records into a type with a defaulted ==, so a whole layout can be compared in one
// check.
std::vector<Rec> Records(const LRV_TreeDoc& doc)
{
    std::vector<Rec> out;
    for (const LRV_TreeDocNode& n : doc.nodes)
        out.push_back({n.type, n.index, n.next, n.child});
    return out;
}

// For a value, child is its token number; for a list or chain it is the node of its first element.
// In the first text, b is node 3 with token 2 and links to c at node 4. The brackets and the colon
// take no token, which leaves nil, a, b and c: four tokens.
TEST(TreeDoc, NodeLayout)
{
    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse("a : { b c }"));
    // Reading order: a value when read, a list at its opening bracket, a
    // chain after its elements, the root last.
    const std::vector<Rec> expected = {
        {0, 0, 0, 0},  // nil
        {1, 1, 2, 1},  // a
        {0, 2, 0, 3},  // { b c }
        {1, 3, 4, 2},  // b
        {1, 4, 0, 3},  // c
        {-4, 5, 0, 1}, // a : {...}
        {0, 6, 0, 5},  // root
    };
    EXPECT_EQ(Records(doc), expected);
    EXPECT_EQ(doc.root, 6);
    ASSERT_EQ(doc.tokens.size(), 4u);
    EXPECT_EQ(doc.tokens[0].text, nullptr);
    EXPECT_TRUE(doc.tokens[3].Equals("c"));

    // Parsing again replaces the earlier records. The list {} at node 1 links to node 5, the
    // chain, and not to node 2, since ( x ) and [ ] are elements inside that chain.
    ASSERT_TRUE(doc.Parse("{} ( x ) = [ ] y"));
    const std::vector<Rec> lists = {
        {0, 0, 0, 0},
        {0, 1, 5, 0},  // {}
        {-1, 2, 4, 3}, // ( x )
        {1, 3, 0, 1},  // x
        {-2, 4, 0, 0}, // [ ]
        {-4, 5, 6, 2}, // ( x ) = [ ]
        {1, 6, 0, 2},  // y
        {0, 7, 0, 1},  // root
    };
    EXPECT_EQ(Records(doc), lists);

    ASSERT_TRUE(doc.Parse("  /* nothing */  "));
    EXPECT_TRUE(IsEmptyDocument(doc));
    EXPECT_TRUE(doc.Root().IsNil());
}

TEST(TreeDoc, ElementWalkAndTexts)
{
    // Escapes are decoded in both kinds of quotes, while the bracketed block keeps its backslash
    // and inner quotes as written.
    const char* text = "k : 'it\\'s' : \"tab\\t\" : [--[raw \\n 'q']--] solo";
    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse(text));
    std::vector<std::string> entries;
    for (LRV_TreeNode entry : doc.Root()) {
        std::string texts;
        // A value walks as itself alone, though its record links to the next entry.
        for (LRV_TreeNode element : entry)
            texts.append("<").append(element.GetText()).append(">");
        entries.push_back(texts);
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"<k><it's><tab\t><raw \\n 'q'>", "<solo>"}));
    EXPECT_EQ(doc.Root().GetText(), "");
    EXPECT_EQ(doc.Root().FirstElement().GetText(), "");     // the chain itself
    EXPECT_EQ(doc.Root().FirstElement().Child().GetText(), "k");
    // Adds 1 or 2 for a step, so 0 proves that a nil node is walked without a single step.
    int walked = 0;
    for (LRV_TreeNode e : LRV_TreeNode())
        walked += e.IsNil() ? 1 : 2;
    EXPECT_EQ(walked, 0);
}

TEST(TreeDoc, FindChildIgnoresCase)
{
    const char* text =
        "global : { x : '1' }\n"
        "camera-control : { left : 'A' }\n"
        "solo\n"
        "a : b : c\n"
        "{ k v }\n"
        "global : 'second'\n";
    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse(text));
    LRV_TreeNode root = doc.Root();

    // Of two entries with the same key the first wins: the second global is a string and would
    // fail the list check.
    LRV_TreeNode global = root.FindChild("Global");
    ASSERT_TRUE(global.IsList());
    EXPECT_EQ(global.FindChild("X").GetText(), "1");
    EXPECT_EQ(root.FirstElement().Child().GetText(), "global"); // the key as written

    LRV_TreeNode cam = root.FindChild("CAMERA-CONTROL");
    ASSERT_TRUE(cam.IsList());
    EXPECT_EQ(cam.FindChild("left").GetText(), "A");

    // The result is the element after the key, still linked to the rest of its chain, so Next
    // reaches c.
    LRV_TreeNode b = root.FindChild("a");
    EXPECT_EQ(b.GetText(), "b");
    EXPECT_EQ(b.Next().GetText(), "c");

    // A nested list's first entry acts as its key.
    EXPECT_EQ(root.FindChild("K").GetText(), "v");

    // An entry without a second element has nothing to return. Lookups on a nil node or a plain
    // value give nil as well, so calls can be chained without a check between them.
    EXPECT_TRUE(root.FindChild("solo").IsNil());
    EXPECT_TRUE(root.FindChild("missing").IsNil());
    EXPECT_EQ(root.FindChild("missing").GetText(), "");
    EXPECT_TRUE(b.FindChild("c").IsNil());
    EXPECT_TRUE(LRV_TreeNode().FindChild("a").IsNil());
    EXPECT_TRUE(root.FindChild("missing").FindChild("x").IsNil());
}

TEST(TreeDoc, Print)
{
    struct Case {
        const char* text;
        const char* printed;
    };
    // A value ends without a line break, which is why 'b' and 'c' share a line and the closing
    // brace follows them directly.
    const Case cases[] = {
        {"", "{nil}"},
        {"a : b", "{\n  'a' : 'b'\n}"},
        {"a : { b c }", "{\n  'a' : {\n    'b'    'c'  }\n}"},
        {"( x ) [ ] < \"q\\x41\" >", "{\n  (\n    'x'  )  [\n  ]  <\n    'qA'  >}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LRV_TreeDoc doc;
        ASSERT_TRUE(doc.Parse(c.text));
        EXPECT_EQ(PrintCaptured(doc.Root(), 0), c.printed);
    }

    LRV_TreeDoc doc;
    ASSERT_TRUE(doc.Parse("a : b"));
    // A chain printed by itself puts no indent before its first element, even when given 4, but
    // does end its line.
    EXPECT_EQ(PrintCaptured(doc.Root().FirstElement(), 4), "'a' : 'b'\n");
    EXPECT_EQ(PrintCaptured(doc.Root().FindChild("a"), 0), "'b'");
}


// Texts written as keys and literals come back unchanged from the parser.
TEST(TreeDoc, WrittenKeysAndLiteralsReadBack)
{
    // The literals are split after \x01 and \x7f because C++ would otherwise read the letters and
    // digits that follow as part of the hex escape.
    const std::string texts[] = {"", "plain", "it's", "two\nlines", "back\\slash\\", "tab\there\r",
                                 std::string("\x01" "abc", 4), "\x7f" "1f", "caf\xc3\xa9", "]] | del | [[",
                                 "\"quoted\"", "a//b", "1st", "x y", "_id", "dir/a-b.c"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        // Writes the text three ways into one list: as a key, as that key's value and as an entry
        // of its own. An empty text gets the key k instead.
        const std::string text = "b : { " + TreeKeyText(t.empty() ? "k" : t) + " = " + QuoteTreeLiteral(t) + "\n " +
                                 QuoteTreeLiteral(t) + " }";
        LRV_TreeDoc doc;
        ASSERT_TRUE(doc.Parse(text.c_str())) << text;
        int n = 0;
        for (const LRV_TreeNode entry : doc.Root().FindChild("b")) {
            const LRV_TreeNode key = entry.FirstElement();
            if (n++ == 0) {
                EXPECT_EQ(key.GetText(), t.empty() ? "k" : t);
                EXPECT_EQ(key.Next().GetText(), t);
            } else {
                EXPECT_EQ(key.GetText(), t);
            }
        }
        // A badly quoted text could split into more entries, so the count is checked too.
        EXPECT_EQ(n, 2);
    }
    // Keys that read back as one name stay bare; the rest are quoted.
    EXPECT_EQ(TreeKeyText("_mode"), "_mode");
    EXPECT_EQ(TreeKeyText("a.b-c/d"), "a.b-c/d");
    EXPECT_EQ(TreeKeyText("1st"), "'1st'");
    EXPECT_EQ(TreeKeyText("x y"), "'x y'");
    EXPECT_EQ(QuoteTreeLiteral(std::string("a\0b", 3)), "'ab'");
    // The letter a is a hex digit, and right after a hex escape it is escaped as well; in 'ab'
    // above it stays plain.
    EXPECT_EQ(QuoteTreeLiteral("\x01" "a"), "'\\x01\\x61'");
}

} // namespace
