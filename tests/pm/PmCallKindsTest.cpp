/*
 * Checks pmcalls::Find, which looks a script call up by name and argument count and yields its
 * Kinds, or null when either differs. The first test walks a hand-written list and ties each
 * result to its row in kManagerCalls and to its handler id. The others try near-miss names and
 * sample the argument and answer kinds. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "PmCallKinds.h"
#include "ScriptCallTable.h"

namespace {

using pmcalls::Find;

TEST(PmCallKinds, FortyOneDistinctNamesWithTheirCounts) {
    // Names and argument counts as the page calls them, spelt out apart from the table.
    const struct {
        const char* name;
        uint32_t argc;
    } expected[] = {
        {"TIS_GetPLItem", 1}, {"TIS_GetTI", 1}, {"TIS_RequestThumb", 2}, {"TIS_OnGetTreeItem", 1},
        {"TIS_OnGetTreeFolder", 1}, {"TIS_OnFillTreeSubFolder", 1}, {"TIS_PMS", 2}, {"TIS_LPLC", 3},
        {"TIS_LPL_SaveView", 2}, {"TIS_LPL_OnEmpty", 0}, {"TIS_LPL_OnPreChange", 0}, {"TIS_LPL_OnChange", 1},
        {"TIS_LPL_AddNew_Items", 0}, {"TIS_LPL_AddNew_FolderTree", 0}, {"TIS_LPL_AddNew_Folder", 0},
        {"TIS_LPL_AddNew_ZippedFolder", 0}, {"TIS_LPL_AddNew_Youtube", 2}, {"TIS_LPL_Rename", 2},
        {"TIS_LPL_Delete", 3}, {"TIS_LPL_Move", 2}, {"TIS_LPL_ChangeShuffle", 1}, {"TIS_TreeRebuild", 1},
        {"TIS_TreePrepareSelected", 2}, {"TIS_TreeExpand", 0}, {"TIS_TreeRS", 2}, {"TIS_PL_PrepareSelected", 0},
        {"TIS_Menu_Get", 1}, {"TIS_Menu_OnList", 4}, {"TIS_Menu_OnCheckbox", 2}, {"TIS_Menu_OnButton", 1},
        {"TIS_Menu_OnRotFlip", 1}, {"TIS_MenuClose", 0}, {"TIS_GetIX", 1}, {"TIS_LockChange", 1},
        {"TIS_Command", 1}, {"TIS_OnSeek", 1}, {"TIS_PMC", 3}, {"TIS_PME", 2}, {"TIS_Drop", 2},
        {"TIS_Busy", 1}, {"TIS_GetS", 2},
    };
    // Fixes the list's length at compile time, so an entry dropped from it cannot quietly shrink
    // the coverage.
    static_assert(sizeof(expected) / sizeof(expected[0]) == 41, "41 names");
    std::set<std::string> names;
    for (const auto& e : expected) {
        int row = -1;
        const pmcalls::Kinds* kinds = Find(e.name, e.argc, &row);
        // Ends the test on a null result, since kinds is dereferenced below.
        ASSERT_NE(kinds, nullptr) << e.name;
        EXPECT_STREQ(scriptcalls::kManagerCalls[row].name, e.name);
        // Each row's handler id stands at its own position.
        EXPECT_EQ(static_cast<int>(kinds->call), row) << e.name;
        names.insert(e.name);
        // The count must match exactly: TIS_PMS takes 2, so asking with 3 or with 1 finds nothing.
        EXPECT_EQ(Find(e.name, e.argc + 1), nullptr) << e.name;
        // argc is unsigned, so for a call with no arguments argc - 1 would wrap to 4294967295
        // instead of testing a neighbouring count.
        if (e.argc > 0) EXPECT_EQ(Find(e.name, e.argc - 1), nullptr) << e.name;
    }
    // The set drops repeats, so a name listed twice among the 41 entries would leave 40 here.
    EXPECT_EQ(names.size(), 41u);
}

TEST(PmCallKinds, NamesMatchExactly) {
    // The count 1 is right for TIS_GetTI, so in these four lookups only the name can cause the
    // miss: letter case, then one letter short, then one too many.
    EXPECT_EQ(Find("tis_GetTI", 1), nullptr);
    EXPECT_EQ(Find("TIS_GETTI", 1), nullptr);
    EXPECT_EQ(Find("TIS_GetT", 1), nullptr);
    EXPECT_EQ(Find("TIS_GetTIX", 1), nullptr);
    EXPECT_EQ(Find("", 0), nullptr);
    EXPECT_EQ(Find(nullptr, 0), nullptr);
    // The seven names the UI host answers itself are not the manager's.
    EXPECT_EQ(Find("TIS_OnFrameReady", 0), nullptr);
}

TEST(PmCallKinds, ArgumentAndAnswerKinds) {
    using pmcalls::Answer;
    using pmcalls::Arg;
    const pmcalls::Kinds* thumb = Find("TIS_RequestThumb", 2);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->args[0], Arg::kInt);
    EXPECT_EQ(thumb->args[1], Arg::kText);
    EXPECT_EQ(thumb->answer, Answer::kEmpty);
    EXPECT_EQ(Find("TIS_OnSeek", 1)->args[0], Arg::kNumber);
    EXPECT_EQ(Find("TIS_LockChange", 1)->args[0], Arg::kFlag);
    EXPECT_EQ(Find("TIS_LPL_ChangeShuffle", 1)->args[0], Arg::kFlag);
    EXPECT_EQ(Find("TIS_Busy", 1)->args[0], Arg::kFlag);
    EXPECT_EQ(Find("TIS_LPL_OnChange", 1)->answer, Answer::kFalse);
    EXPECT_EQ(Find("TIS_GetIX", 1)->answer, Answer::kInteger);
    EXPECT_EQ(Find("TIS_PMC", 3)->answer, Answer::kInteger);
    const pmcalls::Kinds* pmc = Find("TIS_PMC", 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pmc->args[i], Arg::kInt);
    EXPECT_EQ(Find("TIS_GetS", 2)->args[0], Arg::kValue);
}

}  // namespace
