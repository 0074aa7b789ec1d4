#pragma once

// The values of a scene file's attribute dictionaries as the reader takes
// them. A value is taken as written when it is what a writer writes:
//   integer  one integer ("%d"); a flag is one, nonzero for set
//   pair     two integers, or one that fills both
//   triple   three integers, or one that fills all three (GetDictVec3i)
//   colour   three or four integers of 0..255: red, green, blue, alpha
// Any other value is a fault of the reader, said once a value with what it
// belongs to (a node, a layer, a material, a camera, and its id and name),
// the key and the value: what
// could be read of it is taken (the leading integers, a colour's components
// clamped into 0..255, a missing one 0), and a value of which nothing can
// be read is not taken at all (the attribute keeps its default). An integer
// beyond int is said as out of range, and is never read.

#include "base/dict.h"
#include "base/vec.h"
#include "base/xiff.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The bytes that the reader of the open chunk left after the values it read
// (LRV_XiffReader::LeftOver: a count that passed over them), a fault of
// what the chunk describes, named as QD_VoxValues names it:
//   vox error: <part>: bytes after its values: <who>: <n>: <chunk id>
// Nothing when none are left.
void SayBytesLeftOver(LRV_XiffReader& reader, const char* part, int id = -1, const std::string& name = std::string());

class QD_VoxValues {
public:
    // part: what the dictionary belongs to as the faults name it ("xform
    // node", "layer", "META", "material", "camera", "render settings"); id:
    // its id, or -1 when it has none; name: the name the user gave it, if
    // any. The faults read
    //   vox error: <part>: value not read as written: <who>: <key>: <value>
    //   vox error: <part>: number out of range: <who>: <key>: <value>
    // where <who> is the id, then the name in double quotes when there is
    // one ("2 \"chimney\""), and is left out with its ": " when there is
    // neither; the name's bytes as PrintableBytes shows them, a double quote
    // as \x22.
    QD_VoxValues(LRV_XiffReader& reader, const LRV_Dict& dict, const char* part, int id = -1,
                 std::string name = std::string())
        : m_reader(reader), m_dict(dict), m_part(part), m_id(id), m_name(std::move(name))
    {
    }

    // Each is false, out unchanged, when the key is missing or nothing of
    // its value can be read; true when out holds what was read.
    bool Int(const char* key, int& out);
    bool Pair(const char* key, int32_t out[2]);
    bool GetDictVec3i(const char* key, int32_t out[3]);
    bool Colour(const char* key, LRV_RGBA8& out);
    // The key's value is not taken as it is for a reason of the caller's (a
    // model that is not in the file, a frame outside the range): the fault,
    // unless the value was said already.
    void NotTaken(const char* key);

private:
    // The key's value, or null when the key is missing or holds an integer
    // beyond int (that one said).
    const std::string* Value(const char* key);
    void Say(const char* what, const char* key, const std::string& value);

    LRV_XiffReader& m_reader;
    const LRV_Dict& m_dict;
    const char* m_part;
    int m_id;
    std::string m_name;
    std::vector<std::string> m_said; // the keys whose value was said
};
