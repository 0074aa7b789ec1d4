#include "io/plugin_config.h"

#include "base/file.h"

void QD_ConfigSection::Load(const std::string& configFile, const char* section)
{
    node = LRV_TreeNode();
    doc.Clear();
    if (!ReadWholeFile(&text, configFile))
        return;
    if (doc.Parse(text.data()))
        node = doc.Root().FindChild(section);
}
