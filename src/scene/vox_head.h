#pragma once

// What the first bytes of a scene file tell without reading it whole. Our
// writer puts the dictionary META first (WriteVoxFile), and these first in
// it, whatever its other pairs hold, so that they lie within the file's
// first kFileHeadBytes (base/file.h):
//   "_content_digest"  the file's content mark (LRV_XiffWriter::
//                      WriteContentMark): the digest of the bytes as written,
//                      this value as zeros among them. The same content
//                      written again gives the same mark, another content
//                      another, so the file's first bytes tell its content
//                      from any other (base/file_safety/kept_copies.h)
//   "_backup_work"     in an automatic backup only, right after it:
//                      "unsaved" as every backup is written, "settled" once
//                      a quit has kept it, the user saved or declined the
//                      work it gives back, or the work went back to the
//                      state last saved (editor/file_safety/backup_store.h); changed in
//                      place, the two words being of one length
//   "_source_digest"   in an automatic backup only, right after that: the
//                      digest of the bytes of the user's file whose work it
//                      holds (DigestOfFileBytes), as that file was when the
//                      work was last in step with it (editor/file_safety/backup_files.h)
//   "_source_identity" in an automatic backup only, right after that: that
//                      file's identity (base/file_safety/file_identity.h, IdentityText):
//                      its device, inode and birth time where kept, which
//                      tell the file renamed or moved from a copy of it
//                      (editor/file_safety/backup_store.h, WhoseWork); the path of that
//                      file ("_source_file") comes later and may be long
// Other readers skip keys they do not know; files of other writers, and of
// earlier versions, hold neither key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The key of the content mark.
inline constexpr char kVoxDigestKey[] = "_content_digest";
inline constexpr char kVoxBackupWorkKey[] = "_backup_work";
inline constexpr char kVoxSourceDigestKey[] = "_source_digest";
inline constexpr char kVoxSourceIdentityKey[] = "_source_identity";
inline constexpr char kVoxSourceFileKey[] = "_source_file";
inline constexpr char kBackupWorkUnsaved[] = "unsaved";
inline constexpr char kBackupWorkSettled[] = "settled";
// A value of the first chunk's dictionary and where its first byte lies in
// the file.
struct QD_VoxHeadValue {
    std::string value;
    int64_t offset = -1;
};

// From the first bytes of a file: the value of the key in its first chunk,
// when the file is a scene file whose first chunk is META and the pair lies
// whole within the bytes; false otherwise (any bytes at all).
bool FindVoxHeadValue(const uint8_t* bytes, size_t size, std::string_view key, QD_VoxHeadValue* out);
// The same from the first bytes of the open file (kFileHeadBytes,
// base/file.h).
bool ReadVoxHeadValue(int fd, std::string_view key, QD_VoxHeadValue* out);
// Whether a text is a digest as the writer puts it: kContentDigestSize
// lowercase hex digits.
bool IsVoxDigestText(std::string_view text);

// The digest of the open file's bytes as they are now, read from its start
// to its end, the content mark's own bytes counted as zeros: a file of ours
// that nothing changed since it was written gives its mark, a file changed
// in any byte (also one that kept its mark) another digest, and a file of
// another writer the digest of its bytes. This, not the mark, tells whether
// a file is the one the work last had. Empty when it cannot be read.
std::string DigestOfFileBytes(int fd);
