/*
 * Holds the console vocabulary and fills the environment's three command registries from it.
 * RegisterConsoleCommands first matches every family row to a vocabulary row through
 * FindConsoleKeyword, then walks the vocabulary and registers the rows that found a factory. The
 * two passes make the registration order follow the table, whatever order the families are given
 * in. The keyword and the map together identify a row, since some keywords stand in two maps.
 */
#include "editor/console_table.h"

#include "base/log.h"
#include "base/text.h"
#include "editor/env.h"

namespace {

// A row's position is its registration order and also its slot in the lookup made by
// RegisterConsoleCommands, so moving a row changes the order in which commands are registered. A
// pair of keyword and map must stay unique: the search stops at the first match, and a second row
// with the same pair would never be reached.
const QD_ConsoleKeyword kKeywords[] = {
    // Category 1, general map (18).
    {"reset", 1, kGeneralCommands, "QD_CMD_Reset"},
    {"open", 1, kGeneralCommands, "QD_CMD_LoadProject"},
    {"save", 1, kGeneralCommands, "QD_CMD_SaveProject"},
    {"saveas", 1, kGeneralCommands, "QD_CMD_SaveAsProject"},
    {"i", 1, kGeneralCommands, "QD_CMD_ImportProject"},
    {"o", 1, kGeneralCommands, "QD_CMD_ExportProject"},
    {"i_pal", 1, kGeneralCommands, "QD_CMD_ImportPalette"},
    {"o_pal", 1, kGeneralCommands, "QD_CMD_ExportPalette"},
    {"i_comp", 1, kGeneralCommands, "QD_CMD_ImportComponent"},
    {"o_comp", 1, kGeneralCommands, "QD_CMD_ExportComponent"},
    {"i_patt", 1, kGeneralCommands, "QD_CMD_ImportPattern"},
    {"s_patt", 1, kGeneralCommands, "QD_CMD_CreatePatternFromSelection"},
    {"i_model", 1, kGeneralCommands, "QD_CMD_ImportModel"},
    {"ibl", 1, kGeneralCommands, "QD_CMD_ImportIBL"},
    {"denoise", 1, kGeneralCommands, "QD_CMD_Denoiser"},
    {"note", 1, kGeneralCommands, "QD_CMD_Note"},
    {"cmd", 1, kGeneralCommands, "QD_CMD_Cmd"},
    {"task", 1, kGeneralCommands, "QD_CMD_Task"},
    // Category 2, general map (98).
    {"recover", 2, kGeneralCommands, "QD_CMD_RecoverProject"},
    {"new", 2, kGeneralCommands, "QD_CMD_NewProject"},
    {"dup", 2, kGeneralCommands, "QD_CMD_DupProject"},
    {"name", 2, kGeneralCommands, "QD_CMD_RenameProject"},
    {"del", 2, kGeneralCommands, "QD_CMD_DeleteProject"},
    {"snap", 2, kGeneralCommands, "QD_CMD_Snap"},
    {"size", 2, kGeneralCommands, "QD_CMD_Resize"},
    {"zero", 2, kGeneralCommands, "QD_CMD_Clear"},
    {"full", 2, kGeneralCommands, "QD_CMD_Full"},
    {"fill", 2, kGeneralCommands, "QD_CMD_Fill"},
    {"rev", 2, kGeneralCommands, "QD_CMD_Reverse"},
    {"loop", 2, kGeneralCommands, "QD_CMD_Loop"},
    {"flip", 2, kGeneralCommands, "QD_CMD_Flip"},
    {"repeat", 2, kGeneralCommands, "QD_CMD_Repeat"},
    {"x2", 2, kGeneralCommands, "QD_CMD_Scale2X"},
    {"xh", 2, kGeneralCommands, "QD_CMD_ScaleHalf"},
    {"shear", 2, kGeneralCommands, "QD_CMD_Shear"},
    {"scale", 2, kGeneralCommands, "QD_CMD_Scale"},
    {"rot90", 2, kGeneralCommands, "QD_CMD_Rot90"},
    {"rot", 2, kGeneralCommands, "QD_CMD_Rotate"},
    {"mir", 2, kGeneralCommands, "QD_CMD_MirrorModel"},
    {"dia", 2, kGeneralCommands, "QD_CMD_DiagonalModel"},
    {"del_col", 2, kGeneralCommands, "QD_CMD_RemoveByColor"},
    {"sel_col", 2, kGeneralCommands, "QD_CMD_SelectByColor"},
    {"flood", 2, kGeneralCommands, "QD_CMD_FloodFill"},
    {"dil", 2, kGeneralCommands, "QD_CMD_Dilation"},
    {"ero", 2, kGeneralCommands, "QD_CMD_Erosion"},
    {"prim", 2, kGeneralCommands, "QD_CMD_Prim"},
    {"noise", 2, kGeneralCommands, "QD_CMD_Noise"},
    {"maze", 2, kGeneralCommands, "QD_CMD_Maze"},
    {"xs", 2, kGeneralCommands, "QD_CMD_VoxelShader"},
    {"xs_load", 2, kGeneralCommands, "QD_CMD_XS_Load"},
    {"fractal", 2, kGeneralCommands, "QD_CMD_Fractal"},
    {"tex", 2, kGeneralCommands, "QD_CMD_Texture"},
    {"mask", 2, kGeneralCommands, "QD_CMD_Mask"},
    {"rand", 2, kGeneralCommands, "QD_CMD_RandomColor"},
    {"sel_none", 2, kGeneralCommands, "QD_CMD_DeselectAllVoxels"},
    {"sel_all", 2, kGeneralCommands, "QD_CMD_SelectAllVoxels"},
    {"sel_inv", 2, kGeneralCommands, "QD_CMD_SelectInvVoxels"},
    {"copy", 2, kGeneralCommands, "QD_CMD_CopyVoxels"},
    {"paste", 2, kGeneralCommands, "QD_CMD_PasteVoxels"},
    {"cut", 2, kGeneralCommands, "QD_CMD_CutVoxels"},
    {"onewpatt", 2, kGeneralCommands, "QD_CMD_AddPattern"},
    {"onew", 2, kGeneralCommands, "QD_CMD_NewNode"},
    {"odel", 2, kGeneralCommands, "QD_CMD_DeleteSelection"},
    {"osel_all", 2, kGeneralCommands, "QD_CMD_SelectAllNodes"},
    {"osel_none", 2, kGeneralCommands, "QD_CMD_DeselectAllNodes"},
    {"osel_inv", 2, kGeneralCommands, "QD_CMD_SelectInvNodes"},
    {"osel_layer", 2, kGeneralCommands, "QD_CMD_SelectNodesByLayer"},
    {"ocopy", 2, kGeneralCommands, "QD_CMD_CopyNodes"},
    {"ocut", 2, kGeneralCommands, "QD_CMD_CutNodes"},
    {"opaste", 2, kGeneralCommands, "QD_CMD_PasteNodes"},
    {"oref2obj", 2, kGeneralCommands, "QD_CMD_RefsToObjects"},
    {"ooper", 2, kGeneralCommands, "QD_CMD_OperandNodes"},
    {"opos", 2, kGeneralCommands, "QD_CMD_PosObjects"},
    {"omove", 2, kGeneralCommands, "QD_CMD_MoveObjects"},
    {"orot", 2, kGeneralCommands, "QD_CMD_RotObjects"},
    {"oflip", 2, kGeneralCommands, "QD_CMD_FlipObjects"},
    {"oalign", 2, kGeneralCommands, "QD_CMD_AlignObjects"},
    {"m_copy", 2, kGeneralCommands, "QD_CMD_CopyTransform"},
    {"m_paste", 2, kGeneralCommands, "QD_CMD_PasteTransform"},
    {"ounion", 2, kGeneralCommands, "QD_CMD_UnionSelection"},
    {"ointer", 2, kGeneralCommands, "QD_CMD_IntersectSelection"},
    {"osub", 2, kGeneralCommands, "QD_CMD_SubtractSelection"},
    {"orep", 2, kGeneralCommands, "QD_CMD_ReplaceSelection"},
    {"ogroup", 2, kGeneralCommands, "QD_CMD_GroupSelection"},
    {"oungroup", 2, kGeneralCommands, "QD_CMD_UngroupSelection"},
    {"opack", 2, kGeneralCommands, "QD_CMD_PackSelection"},
    {"ounpack", 2, kGeneralCommands, "QD_CMD_UnpackSelection"},
    {"olevel", 2, kGeneralCommands, "QD_CMD_LevelMove"},
    {"order", 2, kGeneralCommands, "QD_CMD_Order"},
    {"sort", 2, kGeneralCommands, "QD_CMD_Sort"},
    {"oname", 2, kGeneralCommands, "QD_CMD_NameNode"},
    {"ohide", 2, kGeneralCommands, "QD_CMD_HideNode"},
    {"oexpand", 2, kGeneralCommands, "QD_CMD_ExpandNode"},
    {"index", 2, kGeneralCommands, "QD_CMD_ColorIndex"},
    {"rgb", 2, kGeneralCommands, "QD_CMD_RGB"},
    {"pal", 2, kGeneralCommands, "QD_CMD_PAL"},
    {"pal_sel", 2, kGeneralCommands, "QD_CMD_PaletteSelect"},
    {"pal_set", 2, kGeneralCommands, "QD_CMD_PaletteSetColor"},
    {"pal_add", 2, kGeneralCommands, "QD_CMD_PaletteAddColor"},
    {"pal_mul", 2, kGeneralCommands, "QD_CMD_PaletteMulColor"},
    {"mtl_reset", 2, kGeneralCommands, "QD_CMD_Material_Reset"},
    {"mtl_copy", 2, kGeneralCommands, "QD_CMD_Material_Copy"},
    {"mtl_paste", 2, kGeneralCommands, "QD_CMD_Material_Paste"},
    {"lay_sel", 2, kGeneralCommands, "QD_CMD_SetLayer"},
    {"lay_vis", 2, kGeneralCommands, "QD_CMD_ToggleLayer"},
    {"lay_name", 2, kGeneralCommands, "QD_CMD_LayerName"},
    {"lay_col", 2, kGeneralCommands, "QD_CMD_LayerColor"},
    {"lay_sort", 2, kGeneralCommands, "QD_CMD_SortLayersByName"},
    {"set", 2, kGeneralCommands, "QD_CMD_Set"},
    {"ui", 2, kGeneralCommands, "QD_CMD_UI"},
    {"cam", 2, kGeneralCommands, "QD_CMD_Camera"},
    {"info", 2, kGeneralCommands, "QD_CMD_Info"},
    {"log", 2, kGeneralCommands, "QD_CMD_Log"},
    {"aset", 2, kGeneralCommands, "QD_CMD_AnimSet"},
    {"asel", 2, kGeneralCommands, "QD_CMD_AnimSelect"},
    {"astep", 2, kGeneralCommands, "QD_CMD_StepFrame"},
    // Category 2, model map: tried first while a shape node is open (4).
    {"shrink", 2, kModelCommands, "QD_CMD_FitShapeSize"},
    {"aadd", 2, kModelCommands, "QD_CMD_AddShapeFrame"},
    {"adel", 2, kModelCommands, "QD_CMD_DeleteShapeFrames"},
    {"arev", 2, kModelCommands, "QD_CMD_ReverseShapeFrames"},
    // Category 2, world map (4).
    {"shrink", 2, kWorldCommands, "QD_CMD_FitNodesSize"},
    {"aadd", 2, kWorldCommands, "QD_CMD_AddXformFrame"},
    {"adel", 2, kWorldCommands, "QD_CMD_DeleteXformFrames"},
    {"arev", 2, kWorldCommands, "QD_CMD_ReverseXformFrames"},
};

// Returns a reference to a registry inside env, not a copy, so that Register changes the
// environment itself.
LRV_CommandRegistry& MapOf(QD_Env& env, QD_CommandMap map)
{
    switch (map) {
    case kModelCommands:
        return env.m_modelCommands;
    case kWorldCommands:
        return env.m_worldCommands;
    // Takes kGeneralCommands and any value outside the enum, so every path returns a registry.
    default:
        return env.m_generalCommands;
    }
}

} // namespace

// The span takes its length from the array, so a row added to the table is counted without further
// edits. It gives other files access to the table, whose own name is confined to this one.
const std::span<const QD_ConsoleKeyword> kConsoleKeywords(kKeywords);

// A linear search in which the map must match exactly and the keyword without regard to ASCII
// case. "SAVE" with kGeneralCommands finds the "save" row, while "shrink" with kGeneralCommands
// gives null, because that keyword stands only in the model and world maps.
const QD_ConsoleKeyword* FindConsoleKeyword(const char* keyword, QD_CommandMap map)
{
    // A family row may carry a null keyword; it is answered here, before the text comparison would
    // get it.
    if (!keyword)
        return nullptr;
    // Iterates by reference, so the address returned is that of the table row itself.
    // RegisterConsoleCommands relies on this when it subtracts the table's start to get an index.
    for (const QD_ConsoleKeyword& k : kConsoleKeywords)
        if (k.map == map && EqualsNoCaseASCII(k.keyword, keyword))
            return &k;
    return nullptr;
}

// The family tables need to stay alive during the call, since the first pass keeps addresses of
// their rows for the second.
void RegisterConsoleCommands(QD_Env& env, std::initializer_list<QD_CommandFamily> families)
{
    // One slot for each vocabulary row, at the same index; a slot still null after the first pass
    // means that no family implements the keyword.
    std::vector<const QD_CommandFactory*> found(kConsoleKeywords.size(), nullptr);
    for (const QD_CommandFamily& family : families) {
        for (const QD_CommandFactory& row : family) {
            const QD_ConsoleKeyword* k = FindConsoleKeyword(row.keyword, row.map);
            // A row with a known keyword but a null factory is also skipped with this warning. The
            // loop goes on, so one bad row does not hold back the rest of its family.
            if (!k || !row.factory) {
                // The empty string stands in for a null keyword, which must not be passed to a %s
                // format.
                LogWarning("cmd : not a console keyword : %s", row.keyword ? row.keyword : "");
                continue;
            }
            // The distance from the table's start is the row's index: "save" is the third row, so
            // its factory row goes to found[2]. When two families supply the same keyword and map,
            // the later one replaces the earlier without a warning.
            found[size_t(k - kConsoleKeywords.data())] = &row;
        }
    }
    // The second pass goes by vocabulary index, which is what gives the registries the table's
    // order.
    for (size_t i = 0; i < kConsoleKeywords.size(); ++i) {
        if (!found[i])
            continue;
        const QD_ConsoleKeyword& k = kConsoleKeywords[i];
        // Keyword, map and category come from the vocabulary and only the factory from the family,
        // so a family that spells a keyword in other case still registers the table's spelling.
        MapOf(env, k.map).Register(k.keyword, found[i]->factory, k.category);
    }
}
