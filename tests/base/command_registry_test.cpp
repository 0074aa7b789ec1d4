/*
 * Checks that a registry creates commands by name, whatever the letter case, and by category, and
 * that kind tests follow class records. FirstCmd and SecondCmd differ only in type, so a
 * dynamic_cast shows which factory ran. Family, Member and Plain form the chain that IsKindOf is
 * tried on.
 */
#include "base/command_registry.h"

#include <gtest/gtest.h>

namespace {

struct FirstCmd : LRV_Command {};
struct SecondCmd : LRV_Command {};
LRV_Command* MakeFirst() { return new FirstCmd; }
LRV_Command* MakeSecond() { return new SecondCmd; }

struct Family : LRV_Command {
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};
struct Member : Family {
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};
struct Plain : Member {}; // no record of its own: answers Member's

// The records chain Member to Family to LRV_Command, whose parent is null; that null ends the
// walk.
const LRV_ClassInfo Family::classInfo = {"Family", &LRV_Command::classInfo};
const LRV_ClassInfo Member::classInfo = {"Member", &Family::classInfo};

} // namespace

TEST(CommandRegistry, LaterRegistrationWinsWithOneWarning)
{
    LRV_CommandRegistry reg;
    testing::internal::CaptureStdout();
    reg.Register("Fill", MakeFirst, 2);
    reg.Register("fill", MakeSecond, 2);
    // The capture spans both calls, so the exact match also proves the first registration prints
    // nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Warn] cmd : already registered : fill\n");
    EXPECT_EQ(reg.entries.size(), 1u);

    auto cmd = reg.Create("FILL", 0);
    ASSERT_TRUE(cmd);
    EXPECT_NE(dynamic_cast<SecondCmd*>(cmd.get()), nullptr);
    // A prefix of a registered name must not match.
    EXPECT_FALSE(reg.Create("fil", 0));
    EXPECT_FALSE(reg.Create("", 0));
}

TEST(CommandRegistry, CategoryFilters)
{
    LRV_CommandRegistry reg;
    reg.Register("undo", MakeFirst, 1);
    reg.Register("new", MakeFirst, 2);
    EXPECT_FALSE(reg.Create("undo", 2));
    EXPECT_TRUE(reg.Create("undo", 1));
    // Asking with category 0 turns the filter off: "undo" sits in category 1 and is still found.
    EXPECT_TRUE(reg.Create("undo", 0));
    EXPECT_TRUE(reg.Create("new", 2));
    EXPECT_FALSE(reg.Create("new", 1));
}

TEST(ClassInfo, KindTestsWalkTheParentChain)
{
    Plain p;
    Family f;
    LRV_Command base;
    EXPECT_TRUE(IsKindOf<LRV_Command>(&p));
    EXPECT_TRUE(IsKindOf<Family>(&p));
    EXPECT_TRUE(IsKindOf<Member>(&p));
    EXPECT_FALSE(IsKindOf<Member>(&f));
    EXPECT_FALSE(IsKindOf<Family>(&base));
    // A null object is of no kind, so callers need no check first.
    EXPECT_FALSE(IsKindOf<Family>(static_cast<const LRV_Command*>(nullptr)));
    EXPECT_STREQ(p.GetClassInfo()->name, "Member");
    EXPECT_STREQ(base.GetClassInfo()->name, "LRV_Command");
    EXPECT_EQ(base.GetClassInfo()->parent, nullptr);
}
