// Parses arbitrary text as a tree document, walks and queries it, prints it,
// and parses the printed text again: it must give the same tree whenever no
// value holds a quote or a backslash (which the printed form does not escape).

#include "base/tree_document.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Walks every node reachable from the handle; returns false when a value text
// would not survive printing. Tracks the deepest list.
bool Walk(const LRV_TreeNode& node, int depth, int* maxDepth)
{
    Check(node.node.index >= 0 && static_cast<size_t>(node.node.index) < node.doc->nodes.size());
    if (node.IsValue()) {
        std::string text = node.GetText();
        return text.find('\'') == std::string::npos && text.find('\\') == std::string::npos;
    }
    if (node.IsList() && depth > *maxDepth)
        *maxDepth = depth;
    bool printable = true;
    int count = 0;
    for (LRV_TreeNode element : node) {
        Check(++count <= static_cast<int>(node.doc->nodes.size()));
        if (!Walk(element, node.IsList() ? depth + 1 : depth, maxDepth))
            printable = false;
        if (element.IsValue())
            (void)node.FindChild(element.GetText().c_str());
    }
    return printable;
}

bool SameTree(const LRV_TreeNode& a, const LRV_TreeNode& b)
{
    if (a.node.type != b.node.type || a.IsNil() != b.IsNil())
        return false;
    if (a.IsValue())
        return a.GetText() == b.GetText();
    LRV_TreeNode::Iterator ia = a.begin(), ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib)
        if (!SameTree(*ia, *ib))
            return false;
    return ia == a.end() && ib == b.end();
}

std::string PrintToString(const LRV_TreeNode& node)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    Check(memory != nullptr);
    FILE* saved = stdout;
    stdout = memory;
    node.Print(0);
    stdout = saved;
    std::fclose(memory);
    std::string out(buffer, size);
    std::free(buffer);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Parse errors are printed to standard output; keep the fuzzer's log readable.
    Check(QuietStdout());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    LRV_TreeDoc doc;
    if (!doc.Parse(text.c_str())) {
        Check(doc.root == 0 && doc.nodes.size() == 1 && doc.tokens.size() == 1);
        return 0;
    }
    LRV_TreeNode root = doc.Root();
    if (root.IsNil())
        return 0;
    int maxDepth = 0;
    bool printable = Walk(root, 0, &maxDepth);

    std::string printed = PrintToString(root);
    LRV_TreeDoc again;
    bool reparsed = again.Parse(printed.c_str());
    // The printed root gains one level of braces.
    if (printable && maxDepth < LRV_TREE_MAX_DEPTH) {
        Check(reparsed);
        Check(SameTree(root, again.Root().FirstElement()));
    }
    return 0;
}
