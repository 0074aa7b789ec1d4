// "config.txt" is a user-editable file: whatever it holds, the settings it
// sets stay inside their clamps and the folders stay folders.

#include "editor/editor_globals.h"
#include "fuzz_support.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = QuietStdout();
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    QD_EditorGlobals g("/program/");
    LoadConfigText(g, text.c_str());

    // Every float is a number within its range, whatever the text.
    using G = QD_EditorGlobals;
    const float lo = g.m_uiScaleRange[0], hi = g.m_uiScaleRange[1];
    Check(lo >= G::kMinUiScale && hi >= lo && hi <= G::kMaxUiScale);
    // A scale that was read is clamped to the range in force; without one
    // the default stays (the "ui" command clamps it at start-up).
    Check(std::isfinite(g.m_uiScale));
    if (g.m_uiScale != 1.0f)
        Check(g.m_uiScale >= lo && g.m_uiScale <= hi);
    Check(g.m_bgFade >= 0.0f && g.m_bgFade <= 1.0f);
    for (float c : g.m_ambientColor)
        Check(c >= 0.0f && c <= G::kMaxAmbient);
    for (int mb : {g.m_sparseBufferMB, g.m_denseBufferMB})
        Check(mb >= 16 && mb <= 1024 && (mb & (mb - 1)) == 0);
    Check(g.m_gpuEdit == 0 || g.m_gpuEdit == 1);
    for (const std::string* f : {&g.m_modelFolder, &g.m_patternFolder, &g.m_importFolder, &g.m_exportFolder,
                                 &g.m_paletteFolder, &g.m_snapshotFolder, &g.m_xsShaderFolder, &g.m_iblFolder,
                                 &g.m_pluginFolder})
        Check(!f->empty() && f->back() == '/' && f->find('\\') == std::string::npos);
    Check(g.m_iblSearchFolder == g.m_iblFolder);
    Check(!g.m_renamePrefix.empty());
    return 0;
}
