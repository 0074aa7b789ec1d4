#pragma once

// The material of a palette index: a surface type, a medium type and ten
// parameters, with the clamping every record passes through and the ordered
// key/value form that scene files and settings files carry.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/dict.h"

struct qd_mtl_t {
    int32_t type;      // 0 "_diffuse", 1 "_emit", 2 "_blend", 3 "_metal", 4 "_glass", 5 "_media"
    int32_t mediaType; // 0 "_absorb", 1 "_scatter", 2 "_emit", 3 "_sss"
    float params[10];  // indexed by QD_MaterialParam
};
static_assert(sizeof(qd_mtl_t) == 48, "qd_mtl_t is a 48-byte record");

enum QD_MaterialParam {
    kMtlTrans = 0,
    kMtlMetal,
    kMtlRough,
    kMtlRi,
    kMtlSp,
    kMtlG,
    kMtlD,
    kMtlEmit,
    kMtlFlux,
    kMtlLdr,
    kMtlParamCount
};

// Null-terminated name tables.
extern const char* const QD_MaterialTypeNames[7];
extern const char* const QD_MediaTypeNames[5];
extern const char* const QD_MaterialParamKeys[11];

// Upper ends of the open-ended parameters (the ranges of the material panel),
// so that every number a record holds, and a file gets, is finite.
constexpr float kMaxMaterialRi = 10.0f;
constexpr float kMaxMaterialSp = 10.0f;
constexpr float kMaxMaterialD = 9999.0f;
constexpr float kMaxMaterialFlux = 4.0f;

// The table of materials shared by the editor, the path tracer and the scene
// file: record i belongs to palette index i (1..255); record 0 is fixed and
// record 256 is one further record stored with the scene.
struct QD_Material {
    static constexpr int kCount = 512;
    std::vector<qd_mtl_t> records;

    QD_Material();
    void SetDefaults();

    qd_mtl_t& operator[](int i) { return records[size_t(i)]; }
    const qd_mtl_t& operator[](int i) const { return records[size_t(i)]; }
};

// The default of record i (record 0 differs from the rest).
qd_mtl_t DefaultMaterial(int index);
// Clamps a record in place; index selects the rules of records 0 and 256.
void ValidateMaterial(qd_mtl_t& m, int index);
// Whether the record, as ValidateMaterial takes it, is the default of record
// index: what a reader gives a record that a file does not store.
bool IsDefaultMaterial(const qd_mtl_t& m, int index);
// Appends the record's pairs (only those that differ from neutral values),
// its parameters clamped as ValidateMaterial clamps them, each number in the
// shortest text that reads back as the same value.
void WriteMaterialDict(const qd_mtl_t& m, std::vector<std::pair<std::string, std::string>>& out);
// Replaces m with the record the dictionary describes (also reading the keys
// of the older material model), then validates it. notTaken, when given,
// receives each key whose value is not taken as written: a type name of
// neither model, a number of which nothing or only a part can be read, a
// medium number outside 0..3 (what can be read is taken; a number held into
// its range is taken).
void ReadMaterialDict(qd_mtl_t& m, const LRV_Dict& dict, int index, std::vector<std::string>* notTaken = nullptr);
