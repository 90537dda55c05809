/*
 * Checks two calculations of the page setup against tables of expected values. Paper name and
 * margin go through ApplyPaper, whose result then feeds WindowOf, so one row covers inches and
 * pixels together; the second test covers the progress percentage, including zero steps.
 */
#include "app/pdf/PageSetup.h"

#include <gtest/gtest.h>

namespace mv::pdf {
namespace {

struct PaperCase {
    std::string paper;
    double marginMillimetres;
    double width, height, marginInches;
    int windowWidth, windowHeight, marginPixels;
};

TEST(PageSetupTest, PaperAndMarginGiveThePageAndThePrintingWindow) {
    const webview::TPageParams previous{11.69, 16.54, 0.0};  // an earlier A3 report
    const PaperCase cases[] = {
        {"A4", 0.1, 8.27, 11.69, 0.1 / 25.4, 794, 1122, 0},
        {"A3", 5, 11.69, 16.54, 5 / 25.4, 1122, 1588, 19},
        {"Letter", 10, 8.5, 11, 0.3937, 816, 1056, 38},
        {"letter", 10, 11.69, 16.54, 0.3937, 1122, 1588, 38},  // compared exactly: the earlier size stays
        {"", 0, 11.69, 16.54, 0, 1122, 1588, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        const webview::TPageParams page = ApplyPaper(previous, c.paper, c.marginMillimetres);
        EXPECT_DOUBLE_EQ(page.PageWidth, c.width);
        EXPECT_DOUBLE_EQ(page.PageHeight, c.height);
        EXPECT_NEAR(page.Margin, c.marginInches, 1e-4);
        // The expected pixels are inches times 96, rounded: a 5 mm margin is 0.197 inch, or 18.9,
        // hence 19, while 0.1 mm gives 0.38 and so 0.
        const PrintWindow window = WindowOf(page);
        EXPECT_EQ(window.width, c.windowWidth);
        EXPECT_EQ(window.height, c.windowHeight);
        EXPECT_EQ(window.margin, c.marginPixels);
    }
}

TEST(PageSetupTest, ProgressIsStepsOverPagesPlusOneRoundedAndNeverAbove100) {
    // 2 of 3 is 66.7, hence 67; 5 of 4 is capped.
    const struct {
        int done, steps, percent;
    } cases[] = {{1, 2, 50}, {2, 2, 100}, {1, 4, 25}, {2, 3, 67}, {5, 4, 100}, {1, 0, 100}};
    for (const auto& c : cases) EXPECT_EQ(ProgressPercent(c.done, c.steps), c.percent) << c.done << "/" << c.steps;
}

}  // namespace
}  // namespace mv::pdf
