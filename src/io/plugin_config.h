#pragma once

// The options of a plug-in come from its own section of "config.txt"
// (io_2d, io_iso, io_ply ...). A QD_ConfigSection holds the parsed file and
// a handle on one section; a missing file, a file that does not parse or a
// missing section give the nil handle, and every option keeps its default.

#include "base/tree_document.h"

#include <string>
#include <vector>

class QD_Plugin;

struct QD_ConfigSection {
    QD_ConfigSection() = default;
    QD_ConfigSection(const QD_ConfigSection&) = delete;
    QD_ConfigSection& operator=(const QD_ConfigSection&) = delete;

    std::vector<char> text;  // the document points into it
    LRV_TreeDoc doc;
    LRV_TreeNode node;

    // Reads the file and finds the section (names compare ignoring case).
    void Load(const std::string& configFile, const char* section);
};

// A new plug-in of class T with its options read from T's section of the
// configuration file: the factory of the registry rows of configurable
// plug-ins. T has a default constructor, kConfigSection and ReadOptions.
template <typename T>
QD_Plugin* NewConfiguredPlugin(const std::string& configFile)
{
    QD_ConfigSection section;
    section.Load(configFile, T::kConfigSection);
    T* plugin = new T;
    plugin->ReadOptions(section.node);
    return plugin;
}
