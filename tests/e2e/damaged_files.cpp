#include "damaged_files.h"

#include "scene/vox_bytes.h"

using namespace voxtest;

namespace {

// Root 0 over group 1, whose children are the ids given.
std::vector<Chunk> RootOver(const std::vector<int32_t>& children)
{
    Content group;
    group.I(1).D({}).I(static_cast<int32_t>(children.size()));
    for (int32_t id : children)
        group.I(id);
    return {{"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({}).b}, {"nGRP", group.b}};
}

} // namespace

bool WriteDamagedFile(const std::string& name, const std::string& path)
{
    std::vector<Chunk> chunks;
    if (name == "size_x_only") {
        chunks = {{"SIZE", Content().I(4).b}, {"XYZI", Content().I(1).Voxel(3, 3, 3, 1).b}};
        for (Chunk& c : RootOver({2}))
            chunks.push_back(std::move(c));
        chunks.push_back({"nTRN", Content().I(2).D({}).I(3).I(-1).I(0).I(1).D({}).b});
        chunks.push_back({"nSHP", Content().I(3).D({}).I(1).I(0).D({}).b});
        chunks.push_back({"LAYR", Content().I(0).D({}).I(-1).b});
    } else if (name == "faults_200000") {
        std::vector<int32_t> ids(200000);
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = static_cast<int32_t>(10 + i);
        chunks = RootOver(ids);
    } else {
        return false;
    }
    WriteFileBytes(path, BuildFile(chunks));
    return ReadFileBytes(path).size() > 20;
}
