#include "damaged_files.h"

#include "scene/vox_bytes.h"

#include <cstring>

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

// A model's SIZE and XYZI: a cube of side n filled with colour c.
void Cube(std::vector<Chunk>& chunks, int n, int c)
{
    Content xyzi;
    xyzi.I(n * n * n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                xyzi.Voxel(x, y, z, c);
    chunks.push_back({"SIZE", Content().I(n).I(n).I(n).b});
    chunks.push_back({"XYZI", xyzi.b});
}

// Transform node id over content child, named, moved, on layer 0.
Chunk Xform(int32_t id, int32_t child, const std::string& name, const std::string& t)
{
    return {"nTRN", Content().I(id).D({{"_name", name}}).I(child).I(-1).I(0).I(1).D({{"_t", t}}).b};
}

Chunk Shape(int32_t id, int32_t model)
{
    return {"nSHP", Content().I(id).D({}).I(1).I(model).D({}).b};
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
    } else if (name == "lists_no_node") {
        Cube(chunks, 4, 1);
        chunks.push_back({"SIZE", Content().I(1).I(1).I(1).b});
        chunks.push_back({"XYZI", Content().I(1).Voxel(0, 0, 0, 2).b});
        for (Chunk& c : RootOver({2, 99}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "g", "0 0 0"));
        chunks.push_back({"nGRP", Content().I(3).D({}).I(2).I(4).I(6).b});
        chunks.push_back(Xform(4, 5, "a", "10 0 2"));
        chunks.push_back(Shape(5, 0));
        chunks.push_back(Xform(6, 7, "b", "-10 0 0"));
        chunks.push_back(Shape(7, 1));
        chunks.push_back({"LAYR", Content().I(0).D({{"_name", "base"}}).I(-1).b});
    } else if (name == "voxels_outside") {
        chunks = {{"SIZE", Content().I(4).I(4).I(4).b},
                  {"XYZI", Content().I(4).Voxel(0, 0, 0, 1).Voxel(4, 0, 0, 1).Voxel(3, 3, 3, 1).Voxel(0, 0, 9, 1).b}};
        for (Chunk& c : RootOver({2}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "a", "0 0 2"));
        chunks.push_back(Shape(3, 0));
    } else if (name == "unshown_model" || name == "detached_pair") {
        Cube(chunks, 4, 1);
        Cube(chunks, 2, 3);
        for (Chunk& c : RootOver({2}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "a", "0 0 2"));
        chunks.push_back(Shape(3, 0));
        if (name == "detached_pair") {
            chunks.push_back(Xform(4, 5, "lost", "20 0 1"));
            chunks.push_back(Shape(5, 1));
        }
    } else if (name == "far_pair") {
        Cube(chunks, 2, 1);
        for (Chunk& c : RootOver({2, 4}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "a", "-30000 0 1"));
        chunks.push_back(Shape(3, 0));
        chunks.push_back(Xform(4, 5, "b", "30000 0 1"));
        chunks.push_back(Shape(5, 0));
        chunks.push_back({"LAYR", Content().I(0).D({}).I(-1).b});
    } else if (name == "two_notes" || name == "children_past_end" || name == "extras_not_read") {
        Cube(chunks, 2, 1);
        for (Chunk& c : RootOver({2}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "a", "0 0 1"));
        chunks.push_back(Shape(3, 0));
        chunks.push_back({"LAYR", Content().I(0).D({}).I(-1).b});
        if (name == "two_notes") {
            chunks.push_back({"NOTE", Content().I(2).S("first").S("second").b});
            chunks.push_back({"NOTE", Content().I(1).S("third").b});
        }
        if (name == "extras_not_read") {
            chunks.push_back({"MATL", Content().I(7).D({{"_rough", "abc"}}).b});
            chunks.push_back({"MATL", Content().I(8).D({{"_type", "_bogus"}, {"_rough", "0.5"}}).b});
            chunks.push_back({"rOBJ", Content().D({{"_type", "_bounce"}, {"_diffuse", "x7"}}).b});
            chunks.push_back({"rCAM", Content().I(0).D({{"_mode", "bogus"}, {"_radius", "abc"}, {"_fov", "30"}}).b});
        }
    } else if (name == "main_own_size_vast_no_chunks") {
        // The main chunk alone; its content is added below.
    } else if (name == "main_sizes_swapped" || name == "main_own_size_vast" || name == "negative_pair_count") {
        const bool pairs = name == "negative_pair_count";
        if (pairs)
            chunks.push_back({"META", Content().I(-1).S("_anim_range").S("2 9").b});
        Cube(chunks, 2, 1);
        for (Chunk& c : RootOver({2}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "a", "0 0 1"));
        chunks.push_back(Shape(3, 0));
        chunks.push_back(pairs ? Chunk{"LAYR", Content().I(0).I(-1).S("_name").S("base").I(-1).b}
                               : Chunk{"LAYR", Content().I(0).D({}).I(-1).b});
        if (pairs)
            chunks.push_back({"MATL", Content().I(7).I(-1).S("_type").S("_metal").b});
    } else if (name == "short_pair_count") {
        Cube(chunks, 2, 1);
        for (Chunk& c : RootOver({2}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "a", "0 0 1"));
        chunks.push_back(Shape(3, 0));
        chunks.push_back(
            {"LAYR",
             Content().I(0).I(1).S("_name").S("base").S("_hidden").S("1").S("_color").S("255 0 0").I(-1).b});
        chunks.push_back(
            {"MATL", Content().I(7).I(1).S("_type").S("_metal").S("_rough").S("0.2").S("_metal").S("0.8").b});
    } else if (name == "negative_voxel_count" || name == "short_voxel_count") {
        chunks.push_back({"SIZE", Content().I(2).I(2).I(2).b});
        if (name == "short_voxel_count")
            chunks.push_back({"XYZI", Content().I(1).Voxel(0, 0, 0, 1).Voxel(1, 1, 1, 1).Voxel(1, 0, 0, 1).b});
        else
            chunks.push_back({"XYZI", Content().I(-1).Voxel(0, 0, 0, 1).Voxel(1, 1, 1, 1).b});
        for (Chunk& c : RootOver({2}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "a", "0 0 1"));
        chunks.push_back(Shape(3, 0));
        chunks.push_back({"LAYR", Content().I(0).D({}).I(-1).b});
    } else if (name == "values_not_read") {
        Cube(chunks, 2, 1);
        for (Chunk& c : RootOver({2, 4, 6, 8, 10}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "a", "1 2"));
        chunks.push_back(Shape(3, 0));
        chunks.push_back(Xform(4, 5, "b", "1.5 2 3"));
        chunks.push_back(Shape(5, 0));
        chunks.push_back(Xform(6, 7, "c", "a b c"));
        chunks.push_back(Shape(7, 0));
        chunks.push_back(Xform(8, 9, "d", "1 2 3 4"));
        chunks.push_back(Shape(9, 0));
        chunks.push_back({"nTRN", Content()
                                      .I(10)
                                      .D({{"_name", "e"}, {"_hidden", "yes"}})
                                      .I(11)
                                      .I(-1)
                                      .I(1)
                                      .I(1)
                                      .D({{"_r", "x"}, {"_t", "0 0 1"}})
                                      .b});
        chunks.push_back(Shape(11, 0));
        chunks.push_back({"LAYR", Content().I(0).D({{"_color", "red"}}).I(-1).b});
        chunks.push_back({"LAYR", Content().I(1).D({{"_color", "300 0 0"}}).I(-1).b});
    } else if (name == "named_values") {
        Cube(chunks, 2, 1);
        for (Chunk& c : RootOver({2, 4}))
            chunks.push_back(std::move(c));
        chunks.push_back(Xform(2, 3, "chimney", "1 2"));
        chunks.push_back(Shape(3, 0));
        chunks.push_back({"nTRN", Content().I(4).D({{"_hidden", "0x100000000"}}).I(5).I(-1).I(0).I(1).D({}).b});
        chunks.push_back(Shape(5, 0));
        chunks.push_back({"LAYR", Content().I(0).D({{"_name", "walls"}, {"_color", "red"}}).I(-1).b});
    } else {
        return false;
    }
    Bytes file = BuildFile(chunks);
    if (name == "children_past_end") {
        // The first model's SIZE (the first chunk inside MAIN, at byte 20)
        // claims 100,000 bytes of children.
        const int32_t children = 100000;
        std::memcpy(file.data() + 20 + 8, &children, 4);
    }
    if (name == "main_own_size_vast_no_chunks")
        file.insert(file.end(), 40, 0xff);
    if (name.rfind("main_", 0) == 0) {
        // MAIN (at byte 8): own size = what its children take (or far
        // more), children 0.
        const int32_t own = name == "main_sizes_swapped" ? static_cast<int32_t>(file.size()) - 20 : 0x7fffffff;
        const int32_t none = 0;
        std::memcpy(file.data() + 12, &own, 4);
        std::memcpy(file.data() + 16, &none, 4);
    }
    WriteFileBytes(path, file);
    return ReadFileBytes(path).size() > 20;
}
