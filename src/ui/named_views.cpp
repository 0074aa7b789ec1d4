/*
 * Turns a word list into calls on views: it splits the whole list first, then searches the
 * window's tree word by word.
 */
#include "ui/named_views.h"

#include <vector>

#include "base/lexer.h"
#include "ui/view.h"
#include "ui/window.h"

void UI_ForEachNamedView(UI_View* from, const std::string& names, const std::function<void(UI_View*)>& action)
{
    if (!from || !from->window || !from->window->GetRoot())
        return;
    // Words first: an action may change the tree.
    std::vector<std::string> words;
    LRV_Lexer lexer(names.c_str(), LRV_LEX_TREE_DOC_OPTIONS & ~LRV_LEX_PRINT_ERRORS);
    LRV_Token token;
    while (lexer.NextToken(&token)) {
        std::string word;
        token.GetText(&word);
        if (!word.empty())
            words.push_back(word);
    }
    for (const std::string& word : words) {
        // The root is fetched again for each word because the previous action may have replaced
        // it; from must outlive the actions.
        UI_View* root = from->window ? from->window->GetRoot() : nullptr;
        if (UI_View* v = UI_View::FindView(root, word, &UI_View::classInfo))
            action(v);
    }
}
