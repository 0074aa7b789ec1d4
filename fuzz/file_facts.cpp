// What the program believes of a file from bytes it did not write itself: a
// record file of the cache's record folder (a file's facts where its file
// system keeps no extended attributes), the note of a file written through
// (an attribute or a record's text) and the first bytes of a scene file (its
// content mark, a backup's word). Any bytes read as no record, no note or no
// value, never past the bytes given; what reads as one is written back the
// same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/file_safety/file_records.h"
#include "scene/vox_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LRV_FileRecord record;
    if (ParseFileRecord(bytes, &record)) {
        LRV_FileRecord again;
        if (!ParseFileRecord(FileRecordBytes(record), &again) || again.where != record.where ||
            again.value != record.value || !(again.identity == record.identity) || again.fact != record.fact)
            std::abort();
    }
    LRV_FileIdentity noted;
    std::string copy;
    if (ParseKeptCopyNote(bytes, &noted, &copy)) {
        LRV_FileIdentity again;
        std::string copyAgain;
        if (!ParseKeptCopyNote(KeptCopyNoteText(noted, copy), &again, &copyAgain) || !(again == noted) ||
            copyAgain != copy)
            std::abort();
    } else if (copy != bytes) {
        std::abort();
    }
    LRV_FileIdentity identity;
    if (ParseIdentity(bytes, &identity)) {
        LRV_FileIdentity again;
        if (!ParseIdentity(IdentityText(identity), &again) || !(again == identity))
            std::abort();
    }
    for (const char* key : {kVoxDigestKey, kVoxBackupWorkKey}) {
        QD_VoxHeadValue value;
        if (FindVoxHeadValue(data, size, key, &value) &&
            (value.offset < 0 || size_t(value.offset) + value.value.size() > size ||
             bytes.substr(size_t(value.offset), value.value.size()) != value.value))
            std::abort();
    }
    return 0;
}
