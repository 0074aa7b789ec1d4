// Plug-ins made with the options of their own config.txt section.
#include "io/iso_plugin.h"
#include "io/mc_plugin.h"
#include "io/obj_plugin.h"
#include "io/ply_plugins.h"
#include "io/sprite_2d_plugin.h"

#include "io_test_support.h"

#include <memory>

namespace {

// Sections sharing a key hold different values (scale is 3, 4 and 5 for ply, point and cube), so a
// plug-in reading a neighbour's section fails its check. Size 5 and ply scale 3 also differ from
// the defaults 16 and 1, which exposes a section that was not read.
const char* const kConfig =
    "workspace : { dir_model : 'model' }\n"
    "io_2d : { size : '5' }\n"
    "IO_ISO : { view : '2' }\n"
    "io_ply : { scale : '3' }\n"
    "io_point : { scale : '4' }\n"
    "io_cube : { scale : '5' }\n"
    "io_obj : { merge : '0' }\n"
    "io_mc : { cw : '1' }\n";

TEST(PluginConfig, EachPluginReadsItsOwnSection)
{
    ScratchDir dir;
    const std::string config = dir.Write("config.txt", std::string(kConfig));
    // The argument is a null pointer used only for its type, from which T is deduced; it is not
    // dereferenced. The returned unique_ptr owns the new plug-in until the end of the checking
    // statement.
    auto make = [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        return std::unique_ptr<T>(static_cast<T*>(NewConfiguredPlugin<T>(config)));
    };
    EXPECT_EQ(make((QD_Plugin_2D*)nullptr)->m_size, 5);
    EXPECT_EQ(make((QD_Plugin_Iso*)nullptr)->m_views, 2);
    EXPECT_EQ(make((QD_Plugin_PLY*)nullptr)->m_scale, 3.0f);
    EXPECT_EQ(make((QD_Plugin_PCL*)nullptr)->m_scale, 4.0f);
    EXPECT_EQ(make((QD_Plugin_Cube*)nullptr)->m_scale, 5.0f);
    EXPECT_EQ(make((QD_Plugin_OBJ*)nullptr)->m_merge, 0);
    EXPECT_EQ(make((QD_Plugin_MC*)nullptr)->m_cw, 1);

    // A missing file or one that does not parse keeps the defaults.
    const std::string broken = dir.Write("broken.txt", std::string("io_ply : { scale : '3' "));
    // Keeps whatever loading the broken file prints out of the test log; the capture has to be
    // ended by GetCapturedStdout.
    testing::internal::CaptureStdout();
    std::unique_ptr<QD_Plugin_PLY> fromBroken(static_cast<QD_Plugin_PLY*>(NewConfiguredPlugin<QD_Plugin_PLY>(broken)));
    testing::internal::GetCapturedStdout();
    // The complete scale of 3 ahead of the missing brace is not taken either.
    EXPECT_EQ(fromBroken->m_scale, 1.0f);
    std::unique_ptr<QD_Plugin_2D> fromNothing(
        static_cast<QD_Plugin_2D*>(NewConfiguredPlugin<QD_Plugin_2D>(dir.File("none.txt"))));
    EXPECT_EQ(fromNothing->m_size, 16);
    EXPECT_EQ(fromNothing->m_shadow, 1);
}

} // namespace
