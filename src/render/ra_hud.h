#pragma once

// The common part of the render actions that write image files (photo,
// turntable, animation): the output file asked for when the action starts
// (and the image plug-in its extension chooses), the task bar shown while it
// runs, the writing of a picture, and the hand-off of a finished frame to the
// denoiser library of the plug-in folder.
//
// The denoiser is any shared library exporting "denoise" (see
// QD_DenoiseFunction); the program runs unchanged without one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/render_automata.h"
#include "ui/text_field.h"

class QD_Plugin;

class QD_RA_HUD : public QD_RenderAutomata {
public:
    // The base bindings; with the scene view found and the tracer's check
    // passed (it can make a picture on this driver; else false, with its
    // reason in m_refusal), the output file chosen (false when the dialog is
    // cancelled, no plug-in writes the extension or overwriting is refused);
    // the task bar shown and focused. False without a path tracer or a scene
    // view.
    bool EnterTask();
    // Tells what the action wrote (TellOutcome), empties the progress
    // label, drops the plug-in, hides the task bar (focus back on the scene
    // view) and the bindings.
    void LeaveTask();
    // Once Enter has gone well: the number of files the action is to write.
    void ExpectFiles(int count) { m_filesToWrite = count; }
    // When the action is left after it started, the window says what it
    // wrote (DescribeRenderOutcome).
    void TellOutcome();
    // The action's name in the window: "Photo", "Turntable", "Animation".
    virtual const char* Title() const = 0;
    // A reloaded layout shows the task bar again, focused.
    void OnViewsChanged() override;
    // Proposes "snap<date and time>.png" in the folder of the current path
    // (else the export folder), asks for the file and takes the plug-in of
    // its extension. A picture written under the name chosen is asked about
    // by the dialog; numbered frames are asked about once, all of them that
    // exist, before anything is written, and a no brings the dialog back
    // with the name chosen. False without a main window, when the dialog is
    // cancelled or without a plug-in.
    bool ChooseOutputPath(std::string& path, std::shared_ptr<QD_Plugin>& plugin);
    // Every file the action writes for the path chosen, its plug-in writing
    // files of the extension: the path itself (a photo); the numbered frames
    // of a sequence.
    virtual std::vector<std::string> OutputFiles(const std::string& chosen, const std::string& extension) const;
    // Whether the files are numbered frames rather than the file chosen.
    virtual bool WritesFrames() const { return false; }
    // "<plug-in folder><name>.so" loaded, its "denoise" looked up. Errors:
    // "failed to load the plugin: <path>", "denoise api is not found" (the
    // library is freed again); success logs "load plugin : <name>".
    bool LoadDenoiser(const std::string& name);
    // Empties the denoiser pictures (their storage is kept) and frees the
    // library. Always true.
    bool UnloadDenoiser();
    // The tracer's display picture through the denoiser into out as 8-bit
    // RGBA, bottom row first, alpha 255. False without a denoiser or when it
    // fails ("denoise failed"; out is left alone).
    bool DenoiseFrame(LRV_Image& out);

    // The picture through the plug-in; a failed write prints "failed to write
    // image : <path>" and the action goes on. Counted for TellOutcome.
    bool WriteImage(const std::string& path, const LRV_Image& image);

    // The progress the task bar's "task_progress" label shows; while the
    // action does not run (the editor is not in render mode) the label adds
    // that it waits for the render view.
    void SetProgressText(const std::string& text);
    // The label brought up to date; nothing without window or label, and no
    // redraw when the text is unchanged.
    void ShowState() override;

    std::shared_ptr<QD_Plugin> m_plugin;
    std::string m_outputPath;
    std::string m_progress;
    int m_filesToWrite = 0;               // 0: not started
    std::vector<std::string> m_written;   // the names of the files written, in order
    std::vector<std::string> m_unwritten; // the names of those that failed
    std::string m_folder;                 // their folder, as the user knows it
};

// What a file-writing action says when it is left after it started, expected
// files to write: every one written ("Photo written to shot.png in
// /home/u/", "Turntable written: 8 pictures, turn (0000).png to turn
// (0007).png in /home/u/": a result), some that could not be written (a
// refusal), or, when it ended before all were tried, that it was stopped and
// what it wrote and keeps, or that nothing was written (a warning). folder:
// the files' folder as the user knows it (ShownPath), said after the names.
struct QD_RenderOutcome {
    std::string line;
    UI_NoticeKind kind;
};
QD_RenderOutcome DescribeRenderOutcome(const std::string& title, int expected,
                                       const std::vector<std::string>& written,
                                       const std::vector<std::string>& unwritten, const std::string& folder);

// A denoised picture of count RGB float pixels as 8-bit RGBA (each channel
// floor(x * 255 + 0.5) held to 0..255, alpha 255), pixel by pixel on all
// cores.
void ConvertDenoisedPixels(const float* rgb, int64_t count, uint8_t* rgba);

// "<base> (<frame, four digits>).<extension>".
std::string FormatFrameFileName(const std::string& base, int frame, const std::string& extension);
// The numbered file of a frame of a sequence written to path by a plug-in
// with that extension: the path without the extension (when it has that
// one) as the base.
std::string FrameFileName(const std::string& path, int frame, const std::string& extension);
