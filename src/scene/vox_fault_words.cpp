// The faults of a scene file in the user's words: what is wrong, for the
// kinds of damage users meet most, with the reader's own text after it.

#include "scene/vox_file.h"

#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

// 28000 as "28,000".
std::string Grouped(long long n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

struct Words {
    const char* start; // the reader's text begins so
    const char* words;
};

// Longer starts before the shorter ones they begin with.
const Words kWords[] = {
    {"XIFF: failed to read chunk info", "the file ends inside the header of a chunk (cut short)"},
    {"XIFF: chunk header size is invalid", "a chunk gives a negative size"},
    {"XIFF: incorrect header size", "a chunk gives a size past what can be read"},
    {"XIFF: chunk content does not read whole", "a chunk holds less than its fields"},
    {"XIFF: a dictionary gives one key two values", "a key is given twice, with two values"},
    {"XIFF: a dictionary gives a negative pair count", "a chunk gives its values a negative count (they are not read)"},
    {"vox error: file: holds no chunk", "the file holds nothing after its header"},
    {"vox error: main chunk: chunks in its own content",
     "the file's main chunk holds its chunks as its own content (its two sizes swapped?); they are read"},
    {"vox error: main chunk: invalid children size", "the file's main chunk gives a negative size"},
    {"vox error: main chunk: ends inside a chunk",
     "the file's main chunk ends inside one of its chunks (its size is wrong); the chunks are read to the end of the "
     "file"},
    {"vox error: zero bytes where a chunk begins", "the file holds zeros where a chunk begins (an unfinished save?)"},
    {"vox error: chunk: children past the end", "a chunk says it holds more than there is"},
    {"vox error: chunk: invalid children size", "a chunk gives a negative size"},
    {"vox error: xform node: invalid xform node", "a chunk describes a node that is not there"},
    {"vox error: group node: invalid group node", "a chunk describes a node that is not there"},
    {"vox error: shape node: invalid shape node", "a chunk describes a node that is not there"},
    {"vox error: xform node: invalid content", "a node holds a content that is no node"},
    {"vox error: xform node: invalid layer", "a node is on a layer that is not there"},
    {"vox error: invalid layer", "a layer is described that is not there"},
    {"vox error: xform node: invalid frame count", "a node holds no frame"},
    {"vox error: shape node: invalid frame count", "a shape shows no model"},
    {"vox error: group node: invalid child count", "a group gives a wrong number of children"},
    {"vox error: group node: invalid xform node", "a group lists a child that is no node"},
    {"vox error: group node: duplicated xform node", "a node is listed as a child twice"},
    {"vox error: group node: cyclic xform node", "the nodes form a loop"},
    {"vox error: xform node: cyclic content", "the nodes form a loop"},
    {"vox error: group node: graph too deep", "the nodes nest deeper than a scene can hold"},
    {"vox error: group node: lists the root", "a group lists the root node as its child"},
    {"vox error: shape node: invalid model", "a shape shows a model that is not in the file"},
    {"vox error: model: invalid voxel count", "a model gives more voxels than the file holds"},
    {"vox error: model: negative voxel count", "a model gives a negative number of voxels (none are read)"},
    {"vox error: model: voxels after its count",
     "a model holds more voxels than its count gives (those after it are not read)"},
    {"vox error: palette: invalid map", "the palette's order puts two colours in one place (it is not kept)"},
    {"vox error: model: voxels outside its size", "a model holds voxels outside its size"},
    {"vox error: model: voxels at one position", "a model holds two voxels at one place"},
    {"vox error: model: not shown by any shape", "a model is shown by no shape"},
    {"vox error: node: not reached from the root", "nodes are listed by no group"},
    {"vox error: node: described twice", "a node is described twice"},
    {"vox error: no root node", "the file has no root node, so its nodes are not read"},
    {"vox error: root node: on a layer", "the root node is on a layer"},
    {"vox error: root transform is not identity", "the root node is moved"},
    {"vox error: xform node: keys not kept", "keyframes share a frame or have none"},
    {"vox error: shape node: keys not kept", "keyframes share a frame or have none"},
    {"vox error: material: invalid index", "a material has a number outside 1 to 256"},
    {"vox error: material: given twice", "a material is given twice; the later one is kept"},
    {"vox error: camera: invalid slot", "a camera has a slot that is not one of the ten"},
    {"vox error: camera: slot given twice", "a camera slot is given twice; the later one is kept"},
    {"vox error: note: beyond the", "there are more notes than slots"},
    {"vox error: note: invalid count", "the notes are given a negative count (they are not read)"},
    {"vox error: chunk given twice: NOTE", "the notes are given twice; only the later ones are kept"},
    {"vox error: chunk given twice: META", "the animation settings are given twice; only the later ones are kept"},
    {"vox error: chunk given twice: RGBA", "the palette's colours are given twice; only the first ones are kept"},
    {"vox error: chunk given twice: IMAP", "the palette's order is given twice; only the first one is kept"},
    {"vox error: chunk given twice", "a part the file holds once is given twice; only one is kept"},
    {"vox error: unknown chunk", "the file holds a part of a kind this program does not know; a save leaves it out"},
    {"vox error: layer: described twice", "a layer is described twice; the later one is kept"},
    {"vox error: layer: name cut", "a name has blanks at its ends or more than 64 characters (it is cut)"},
    {"vox error: xform node: name cut", "a name has blanks at its ends or more than 64 characters (it is cut)"},
    {"vox error: xform node: invalid rotation", "a node is turned in a way that is no rotation (it is not turned)"},
    {"vox error: xform node: translation out of range", "a node is moved further than a scene can hold"},
    {"vox error: xform node: moved into the scene's range",
     "a node lies beyond the scene's range of -1,000 to 1,000 and is moved inside it"},
    {"vox error: model: size out of range", "a model's size is outside 1 to 256 (it is brought inside)"},
};

// What a value's owner is called in words: "the node \"chimney\"", "node
// 2", "layer 0", "material 7", ...; the name, when the fault gives one,
// before the id.
struct Owner {
    const char* part;  // as the fault names it
    const char* named; // "the node", with the name after it
    const char* bare;  // "node", with the id after it; or the whole owner
    bool hasId;
    bool plural;  // "the render settings hold"
    bool counted; // its chunk gives counts of its values
};

const Owner kOwners[] = {
    {"xform node", "the node", "node", true, false, true},
    {"shape node", "the node", "the shape of node", true, false, true},
    {"group node", "the group", "group", true, false, true},
    {"layer", "the layer", "layer", true, false, true},
    {"material", "the material", "material", true, false, true},
    {"camera", "the camera", "camera", true, false, true},
    {"model", "", "model", true, false, true},
    {"model size", "", "the size of model", true, false, false},
    {"META", "", "the file's settings", false, true, true},
    {"render settings", "", "the render settings", false, true, true},
    {"notes", "", "the notes", false, true, true},
    {"palette", "", "the palette's colours", false, true, false},
    {"palette order", "", "the palette's order", false, false, false},
    {"pack", "", "the animation's model count", false, false, false},
};

// A name as the fault shows it ("\xNN" for each byte outside printable
// ASCII) back as the user wrote it, when that is UTF-8 text without control
// characters; else as shown.
std::string NameAsWritten(const std::string& shown)
{
    std::string name;
    for (size_t i = 0; i < shown.size(); ++i) {
        unsigned byte = 0;
        if (shown.compare(i, 2, "\\x") == 0 && i + 4 <= shown.size() &&
            std::sscanf(shown.c_str() + i + 2, "%2x", &byte) == 1 && std::isxdigit(static_cast<unsigned char>(shown[i + 3]))) {
            name += static_cast<char>(byte);
            i += 3;
        } else {
            name += shown[i];
        }
    }
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return shown;
    return WideToUtf8(Utf8ToWide(name)) == name ? name : shown;
}

// The words of a value the reader did not take ("vox error: <part>: value
// not read as written: <who>: ..." and "... number out of range: ...") and
// of bytes left after a chunk's values ("... bytes after its values: <who>:
// <n>: <chunk id>"), naming their owner as the user knows it; empty for
// another fault.
std::string ValueFaultInWords(const std::string& fault)
{
    static const char kStart[] = "vox error: ";
    static const char* const kWhat[] = {": value not read as written: ", ": number out of range: ",
                                        ": bytes after its values: "};
    if (fault.rfind(kStart, 0) != 0)
        return std::string();
    for (int what = 0; what < 3; ++what) {
        const size_t at = fault.find(kWhat[what]);
        if (at == std::string::npos)
            continue;
        const std::string part = fault.substr(sizeof kStart - 1, at - (sizeof kStart - 1));
        const Owner* owner = nullptr;
        for (const Owner& o : kOwners)
            if (part == o.part)
                owner = &o;
        if (!owner)
            return std::string();
        std::string rest = fault.substr(at + std::strlen(kWhat[what]));
        std::string who = owner->bare;
        if (owner->hasId) {
            size_t n = 0;
            while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9')
                ++n;
            const std::string id = rest.substr(0, n);
            const size_t close = rest.compare(n, 2, " \"") == 0 ? rest.find('"', n + 2) : std::string::npos;
            if (close != std::string::npos && *owner->named)
                who = std::string(owner->named) + " \"" + NameAsWritten(rest.substr(n + 2, close - n - 2)) + "\"";
            else
                who += " " + id;
        }
        const bool plural = owner->plural;
        if (what == 0)
            return who + (plural ? " hold" : " has") +
                   " a value that cannot be read as written (it takes what could be read, or its default)";
        if (what == 1)
            return who + (plural ? " hold" : " has") + " a number too large to be read (it takes its default)";
        // "<n>: <chunk id>" ends the fault, after the owner's id and name.
        const size_t idAt = rest.rfind(": ");
        const size_t countAt = idAt == std::string::npos || idAt == 0 ? std::string::npos : rest.rfind(": ", idAt - 1);
        const long long bytes =
            std::atoll(rest.c_str() + (countAt == std::string::npos ? 0 : countAt + 2));
        return who + (plural ? " hold " : " holds ") + Grouped(bytes) + (bytes == 1 ? " byte" : " bytes") +
               " after " + (plural ? "their" : "its") + " values, which are not read" +
               (owner->counted ? " (a count gives fewer values than follow it)" : "");
    }
    return std::string();
}

} // namespace

std::string VoxFaultInWords(const std::string& fault)
{
    const std::string valueWords = ValueFaultInWords(fault);
    if (!valueWords.empty())
        return valueWords;
    // "... : <end> > <length>": a chunk, or the main chunk, runs past the
    // end of the file.
    long long end = 0, length = 0;
    const char* last = std::strrchr(fault.c_str(), ':');
    if ((fault.rfind("XIFF: incorrect file size", 0) == 0 ||
         fault.rfind("vox error: main chunk: past the end of the file", 0) == 0) &&
        last && std::sscanf(last, ": %lld > %lld", &end, &length) == 2)
        return "the file ends at byte " + Grouped(length) + " of " + Grouped(end) + " (cut short)";
    // "vox error: main chunk: ... after it: <end> < <length>".
    if (fault.rfind("vox error: main chunk: zero bytes after it", 0) == 0 && last &&
        std::sscanf(last, ": %lld < %lld", &end, &length) == 2)
        return "the file holds " + Grouped(length - end) + " zero " + (length - end == 1 ? "byte" : "bytes") +
               " after its scene (an unfinished save?)";
    if (fault.rfind("vox error: main chunk: bytes after it", 0) == 0 && last &&
        std::sscanf(last, ": %lld < %lld", &end, &length) == 2)
        return "the file's main chunk ends at byte " + Grouped(end) + " of " + Grouped(length) +
               " (the chunks after it are read)";
    // "vox error: main chunk: own content not read: <bytes> of <size>".
    long long bytes = 0;
    if (fault.rfind("vox error: main chunk: own content not read", 0) == 0 && last &&
        std::sscanf(last, ": %lld of", &bytes) == 1)
        return "the file's main chunk holds " + Grouped(bytes) + (bytes == 1 ? " byte" : " bytes") +
               " of its own that are no chunks, which are not read";
    for (const Words& w : kWords)
        if (fault.rfind(w.start, 0) == 0)
            return w.words;
    return "a part of the file could not be read";
}

std::string VoxFaultsInWords(const LRV_FaultList& faults)
{
    if (faults.Empty())
        return std::string();
    // What the main chunk says of the file (its size, its content, what
    // follows it) explains the faults met in reading it: it leads.
    auto lead = std::find_if(faults.kept.begin(), faults.kept.end(), [](const std::string& f) {
        return f.rfind("vox error: main chunk:", 0) == 0 || f.rfind("vox error: file:", 0) == 0;
    });
    const std::string& first = lead != faults.kept.end() ? *lead : faults.kept.front();
    std::string text = VoxFaultInWords(first) + ": \"" + first + "\"";
    const size_t more = faults.Count() - 1;
    if (more > 0)
        text += ", and " + Grouped(static_cast<long long>(more)) + (more == 1 ? " more fault" : " more faults");
    return text;
}
