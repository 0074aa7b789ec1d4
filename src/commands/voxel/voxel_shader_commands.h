#pragma once

// The voxel-shader commands.
//
//   xs_load [[path]]     loads the shared shader (the path kept from the last
//                        xs_load when none is given), fills the "xs" panel's
//                        rows from its header and resets xs_iter to 1
//   xs                   runs the shared shader xs_iter times over the edited
//                        layer with the current xs_arg_* values
//   xs [-prev|-cur|-n N]... name [numbers]
//                        runs the shader folder's name.txt (".txt" is always
//                        appended) N times (at most 64; 0 or less runs no
//                        pass), the numbers filling its first arguments,
//                        the others at their header defaults
//
// xs is an undoable buffer edit counted toward the backup; xs_load is
// neither. Both need the model renderer's GL state.

#include "base/random.h"
#include "editor/command_bases.h"
#include "editor/console_table.h"
#include "editor/xs_args.h"
#include "platform/gl_entry.h"

#include <string>

class QD_Env;

class QD_CMD_VoxelShader : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    static constexpr int kMaxIterations = 64;

    // Deletes an own program still held.
    ~QD_CMD_VoxelShader() override;
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;
    // Reads and compiles the file at m_path into m_program and m_slots,
    // printing what failed.
    bool LoadOwnShader();
    // iterations passes of program from source into destination.
    bool RunShader(const QD_Volume& source, QD_Volume& destination, const GLuint* program, int iterations);

    LRV_Random m_random{17, 59, 103, 157};
    bool m_prevOption = true;
    bool m_useLoaded = true;
    std::string m_path;
    GLuint m_program = 0;
    QD_XsArg m_slots[kXsArgSlots];
    float m_args[kXsArgSlots] = {};
    int m_argCount = 0;
    int m_iterations = 1;
};

class QD_CMD_XS_Load : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Execute() override;
};

// The shared shader from its path into the shared program and slots; false
// (with the error printed) when the file cannot be read or compiled.
bool LoadSharedVoxelShader(QD_Env& env);
// The "xs" panel's rows shown and filled for the declared slots, hidden for
// the others; "file_xs" selects the shared path; xs_iter back to 1; the
// brush preview rebuilt.
void BuildVoxelShaderPanel(QD_Env& env);

// xs, xs_load.
extern const QD_CommandFamily kVoxelShaderCommands;
