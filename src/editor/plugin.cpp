/*
 * Keeps the table of file formats and makes plug-ins from it. Lookups by name or by a file's
 * extension end in CreateAt, which runs the row's factory and copies the row's texts onto the new
 * object. The base operations all refuse, so a format overrides just those it supports.
 */
#include "editor/plugin.h"

#include "base/log.h"
#include "base/path.h"
#include "base/text.h"

bool QD_Plugin::ImportModel(const char*, const char*, QD_PaletteModel*) { return false; }
bool QD_Plugin::ExportModel(const char*, const char*, const QD_PaletteModel*, const QD_Transform*) { return false; }
bool QD_Plugin::ImportImage(const char*, const char*, LRV_Image*) { return false; }
bool QD_Plugin::ExportImage(const char*, const char*, const LRV_Image*) { return false; }
std::vector<std::string> QD_Plugin::ExportFiles(const std::string& path) const { return {path}; }

void QD_PluginRegistry::Add(const std::string& key, const std::string& extension, const std::string& description,
                            std::function<QD_Plugin*()> factory)
{
    rows.push_back(QD_PluginEntry{key, extension, description, std::move(factory)});
}

int QD_PluginRegistry::IndexOfKey(const std::string& key) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].key == key)
            return int(i);
    return -1;
}

std::shared_ptr<QD_Plugin> QD_PluginRegistry::CreateAt(int index) const
{
    if (index < 0 || size_t(index) >= rows.size() || !rows[size_t(index)].factory)
        return nullptr;
    const QD_PluginEntry& row = rows[size_t(index)];
    // The shared pointer takes ownership, so a factory must return a newly allocated object or
    // null.
    std::shared_ptr<QD_Plugin> plugin(row.factory());
    if (plugin) {
        plugin->key = row.key;
        plugin->extension = row.extension;
        plugin->description = row.description;
    }
    return plugin;
}

std::shared_ptr<QD_Plugin> QD_PluginRegistry::Create(const std::string& name) const
{
    int index = IndexOfKey(name);
    // Skipped when a key matched, and ended by the first extension that matches. With rows (key a,
    // extension x) and (key x, extension y), the name x gives the second row.
    for (size_t i = 0; index < 0 && i < rows.size(); ++i)
        if (rows[i].extension == name)
            index = int(i);
    if (index < 0) {
        LogErrorPath("failed to load plugin", name); // a file's extension
        return nullptr;
    }
    return CreateAt(index);
}

std::shared_ptr<QD_Plugin> QD_PluginRegistry::CreateToRead(const std::string& path) const
{
    const std::string extension = GetFileExtension(path);
    if (extension.empty()) {
        LogError("cannot read %s: its name has no extension to tell its kind", EscapeLineBreaks(path).c_str());
        return nullptr;
    }
    // For an extension without a row, Create has already logged its own line; the one below adds
    // the path.
    std::shared_ptr<QD_Plugin> plugin = Create(extension);
    if (!plugin)
        LogError("cannot read %s: this program reads no \".%s\" files", EscapeLineBreaks(path).c_str(),
                 EscapeLineBreaks(extension).c_str());
    return plugin;
}

void QD_PluginRegistry::BuildDialogFilter(std::vector<char>& out, int onlyRow) const
{
    out.clear();
    auto append = [&out](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back('\0');
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        if (onlyRow >= 0 && int(i) != onlyRow)
            continue;
        // A row described as Mesh with extension obj gives the text "Mesh (*.obj)" and then the
        // pattern "*.obj", each ended by a NUL.
        append(rows[i].description + " (*." + rows[i].extension + ")");
        append("*." + rows[i].extension);
    }
    // This extra NUL ends the whole list; without rows it is the only character.
    out.push_back('\0');
}
