#pragma once

// An end-to-end case file: one directive per line, '#' starts a comment line.
// The driver runs the steps; the test wrapper prepares the program folder and
// checks the outcome. Every word of a directive is separated by blanks; the
// rest of a "run" line is the console line as typed.
//
// A run that has not ended 60 s after the driver started fails with
// "[Error] e2e: line 0: timed out: after <s> s". The environment variable
// QD_E2E_TIME_SCALE (a number above 0; anything else counts as 1) multiplies
// that limit, for a slow or loaded machine: QD_E2E_TIME_SCALE=2 allows 120 s.
// The test wrapper hands its own environment on to the runs (an "env"
// directive sets it for one case).
//
// When the program has ended, the driver prints every question it was asked:
// "e2e: asked <caption>: <text>", "e2e: asked for a file: <folder><name>",
// for a notice (a message with only OK) "e2e: told <caption>: <text>", or for
// a choice of formats "e2e: asked <caption>: <text> [<row> | <row> ...]", the
// row offered first marked "> ".
//
// Run by the driver, in order, between passes of the message loop (steps
// start once the first frame is drawn):
//   args <word>...          arguments of the program (argv[1] ...)
//   answer yes|no|cancel    answers to questions, queued before start-up in
//   answer file <path> [<n>] file order (an empty queue answers cancel);
//                           n: the 1-based filter the dialog hands back (for
//                           a save dialog of several formats: the one the
//                           user chose in its list, the path being the name
//                           typed; none: the one the dialog offered);
//                           "\n" in the path stands for a line feed
//   answer choose <n>       the n-th row of a choice (1-based)
//   answer nofile
//   answer picker <program> file dialogs start that program (the rest of
//                           the line: its path may hold blanks) as the file
//                           picker (as the interactive answers do); other
//                           questions keep the queue (so does the format
//                           list that a save of several formats asks first)
//   run <console line>      through QD_Env::RunCommandText, empty prefix;
//                           prints "e2e: run ok|failed: <line>"
//   wait <ticks>            lets ticks of the main window pass
//   getenv <NAME>           prints "e2e: getenv <NAME> <value>" ("(unset)"
//                           when it is not set): the program's environment
//   openmp                  prints "e2e: openmp <runtime> blocktime <ms>":
//                           the file of the OpenMP runtime the program has
//                           loaded (libomp.so.5, libgomp.so.1; "(none)") and
//                           how long the threads of the passes this thread
//                           starts wait before they sleep ("(none)" from a
//                           runtime that cannot say)
//   slow <seconds>          from now on every pass of the message loop takes
//                           that much longer (the driver waits at its end),
//                           as when every frame takes that long (0 to 5; 0:
//                           no longer); prints "e2e: slow <seconds>"
//   dump                    prints the state dump between "e2e: dump" lines
//   frame <view>            prints "e2e: frame <view> x0 y0 x1 y1" (points),
//                           " hidden" added for a hidden view
//   camera <view>           prints "e2e: camera <view>" and the 3D view's
//                           camera: position, axes X, Y, Z, centre and half
//                           extents (three numbers each), then 1 when
//                           orthographic, else 0
//   orbit <view> <pitch> <yaw> <radius> [fx fy fz]
//                           the 3D view's camera orbits the focus (default
//                           the origin) at that distance and those angles
//                           (degrees), in its current mode, without animation
//   scale                   prints "e2e: scale <s>": the main window's UI
//                           scale (pixels per point)
//   pixel-format            prints "e2e: pixel-format samples <n>": the
//                           samples per pixel of the window's frame buffer
//   frames                  prints "e2e: frames <n> scene <m>": the frames
//                           the window presented so far, and how many of
//                           them drew the scene view's scene anew (the
//                           others showed its kept picture)
//   pixel <view> <fx> <fy>  prints "e2e: pixel <view> <r> <g> <b>": the frame,
//                           drawn anew, at (fx, fy) of the view's frame
//   shown <view>            prints "e2e: shown <view> yes" when the view is
//                           drawn (neither it nor a view above it hidden,
//                           its frame not empty), else "... no"
//   attribute <view> <name> prints "e2e: attribute <view> <name> <value>":
//                           the view's attribute as last set (empty when
//                           never set), such as a label's "text"
//   clipped                 prints "e2e: clipped <class> <view> "<text>" <w>
//                           of <room>" for every drawn text of a label, hint,
//                           text button (an image button without its image),
//                           text switch or option that does not show whole:
//                           wider than its frame leaves it, or reaching past
//                           a view above it or the window
//                           (<view> "-" for a view without a name; views
//                           hidden or scrolled out of sight are left out);
//                           a text field's notice (the command bar's) counts
//                           too, its text as "text" prints it, with
//                           " (<why>)" after: "wide" (a line wider than the
//                           room), "tall" (lines past the bar or a view above
//                           it) or "cut" (more lines than the bar shows);
//                           then "e2e: clipped <n> of <m>" (of m texts seen)
//   overlaps                prints "e2e: overlap <class> <view> and <class>
//                           <view> at x0 y0 x1 y1" for every two controls
//                           (views with none below them, spacers left out)
//                           whose parts in sight share points (<view> "-"
//                           for a view without a name), then "e2e: overlaps
//                           <n> of <m>" (of m controls in sight)
//   text <view>             prints "e2e: text <view> <w> <room> <text>": the
//                           width of the text the widget draws (as "clipped"
//                           reads it), the room its frame leaves it, the text;
//                           for a text field that shows its placeholder or a
//                           notice in place of its text, the lines it draws
//                           joined by "\n" (the two characters; each line
//                           keeps the blank it broke at, so that without the
//                           "\n" they give the notice back) and the width of
//                           the widest; for one that shows its own text
//                           (focused, or not empty), that text
//   click <view> [fx fy] [left|right] [double]
//                           a press and release at the point (fx, fy) of the
//                           view's frame (fractions, default the centre);
//                           "double": a second press and release 0.1 s after
//                           the first (a double click), posted then by
//                           another thread whatever the program is doing,
//                           stamped with that moment; the next step waits
//                           until it is handled
//   point <view> <dx> <dy> [right] [double] [CTRL] [SHIFT] [ALT]
//                           a press and release (two for "double", as for
//                           click) at dx points right of the view frame's
//                           left edge and dy points below its top, with the
//                           modifier keys held until the next step
//   drag <view> <dx> <dy> <view2> <dx2> <dy2> [CTRL] [SHIFT] [ALT]
//                           a left press at the first point (as for point),
//                           eight moves with the button held to the second,
//                           the release there (told from the form below
//                           by its fourth word, a view name)
//   drag <view> fx0 fy0 fx1 fy1 [CTRL] [ALT] [SHIFT]
//                           a left press at (fx0, fy0) of the view's frame,
//                           four moves to (fx1, fy1) and the release there,
//                           with the modifiers held
//   move <view> fx fy [points]
//                           the mouse moves to (fx, fy) of the view's frame
//                           (fractions) with no button held; with "points"
//                           fx points right of the frame's left edge and fy
//                           below its top (as "point" reads them)
//   wheel <view> fx fy <clicks>
//                           the mouse moves to (fx, fy) of the view's frame,
//                           then the wheel turns that many notches, one
//                           event each (negative: towards the user)
//   resize <w> <h>          the window's client becomes w by h pixels, as
//                           when the user drags its bottom-right corner (the
//                           top-left corner stays); prints "e2e: resize <w>
//                           <h>"
//   whole-volume-edits      later edits take the model editor's whole-volume
//                           paths (blend, upload, snapshots); prints
//                           "e2e: whole-volume-edits"
//   preview                 prints "e2e: preview <shown> <cells>": 1 when the
//                           model editor's brush preview is shown, else 0,
//                           and the non-empty cells of its volume (0 when
//                           not shown)
//   key <name> [CTRL] [ALT] [SHIFT]
//                           a key press and release (key names of hotkey.txt)
//   camera-set <view> <key>=<value>; ...
//                           loads camera keys ("_mode", "_focus", "_angle",
//                           "_radius", "_frustum", "_fov") into the 3D view's
//                           camera at once; prints "e2e: camera-set <view>"
//   stroke <view> x0 y0 z0 x1 y1 z1 [CTRL] [ALT] [SHIFT] [key <name>]
//          [hold <name>]    a left press over the world point (x0, y0, z0)
//                           (projected through the view's camera), a drag in
//                           16 steps to (x1, y1, z1) and the release, the
//                           modifiers held throughout; with "key" that key is
//                           pressed and released halfway; with "hold" that
//                           key goes down before the press and up after the
//                           release (equal points: a click); the press is
//                           never the second of a double click, however
//                           soon it follows another; prints
//                           "e2e: stroke <rest of the line>"
//   hint                    prints "e2e: hint <text>": the command bar's
//                           placeholder (its "default" attribute)
//   status                  prints "e2e: status <text>": what the command
//                           bar shows while empty (a refusal's notice while
//                           it lasts, else the placeholder)
//   notice                  prints "e2e: notice <kind> <text>" of the
//                           command bar's notice as it shows now (kind:
//                           refusal, warning, result or neutral), or
//                           "e2e: notice none"
//   setting <key>           prints "e2e: setting <key> <text>": the named
//                           setting's value as its text form writes it
//   type <text>             the rest of the line (ASCII) typed: one text-input
//                           event per character, to the window's key focus
//   press <text>            the rest of the line (lower-case letters, digits,
//                           blanks) as the user's presses of those keys: for
//                           each character its key down, the character
//                           typed, its key up
//   close                   the window manager's close request
//   capture <file.png>      the window's next frame into a PNG file
//   window                  prints "e2e: window x y w h usable x y w h": the
//                           window's position and size (pixels) and the
//                           usable bounds of its display
//   action                  prints "e2e: action <name>" of the running render
//                           action ("none" when none runs)
//   await <name>            waits, tick by tick, until the running render
//                           action is the named one ("none": none runs);
//                           prints "e2e: await <name>"
//   whole-scene-uploads     later scene uploads of the path tracer build the
//                           whole volume; prints "e2e: whole-scene-uploads"
//   refresh                 prints "e2e: refresh yes" when the path tracer's
//                           last scene upload rebuilt changed bricks only
//                           (and some), else "e2e: refresh no"; then
//                           "e2e: refresh region yes" when it wrote only
//                           the cells the edits recorded, else "... no"
//   samples                 prints "e2e: samples <a> <b>": the samples in the
//                           path tracer's accumulation and bloom pictures
//   await-samples <n>       waits, tick by tick, until the path tracer's
//                           accumulation holds at least n samples (default
//                           1), however many ticks that takes; prints
//                           "e2e: await-samples <n>"
//   face-uploads            prints "e2e: face-uploads <n>": the face buffers
//                           the scene renderer made since the last
//                           face-uploads (since start-up for the first)
//   edit <n>                n counted, undoable edits as the object brush
//                           makes them when a drag starts with a copy: each
//                           a node-insert command holding a copy of the open
//                           group's first child (of the open node while a
//                           model is open), through the filter and the
//                           history; prints "e2e: edit <n> ok <succeeded>"
//   select <i>...           the open group's children at these indices
//                           become the selection (the others are
//                           deselected; no undo step); none: no selection
//   path <i>...             the open path becomes the root, then the child
//                           at each index in turn (a model opens when the
//                           last one is a shape); none: the root
//   undo [n], redo [n]      n steps of the history (1 by default); prints
//                           "e2e: undo <n> ok <done>", done counting the
//                           steps that undid (redid) a command (a step that
//                           only went back to a command's frame or group
//                           counts none)
//   kill                    the process kills itself (SIGKILL), as a crash
//                           would end it: no quit, no clean-up
//   kill-when <path> [<bytes>]
//                           from now on a watch kills the process (SIGKILL,
//                           as "kill") as soon as an entry of the path's
//                           folder whose name matches its last part (a shell
//                           pattern, such as "vox/big.vox.tmp-*") is a file
//                           of at least that many bytes (default 0): a crash
//                           in the middle of whatever writes it; prints
//                           "e2e: kill-when <rest of the line>", and
//                           "e2e: killed at <folder>/<name>" when it fires
//   kill-at <step> <name> [<n>]
//                           the process kills itself (SIGKILL, as "kill")
//                           the n-th time (default the first) a replacement
//                           of a file whose name (the last part of its path,
//                           links followed; a shell pattern) matches reaches
//                           the named step (base/file_safety/save_steps.h: temporary,
//                           written, kept, first-bytes, through, replaced):
//                           a crash at that moment of a save, whatever the
//                           speed of the disk; prints "e2e: kill-at <rest of
//                           the line>", and "e2e: killed at <step> of
//                           <name>" when it fires
//   fsize <bytes>           from now on no file of the run may grow beyond
//                           that size (the soft RLIMIT_FSIZE, as prlimit
//                           --fsize sets it); prints "e2e: fsize <bytes>"
//   latency <rounds> <step> how long input waits for the window, and for
//                           the frame that shows it: the input of <step> (a
//                           click, point, key, move or type step, written as
//                           such) is posted <rounds> times from another
//                           thread, each time after a pause of 0 to 60 ms (a
//                           fixed sequence) once the one before was shown; a
//                           round is handled at the first pass after which
//                           none of its events waits in SDL's or the
//                           window's queue, and shown when the window draws
//                           its next frame after that (a round that draws
//                           none in 4 ticks is not counted as shown); prints
//                           "e2e: latency <rounds> handled <n> median <ms> ms
//                           mean <ms> ms p90 <ms> ms max <ms> ms shown <n>
//                           median <ms> ms mean <ms> ms p90 <ms> ms max <ms>
//                           ms" (from posting)
//   latency <rounds> drag <view> fx0 fy0 fx1 fy1 [right]
//                           the same for a drag under way: a left (right)
//                           press at (fx0, fy0) of the view's frame before
//                           the rounds, each round one move with the button
//                           held, to (fx1, fy1) and back in turn, the release
//                           after the last round
//   hold-until <run> <text> waits, tick by tick, until the standard output
//                           of the case's run <run> (0-based; one started
//                           beside this one, or one that has ended) holds a
//                           line equal to the text; prints "e2e: hold-until
//                           <rest of the line>"
//   end                     ends the run (also the end of the file)
//   restart                 ends this run's part of the file: the driver is
//                           started again on the same program folder for the
//                           directives that follow (args and answers too),
//                           once every run before has ended
//   beside [<text>]         the same, except that the next run starts while
//                           this one goes on: a second copy of the program on
//                           the same folder, started once this run's output
//                           holds a line equal to the text (at once without
//                           one; also when this run ends first). The
//                           outputs of the runs are kept apart and read back
//                           in run order
//
// Read by the test wrapper only. The setup directives of the first run are
// applied to the staged copy before it, those after a "restart" just before
// that run (a change to a file between two runs); the other directives are
// shared by every run of the case:
//   setup remove <path>     in the staged copy
//   setup copy <data file> <path>
//                           a file of tests/e2e/data into the staged copy
//   setup folder <path>     a folder, and the folders above it
//   setup write <path> <text...>
//   setup truncate <path> <bytes>
//                           the file cut to its first bytes
//   setup rewrite <path> <data file>
//                           the data file's bytes written into the file
//                           itself (the same inode), then its modification
//                           time given back, as "cp -p" of a file of that
//                           time over it
//   setup plugin <name>     the test library "<name>.so" (tests/e2e/plugins)
//                           into the copy's plug-in folder
//   setup series <path> <first> <last> <word>
//                           one file per number from first to last, named by
//                           the path with its "#" replaced by the number,
//                           each holding the word
//   setup fixture <name> <path>
//                           a scene of scene_fixtures.cpp, written by the
//                           program's scene writer
//   setup damaged <name> <path>
//                           a damaged scene file of damaged_files.h
//   setup fifo <path>       a named pipe that no process writes (an open
//                           that waits for a writer waits forever)
//   setup hardlink <path> <existing path>
//                           a second name (a hard link) of an existing file
//   setup chown <uid>:<gid> <path>
//                           the owner and group of a file (numbers)
//   setup readonly <folder> the folder of the staged copy refuses new
//                           entries during the runs (also for root)
//   setup pinned <path>     the file cannot be renamed, replaced or removed
//                           during the runs (also by root): it is a mount
//                           point
//   setup chmod <mode> <path>
//                           the permission bits (octal) of a file or folder
//   setup link <path> <text>
//                           a symbolic link at path whose text is text (a
//                           relative text names a file beside the link)
//   setup move <path> <new path>
//                           renamed (or moved to another folder)
//   setup replace <path> <data file>
//                           another program's save: the data file written
//                           beside the path and renamed over it (a new file
//                           under the name; the old one keeps its other
//                           names)
//   setup command <program> <arguments...>
//                           another program run in the program folder (an
//                           argument vector, no shell; it must exit with 0),
//                           as the user runs it between two runs: "cp -a",
//                           "tar --xattrs"
//   setup touch <path>      its modification time set to now
//   setup ext4 <folder>     the folder (with what it holds) on an ext4 image
//                           of its own (24 MB, beside the program folder),
//                           mounted through a loop device in the test's own
//                           mount namespace (root only; else the case fails);
//                           a file removed there frees its inode for the next
//                           file made. Without extended attributes (the
//                           case's second run) the attribute calls fail with
//                           ENOTSUP there, as everywhere in such a run
//   setup remount <folder>  its ext4 image unmounted and mounted again from
//                           another loop device: the device number changes,
//                           the inodes stay (a disk mounted again)
//   setup full <folder>     the folder on a small tmpfs of its own filled to
//                           its last byte (as "ext4"; a file "fill" holds the
//                           bytes): nothing more can be written there
//   setup ramfs <folder>    the folder on a ramfs of its own (as "ext4"): no
//                           extended attributes, no room reserved ahead of
//                           a write (fallocate refused), no figures of free
//                           space
//   setup unanswering <folder>
//                           a FUSE mount whose server never answers put over
//                           the folder (what it held is hidden): every look
//                           into it waits until the mount ends, as on a
//                           share whose server is gone (root only, in the
//                           test's own mount namespace, as "ext4")
//   setup unmount <folder>  the file system of its own ("ext4", "full",
//                           "ramfs", "unanswering") goes: the folder shows
//                           what it held before
//   env <NAME>=<value>      environment of the runs; XDG_DATA_HOME is always
//                           the copy's "home-data" folder (so the trash)
//   unset <NAME>            the variable is not in the runs' environment
//   launch loader           the runs are started by the dynamic loader
//                           ("ld-linux-x86-64.so.2 ./qd_e2e ..."), as some
//                           launchers and bundlers start programs
//   screen <w> <h>          the runs are on a virtual X server of their own
//                           whose screen is w by h pixels
//   busy <seconds> [<n>]    every core kept busy while the runs go on: one
//                           process per core the runs may use, spinning at
//                           the test's own priority, started before the
//                           first run and ended when the last has ended, or
//                           after that many seconds (a bound for a run that
//                           hangs); with n, the runs and the loops share n
//                           cores of the test's own (its last n): a machine
//                           of n cores, every one of them busy
//   also-without-xattr      the case runs a second time (its test
//                           "E2ECaseWithoutXattr") with the copy's "cache" and
//                           "vox" folders on a file system that refuses
//                           extended attributes: a ramfs mounted in a mount
//                           namespace of the test's own where it may mount
//                           (root) and the case mounts no folder itself
//                           ("ext4", "full"), else the runs' attribute calls
//                           fail with ENOTSUP (QD_E2E_NO_XATTR=1: a seccomp
//                           filter of the driver, which a case may also set
//                           with "env"); its expectations are the same
// In the texts of the "expect" directives, "<folder>" stands for the real path
// of the run's program folder, with a '/' at its end (the folders the program
// names to its user are real paths).
//   expect exit <status>    of the last run
//   expect line <text>      a line of standard output equals the text
//   expect next-line <text> the same, further down than the line the
//                           previous "next-line" matched (lines in order)
//   expect line-count <n> <text>
//                           exactly n lines of standard output equal the text
//   expect file-line <path> <text...>
//   expect no-file-line <path> <text...>
//                           a line of the text file equals the text / none does
//   expect output <text>    standard output holds the text
//   expect output-count <n> <text>
//                           exactly n lines of standard output hold the text
//   expect no-output <text>
//   expect file <path>      exists in the staged copy after the run
//   expect no-file <path>
//   expect link <path> <text>
//                           path is a symbolic link whose text is text
//   expect owner <path> <uid>:<gid>
//                           the owner and group of the file (numbers)
//   expect links <path> <n> the file has n names (hard links)
//   expect xattr <path> <name>
//   expect no-xattr <path> <name>
//                           the file carries the extended attribute / does
//                           not
//   expect record <path> <fact>
//   expect no-record <path> <fact>
//                           the file carries the program's fact (a word of
//                           FactWord, base/file_safety/file_records.h: "kept-copy",
//                           "answered", ...) / does not, as an attribute or
//                           in the cache's record folder
//   expect backup-work <path> <word>
//                           the automatic backup says this word of its work
//                           among its first bytes ("unsaved": crashed work
//                           when no run holds it; "settled"; scene/vox_head.h)
//   expect folder <path> <name>...
//                           the folder holds exactly these entries (in any
//                           order; none: it is empty); the cache's record
//                           folder "records" is left out (the program makes
//                           it only where extended attributes are refused)
//   expect image <path> <width> <height>
//                           a PNG (JPEG for ".jpg") file of that size (the
//                           path may hold blanks)
//   expect channels <path> <n>
//                           a PNG or JPEG file of n 8-bit channels
//   expect same-pixels <path> <path>
//                           two pictures of the same size, layout and pixels
//   expect content <path> <text...>
//                           the file holds exactly the text
//   expect same-chunks <path> <path> <ID>...
//                           both files hold the same chunks of each id, in
//                           the same order, and at least one of them
//   expect chunk-count <path> <ID> <n>
//   expect vox <path> <text...>
//   expect no-vox <path> <text...>
//                           a line of the scene file's listing (vox_listing.h)
//                           equals the text / none does
//   expect connected <path> the voxels of the file's first model are one
//                           piece through shared faces
//   expect same-voxels <path> <path>
//                           the files' first models have the same size and
//                           the same voxels (colours included), listed in
//                           any order
//   expect tree <path> <text...>
//                           the scene file's tree text (scene_tree_text.h)
//   expect same-file <path> <path>
//                           both files hold the same bytes (and some)
//   expect png-size <path> <width> <height>
//   expect ply <path> <vertices> <faces>
//                           the ASCII PLY file's header counts, and exactly
//                           that many lines after the header
//   expect dict-value <path> <ID> <key> <value...>
//                           a chunk of the id holds a dictionary that maps
//                           the key to the value (its words joined by one
//                           blank): at the start of its content (rOBJ) or
//                           after an int32 id (MATL)

#include <string>
#include <vector>

struct E2E_Directive {
    int line = 0;
    std::string word;              // the first word
    std::vector<std::string> args; // the following words
    std::string rest;              // the text after the first word, trimmed
};

// A run's time limit in seconds: 60 times the scale (QD_E2E_TIME_SCALE's
// value; null when unset) when that reads wholly as a finite number above 0,
// else 60.
double E2E_TimeLimitSeconds(const char* scale);

struct E2E_Script {
    std::vector<E2E_Directive> directives;

    // False when the file cannot be read.
    bool Load(const std::string& path);
    void Parse(const std::string& text);
    // The number of runs: one more than the "restart" and "beside"
    // directives.
    int RunCount() const;
    // The directives of one run (0-based): those between its separators.
    std::vector<E2E_Directive> RunPart(int run) const;
    // Whether a run (from 1) starts beside the one before it ("beside"),
    // and the line of that run's output it waits for (empty: none).
    bool StartsBeside(int run, std::string* line) const;
};

// The file, in the program folder, that holds the standard output of a run.
std::string E2E_OutputFileName(int run);
