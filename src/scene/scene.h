#pragma once

// The document's data: a root transform node over a group, a palette and the
// list of layers (16 to 32 entries, entry i with index i).

#include <memory>
#include <string>
#include <vector>

class QD_XformNode;
class QD_Palette;
class QD_ShapeModel;
struct QD_Layer;

class QD_Scene {
public:
    static constexpr int kMinLayers = 16;
    static constexpr int kMaxLayers = 32;

    QD_Scene();
    ~QD_Scene();
    QD_Scene(const QD_Scene&) = delete;
    QD_Scene& operator=(const QD_Scene&) = delete;

    // n clamped to 16..32; every entry, old or new, becomes a new default layer
    // (transform nodes keep the layer objects they had).
    void ResetLayers(int n);
    // An identity root over an empty group.
    void NewRoot();
    // One transform node per non-empty model (on layer 0, standing on z = 0)
    // in one group under an identity root; NewRoot when none is left. The list
    // is consumed.
    void BuildFromModels(std::vector<std::shared_ptr<QD_ShapeModel>>& models);
    // One shape node showing the first model with a key per model (frames
    // 0..360 at most); NewRoot when no model is left. The list is consumed.
    void BuildAnimatedShape(std::vector<std::shared_ptr<QD_ShapeModel>>& models);

    std::string name;
    std::shared_ptr<QD_XformNode> root;
    std::shared_ptr<QD_Palette> palette;
    std::vector<std::shared_ptr<QD_Layer>> layers;
};
