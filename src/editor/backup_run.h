#pragma once

// What one run of the program keeps about the backup files of the cache
// folder (editor/backup_files.h): where its automatic backups go, and whether
// the work it opened at start-up is a crashed run's that its user has not yet
// saved or said no to.

#include <string>

struct QD_BackupRun {
    // The file of this run's automatic backups (expanded); empty: the unsaved
    // backup "cache/backup-unsaved.vox". Another name only when the crashed
    // work of an earlier run lies there and could not be moved.
    std::string path;
    // The run opened the kept backup as a crashed run's work (the backup is
    // marked so), and the user has neither saved that work nor said no to it.
    bool recovered = false;
};
