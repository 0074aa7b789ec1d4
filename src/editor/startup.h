#pragma once

// The start-up lines that put a fresh editor into a known state, and the
// choice of the first scene: the file named on the command line, else the
// unsaved work a previous run left in the cache folder, else a new scene.
//
// The backup store (editor/file_safety/backup_store.h) tells the work of a run that did
// not end normally from that of a running copy, and that work is what the
// user is given back: opened as modified work under the name of the file it
// belongs to (none when the backup does not know it, or that file is no
// longer there). With a file to open, the work of that file (by any of its
// names, or by the content it carries) is given back by its open as the
// file's, and the work of other files is set aside. Either way a message in
// the window ("Unsaved work") says so and names the file that holds the
// work, and work given back says when it was backed up. Work whose file
// does not answer within a short wait (a share whose server is gone) is
// neither opened nor set aside: the start goes on, the message says the
// file "cannot be reached", and the work stays in the cache folder. Crashed work that cannot be opened (also when it is
// the file named at start) is set aside, never written over by this run's
// backups, and the message names where it is kept.

#include <string>

class QD_Env;
struct QD_AppServices;

// The roots of the file lists "file", "file_patt" and "file_xs": the
// configured folders, set on the views directly.
void SetFileListRoots(QD_Env& env);

// Runs, with an empty prefix and ignoring each result: the history cleared,
// "index 79", the roots of the file lists (SetFileListRoots), "set pt_image 960
// 800", the voxel shader "sphere.txt" of the shader folder, the light
// "HDR_041_Path_Env.hdr", "ui scale <scale>"; then the first scene; when none
// was opened "size 40", "new", "pal mac" and "full"; the history cleared,
// and marked modified when the opening left the first scene modified (it
// holds what no file of the user holds: work given back, a kept copy's
// content).
void RunStartupScript(QD_Env& env, int argc, char** argv, const QD_AppServices& services);

// Runs the command of a keyword with one path as its argument, quoted as a
// whole (a long block whose brackets cannot occur in the path), so that no
// character of the path can end the argument or split the line. False when
// the keyword names no command or the command fails.
bool RunPathCommand(QD_Env& env, const char* keyword, const std::string& path);
