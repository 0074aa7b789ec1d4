#pragma once

// String-to-string dictionary of UI attributes, scene-file dictionaries and
// render and material settings. Keys are case-sensitive. Its iteration order
// is unspecified: nothing written or shown may depend on it.

#include <string>
#include <unordered_map>

#include "base/vec.h"

using LRV_Dict = std::unordered_map<std::string, std::string>;

// The stored value, or a shared empty string when the key is absent. A key
// that is absent but present in another case is printed (followed by a
// newline) once per such key, to point at the misspelling; it is never used.
const std::string& GetDictValue(const LRV_Dict& dict, const std::string& key);
// Exact lookup; *out is written only when the key is present.
bool TryGetDictValue(const LRV_Dict& dict, const std::string& key, std::string* out);

// Typed getters: false when the key is empty, absent or its value does not
// parse; *out is written only on success.
bool GetDictInt(const LRV_Dict& dict, const std::string& key, int* out);
bool GetDictFloat(const LRV_Dict& dict, const std::string& key, float* out);
bool GetDictColor(const LRV_Dict& dict, const std::string& key, LRV_RGBA8* out);
bool GetDictVec3(const LRV_Dict& dict, const std::string& key, LRV_Vec3f* out);
// One number alone fills all four components; otherwise exactly four.
bool GetDictVec4(const LRV_Dict& dict, const std::string& key, float out[4]);

// dst[key] = value for every pair of src; other pairs of dst stay.
void MergeDict(LRV_Dict* dst, const LRV_Dict& src);
