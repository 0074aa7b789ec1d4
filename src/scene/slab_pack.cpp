// The slab form of packed cells (see QD_PackedSlab in model.h).

#include "scene/model.h"
#include "scene/volume.h"

#include <algorithm>

namespace {

// The number of slabs of a size.
int SlabCount(const LRV_Vec3i& size, int planes)
{
    // Rounds up, so the last slab may be thinner: 10 planes at 4 per slab give (10 + 3) / 4 = 3
    // slabs of 4, 4 and 2 planes.
    return (size[2] + planes - 1) / planes;
}

// True when m holds slabs laid out for size.
bool InSlabForm(const QD_Model& m, const LRV_Vec3i& size)
{
    return m.size == size && m.voxels.count == 0 && m.Packed().empty() &&
           int(m.Slabs().size()) == SlabCount(size, PackSlabPlanes(size));
}

} // namespace

int PackSlabPlanes(const LRV_Vec3i& size)
{
    // Formed in 64 bits and kept at 1 or more, so the division below never divides by zero. A 64 x
    // 64 plane gives 65536 / 4096 = 16 planes per slab; a 300 x 300 plane gives 0, which is raised
    // to 1.
    const long long plane = std::max<long long>(1, (long long)size[0] * size[1]);
    return int(std::max<long long>(1, 65536 / plane));
}

void QD_Volume::PackSlabsInto(QD_Model& m, const QD_Model* previous, const QD_IntBox& changed) const
{
    // InSlabForm accepts a model only when both other forms are empty, so they are dropped first.
    m.voxels.Free();
    m.ReleasePacked();
    m.size = size;
    if (isEmpty || CellCount() < size[0] * size[1] * size[2]) {
        m.ReleaseSlabs();
        if (!isEmpty)
            PackInto(m);
        return;
    }
    const int planes = PackSlabPlanes(size);
    const int count = SlabCount(size, planes);
    // Equal sizes mean equal slab thickness, so slab k covers the same planes in both models.
    const bool share = previous && InSlabForm(*previous, size);
    std::vector<QD_PackedSlab> slabs(static_cast<size_t>(count));
    const size_t plane = size_t(size[0]) * size_t(size[1]);
    std::vector<uint8_t> scratch;
    for (int k = 0; k < count; ++k) {
        const int z0 = k * planes, z1 = std::min(z0 + planes, size[2]);
        // Both ranges exclude their end: a change in planes 32..40 leaves the slab of planes
        // 16..32 untouched.
        const bool touched = changed.min[2] < z1 && z0 < changed.max[2];
        if (share && !touched) {
            // Takes over the pointer, not the bytes. The changed box must cover each plane that
            // differs from previous, or m keeps outdated cells.
            slabs[size_t(k)] = previous->Slabs()[size_t(k)];
            continue;
        }
        PackCells(cells.data() + plane * size_t(z0), cells.data() + plane * size_t(z1), scratch);
        slabs[size_t(k)] = std::make_shared<const std::vector<uint8_t>>(scratch);
    }
    m.SetSlabs(std::move(slabs));
}

QD_IntBox QD_Volume::SlabDifference(const QD_Model& a, const QD_Model& b) const
{
    const QD_IntBox all(LRV_Vec3i(0, 0, 0), size);
    const bool emptyA = a.voxels.count == 0 && a.Packed().empty() && a.Slabs().empty();
    const bool emptyB = b.voxels.count == 0 && b.Packed().empty() && b.Slabs().empty();
    // Slabs can be compared only when both models have them. Two empty models of this size do not
    // differ; every other mix counts as a change of the whole volume.
    if ((!emptyA && !InSlabForm(a, size)) || (!emptyB && !InSlabForm(b, size)) || emptyA || emptyB)
        return emptyA && emptyB && a.size == size && b.size == size ? QD_IntBox() : all;
    const int planes = PackSlabPlanes(size);
    QD_IntBox out;
    const std::vector<QD_PackedSlab>& slabsA = a.Slabs();
    const std::vector<QD_PackedSlab>& slabsB = b.Slabs();
    for (size_t k = 0; k < slabsA.size(); ++k) {
        // The pointer test spares the byte comparison for slabs that PackSlabsInto shared.
        if (slabsA[k] == slabsB[k] || *slabsA[k] == *slabsB[k])
            continue;
        const int z0 = int(k) * planes, z1 = std::min(z0 + planes, size[2]);
        ExtendBox(out, QD_IntBox(LRV_Vec3i(0, 0, z0), LRV_Vec3i(size[0], size[1], z1)));
    }
    return out;
}

bool QD_Volume::UnpackSlabs(const QD_Model& b, const QD_IntBox& box)
{
    if (!InSlabForm(b, size) || CellCount() < size[0] * size[1] * size[2])
        return false;
    const int planes = PackSlabPlanes(size);
    const size_t plane = size_t(size[0]) * size_t(size[1]);
    const std::vector<QD_PackedSlab>& slabs = b.Slabs();
    for (size_t k = 0; k < slabs.size(); ++k) {
        const int z0 = int(k) * planes, z1 = std::min(z0 + planes, size[2]);
        // A slab that meets the box in z is unpacked whole, also outside the box in x and y; the
        // others keep their present cells.
        if (!(box.min[2] < z1 && z0 < box.max[2]))
            continue;
        const std::vector<uint8_t>& bytes = *slabs[k];
        uint8_t* out = cells.data() + plane * size_t(z0);
        const size_t want = plane * size_t(z1 - z0);
        const size_t n = UnpackCells(bytes.data(), bytes.data() + bytes.size(), out, want);
        // Clears what the packed bytes did not fill, so no earlier cells remain in the slab.
        std::fill(out + n, out + want, uint8_t(0));
    }
    return true;
}
