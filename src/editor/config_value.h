#pragma once

// Typed reads of the values of "config.txt": each takes the value node that
// LRV_TreeNode::FindChild returned for a key and writes its output only when
// the value reads.

class LRV_TreeNode;

#include <string>

// The value's text read as an integer (optional sign; decimal, hexadecimal,
// octal or binary digits). False, with *out unchanged, for an empty or
// missing value or one that does not start with an integer.
bool GetConfigInt(const LRV_TreeNode& value, int* out);
// The value's text; false, with *out unchanged, when it is empty.
bool GetConfigString(const LRV_TreeNode& value, std::string* out);
