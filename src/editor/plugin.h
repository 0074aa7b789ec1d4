#pragma once

// File plug-ins: every import and export format other than the scene file is a
// small stateless QD_Plugin made on demand by a registry row's factory. The
// environment keeps two ordered registries (every format, and the formats the
// export dialog offers); lookups take the first matching row, keys before
// extensions.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LRV_Image;
struct QD_PaletteModel;
struct QD_Transform;

class QD_Plugin {
public:
    virtual ~QD_Plugin() = default;

    // Each operation returns false when the format lacks it or when it fails.
    virtual bool ImportModel(const char* path, const char* options, QD_PaletteModel* out);
    virtual bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                             const QD_Transform* transform);
    virtual bool ImportImage(const char* path, const char* options, LRV_Image* out);
    virtual bool ExportImage(const char* path, const char* options, const LRV_Image* image);
    // Every file an ExportModel to path writes, the one path names (as the
    // format completes it) first: path alone unless the format writes files
    // beside it. Known before anything is written, so that the user is asked
    // once about every file that would be replaced.
    virtual std::vector<std::string> ExportFiles(const std::string& path) const;

    // Filled by QD_PluginRegistry::Create from the row that made the plug-in.
    std::string key;
    std::string description;
    std::string extension;
};

struct QD_PluginEntry {
    std::string key;
    std::string extension;
    std::string description;
    std::function<QD_Plugin*()> factory;
};

class QD_PluginRegistry {
public:
    void Add(const std::string& key, const std::string& extension, const std::string& description,
             std::function<QD_Plugin*()> factory);
    // Index of the first row whose key equals the text exactly, -1 when none.
    int IndexOfKey(const std::string& key) const;
    // A new plug-in from the first row whose key, or else extension, equals the
    // name; prints "[Error] failed to load plugin : <name>" and returns null
    // when no row matches.
    std::shared_ptr<QD_Plugin> Create(const std::string& name) const;
    // The plug-in that reads the file the path names, by its extension
    // (Create); null when none does, with an error line that names the file
    // and why: its name has no extension, or no plug-in takes that one.
    std::shared_ptr<QD_Plugin> CreateToRead(const std::string& path) const;
    // A new plug-in from the row at the index (no lookup), null when out of range.
    std::shared_ptr<QD_Plugin> CreateAt(int index) const;
    // "<description> (*.<ext>)\0*.<ext>\0" per row, then one more NUL; with
    // a row index, for that row alone (none when it is out of range).
    void BuildDialogFilter(std::vector<char>& out, int onlyRow = -1) const;

    std::vector<QD_PluginEntry> rows;
};
