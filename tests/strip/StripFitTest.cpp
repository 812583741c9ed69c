#include "strip/StripFit.h"

#include <gtest/gtest.h>

namespace {

using tessarine::strip::planStripFit;
using tessarine::strip::StripFitInput;
using Step = tessarine::strip::StripFitPlan::Step;

// Items 100 long that collapse to 26, a separator of 9 between the second and third, margins 24,
// spacing 8 (at least 2), an overflow item of 22.
StripFitInput fitFixture(int available, int items = 5)
{
    StripFitInput input;
    for (int i = 0; i < items; ++i) {
        input.entries.append({100, 26, true});
        if (i == 1)
            input.entries.append({9, 9, false});
    }
    input.margins = 24;
    input.spacing = 8;
    input.minimumSpacing = 2;
    input.overflowItemWidth = 22;
    input.available = available;
    return input;
}

TEST(StripFit, EachStepOnlyWhenTheOneBeforeIsNotEnough)
{
    // Natural length of 5 items: 24 + 500 + 9 + 5 gaps x 8 = 573.
    struct Case {
        int available;
        Step step;
        int spacing;
        int collapsedCount;
        int kept;
    } cases[] = {
        {0, Step::natural, 8, 0, 6},                                            // length not known yet
        {573, Step::natural, 8, 0, 6},      {560, Step::tightSpacing, 5, 0, 6}, // (560 - 533) / 5 = 5
        {543, Step::tightSpacing, 2, 0, 6}, {542, Step::icons, 2, 1, 6},        // one item as an icon is enough
        {390, Step::icons, 2, 3, 6},        {189, Step::icons, 2, 5, 6},        // 24 + 130 + 9 + 10 = 173
        {172, Step::overflow, 2, 5, 5}, // 4 icons and the separator, then the overflow item
        {115, Step::overflow, 2, 5, 2}, // a separator is never the last before the overflow item
        {60, Step::overflow, 2, 5, 1},  // one item always stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        const StripFitInput input = fitFixture(c.available);
        const auto plan = planStripFit(input);
        EXPECT_EQ(plan.step, c.step);
        EXPECT_EQ(plan.spacing, c.spacing);
        EXPECT_EQ(plan.collapsed.count(true), c.collapsedCount);
        EXPECT_EQ(plan.kept, c.kept);
        if (c.kept > 1 && c.available > 0) {
            EXPECT_LE(plan.length, c.available);
        }
        // Only items collapse.
        EXPECT_FALSE(plan.collapsed.value(2));
    }
}

TEST(StripFit, TheWidestItemsCollapseFirst)
{
    StripFitInput input;
    input.entries = {{60, 26, true}, {300, 26, true}, {30, 26, true}, {180, 26, true}};
    input.spacing = 8;
    input.minimumSpacing = 2;
    input.overflowItemWidth = 22;
    input.available = 400; // 594 natural, 576 at the tightest; the 300 as an icon gives 302
    const auto plan = planStripFit(input);
    EXPECT_EQ(plan.step, Step::icons);
    EXPECT_EQ(plan.collapsed, (QList<bool>{false, true, false, false}));

    // Items already no longer than an icon never count as collapsing room.
    input.entries = {{20, 26, true}, {20, 20, true}};
    input.available = 30;
    EXPECT_EQ(planStripFit(input).step, Step::overflow);
}

} // namespace
