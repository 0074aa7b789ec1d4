#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gl_entry.h"

namespace {

// A driver that knows some names; every lookup is recorded.
struct FakeDriver {
    std::map<std::string, void*> known;
    std::vector<std::string> lookups;

    GLProcLookup Lookup()
    {
        return [this](const char* name) -> void* {
            lookups.push_back(name);
            auto it = known.find(name);
            return it == known.end() ? nullptr : it->second;
        };
    }
};

int g_anchor[4];
void* const kA = &g_anchor[0];
void* const kB = &g_anchor[1];
void* const kUntouched = &g_anchor[2];

} // namespace

TEST(GLEntry, CandidatesAreTriedInOrder)
{
    struct Case {
        const char* text;
        std::map<std::string, void*> known;
        void* expected;
        std::vector<std::string> lookups;
    } cases[] = {
        // A resolved core name never looks up its fallback.
        {"glFoo \t\t\tglFooARB", {{"glFoo", kA}, {"glFooARB", kB}}, kA, {"glFoo"}},
        // A failed core name falls back.
        {"glFoo \t\t\tglFooARB", {{"glFooARB", kB}}, kB, {"glFoo", "glFooARB"}},
        // Nothing resolves: null, after every candidate.
        {"glFoo glFooARB", {}, nullptr, {"glFoo", "glFooARB"}},
        // Trailing blanks add no lookup.
        {"glFoo \t  \t", {}, nullptr, {"glFoo"}},
        // The same name twice is looked up twice.
        {"glFoo\t\tglFoo", {}, nullptr, {"glFoo", "glFoo"}},
        // Blanks only, or nothing: the entry is left alone.
        {" \t\t ", {{"glFoo", kA}}, kUntouched, {}},
        {"", {}, kUntouched, {}},
        // Comments are blanks; a token that is not a name ends the list.
        {"/* core */ glFoo // old\n glFooARB", {{"glFooARB", kB}}, kB, {"glFoo", "glFooARB"}},
        {"glFoo ; glFooARB", {{"glFooARB", kB}}, nullptr, {"glFoo"}},
        {"glFoo 3d", {}, nullptr, {"glFoo"}},
    };
    for (const Case& c : cases) {
        FakeDriver d;
        d.known = c.known;
        void* entry = kUntouched;
        testing::internal::CaptureStdout();
        LoadGLEntry(entry, c.text, d.Lookup());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.text;
        EXPECT_EQ(entry, c.expected) << c.text;
        EXPECT_EQ(d.lookups, c.lookups) << c.text;
    }
    FakeDriver d;
    void* entry = kUntouched;
    LoadGLEntry(entry, nullptr, d.Lookup());
    EXPECT_EQ(entry, kUntouched);
    EXPECT_TRUE(d.lookups.empty());
}

TEST(GLEntry, TableLoadsInOrderAndMissingCalledEntriesStopStartUp)
{
    // Everything resolves: one lookup per entry, the table's order.
    std::vector<std::string> names;
    LoadGLEntryPoints([&](const char* name) -> void* {
        names.push_back(name);
        return kA;
    });
    ASSERT_EQ(names.size(), 627u);
    EXPECT_EQ(names.front(), "glBlendColor");
    EXPECT_EQ(names[6], "glActiveTexture");
    EXPECT_EQ(names.back(), "glTextureBarrier");
    EXPECT_EQ(reinterpret_cast<void*>(GLEntryTable::glGenerateMipmap), kA);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CheckGLEntryPoints());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The shader object falls back to its older extension form.
    FakeDriver d;
    d.known = {{"glCreateShaderObjectARB", kB}, {"glFramebufferTexture2DEXT", kB}};
    LoadGLEntryPoints(d.Lookup());
    EXPECT_EQ(reinterpret_cast<void*>(GLEntryTable::glCreateShader), kB);
    EXPECT_EQ(reinterpret_cast<void*>(GLEntryTable::glFramebufferTexture2D), kB);
    EXPECT_EQ(GLEntryTable::glActiveTexture, nullptr);

    // A function the program calls is missing: named in an error line.
    LoadGLEntryPoints([](const char* name) -> void* {
        std::string n = name;
        return (n == "glCreateShader" || n == "glCreateShaderObjectARB" || n == "glGenerateMipmap" ||
                n == "glGenerateMipmapEXT")
                   ? nullptr
                   : kA;
    });
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CheckGLEntryPoints());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] the OpenGL driver has no glCreateShader\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[Error] the OpenGL driver has no glGenerateMipmap\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("glActiveTexture"), std::string::npos) << out;

    // A function the program does not call may be missing.
    LoadGLEntryPoints([](const char* name) -> void* { return std::string(name) == "glTextureBarrier" ? nullptr : kA; });
    EXPECT_TRUE(CheckGLEntryPoints());
    LoadGLEntryPoints([](const char*) -> void* { return nullptr; });
}
