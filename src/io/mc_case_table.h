#pragma once

// The case table of the marching-cubes export. A block is 2 x 2 x 2 cells;
// corner k lies at offset (k & 1, (k >> 1) & 1, (k >> 2) & 1). The twelve
// block edges join the corner pairs of kMcEdgeCorners; a surface vertex sits
// at an edge's midpoint (kMcEdgeMidpoints holds twice its offset).
//
// Row r of the table (bit k set when corner k is occupied) lists polygons as
// a vertex count n (3 to 6) followed by n edge numbers, closed by a 0. The
// rows are derived from these rules:
// - the edges a row uses are exactly those whose corners differ; polygons
//   are closed loops through their midpoints, or pieces of such loops;
// - every polygon runs counter-clockwise seen from the empty side;
// - on a block face whose two occupied corners are diagonal the occupied
//   corners stay apart, in every row, so that the two blocks that share a
//   face cut it alike; rows 105 and 150 (four corners, none joined by an
//   edge) are thus four triangles around the occupied corners;
// - loops of three to six edges are stored whole, except the 24 six-edge
//   loops around a chain of four corners that turns in all three axes,
//   stored as a pentagon and a triangle; the 24 seven-edge loops are fanned
//   into five triangles from the vertex between two sides of one corner;
// - pentagons start at the vertex across from their two two-sided corners,
//   other polygons at their lowest edge;
// - a few rows are stored exactly as listed in kMcListedRows.

#include <cstdint>

constexpr int kMcRowLength = 32;

extern const int kMcEdgeCorners[12][2];
extern const int kMcEdgeMidpoints[12][3];

// Rows whose polygons are fixed as written: {row, n, e..., n, e..., 0}.
struct QD_McListedRow {
    int row;
    int8_t polygons[kMcRowLength];
};
extern const QD_McListedRow kMcListedRows[16];

// The table, built once on first use.
const int8_t (&McCaseTable())[256][kMcRowLength];
