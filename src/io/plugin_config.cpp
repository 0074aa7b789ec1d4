#include "io/plugin_config.h"

#include "base/file.h"

void QD_ConfigSection::Load(const std::string& configFile, const char* section)
{
    node = LRV_TreeNode();
    doc.Clear();
    // Without the file each plug-in keeps its defaults, and nothing is said.
    std::string quiet;
    if (!ReadWholeFile(&text, configFile, &quiet))
        return;
    if (doc.Parse(text.data()))
        node = doc.Root().FindChild(section);
}
