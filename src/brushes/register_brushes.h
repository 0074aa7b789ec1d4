#pragma once

// The brush table: every brush of the program, created once at start-up and
// filed in the environment's brush list under its key (operation, shape).
// The scene view looks brushes up by key in list order (the first brush of
// the operation whose shape matches, an empty shape on either side matching
// any), so the order of the table decides which brush a key finds.

#include <functional>
#include <memory>
#include <vector>

class QD_IBrush;

struct QD_BrushEntry {
    const char* operation;
    const char* shape;
    std::function<std::shared_ptr<QD_IBrush>()> make;
};

// The table in registration order.
const std::vector<QD_BrushEntry>& BrushTable();

// Creates every brush of the table, sets its key and appends it to brushes.
void RegisterBrushes(std::vector<std::shared_ptr<QD_IBrush>>& brushes);
