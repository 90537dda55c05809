// Tone value per colour-bar patch through the three tone-value exports.
#include <gtest/gtest.h>

#include <string>

#include "AnswerText.h"
#include "VerdalDLL.h"

namespace {

using verdal_test::Text;

std::string DensityForm(const std::string& request) { return Text(VerdalDLL_DensityToDotGain(request.c_str())); }
std::string LabForm(const std::string& request) { return Text(VerdalDLL_LabToDotGain(request.c_str())); }
std::string SctvForm(const std::string& request) { return Text(VerdalDLL_LabToDotGainSCTV(request.c_str())); }

std::string DensityPatch(int patch, double density) {
    return R"({"patch":)" + std::to_string(patch) + R"(,"density":)" + std::to_string(density) + "}";
}

std::string LabPatch(int patch, double L, double a, double b) {
    return R"({"patch":)" + std::to_string(patch) + R"(,"L":)" + std::to_string(L) + R"(,"a":)" + std::to_string(a) +
           R"(,"b":)" + std::to_string(b) + "}";
}

TEST(DensityToDotGain, AnswersYuleNielsenDeviationsPerPointWithTheirAverage) {
    const std::string request = R"({"points":[50,75,null,25],"50":[)" + DensityPatch(3, 0.5) + ",null," +
                                DensityPatch(25, 0.8) + R"(],"25":[],"solid_patches":[)" + DensityPatch(10, 1.5) +
                                R"(],"paper_density":0.1,"yule_nielson_factor":1})";
    // TV 62.68 and 83.37 against the nominal 50; the points 75 (no member) and 25 (no tints)
    // are left out.
    EXPECT_EQ(DensityForm(request),
              R"({"50":{"average":23.03,"values":[{"patch": 3, "value": 12.68},{"patch": 25, "value": 33.37}]}})");
    // The Yule-Nielsen factor divides every density.
    const std::string withFactor2 = R"({"points":[50],"50":[)" + DensityPatch(3, 0.5) + R"(],"solid_patches":[)" +
                                    DensityPatch(10, 1.5) + R"(],"paper_density":0.1,"yule_nielson_factor":2})";
    EXPECT_EQ(DensityForm(withFactor2), R"({"50":{"average":3.90,"values":[{"patch": 3, "value": 3.90}]}})");
}

// "50":{"average":v,"values":[{"patch": 3, "value": v}]}, the entry of one tint at patch 3.
std::string EntryOfOneTint(const std::string& value) {
    return R"("50":{"average":)" + value + R"(,"values":[{"patch": 3, "value": )" + value + "}]}";
}

TEST(DensityToDotGain, DefaultsAndMalformedMembers) {
    const std::string solids = R"("solid_patches":[)" + DensityPatch(10, 1.5) + "]";
    const std::string tint = R"("50":[)" + DensityPatch(3, 0.5) + "]";
    struct Case {
        std::string request;
        std::string expected;
    } cases[] = {
        // Paper density 0 and factor 1 by default: TV 70.61.
        {R"({"points":[50],)" + tint + "," + solids + "}", "{" + EntryOfOneTint("20.61") + "}"},
        // A factor written as text counts as 1.
        {R"({"points":[50],"yule_nielson_factor":"2",)" + tint + "," + solids + "}",
         "{" + EntryOfOneTint("20.61") + "}"},
        // A point written as 50.5 is the point 50.
        {R"({"points":[50.5],)" + tint + "," + solids + "}", "{" + EntryOfOneTint("20.61") + "}"},
        // A tint without density has density 0: TV 0.
        {R"({"points":[50],"50":[{"patch":3}],)" + solids + "}", "{" + EntryOfOneTint("50.00") + "}"},
        // A solid at the paper density gives TV 0.
        {R"({"points":[50],"paper_density":1.5,)" + tint + "," + solids + "}", "{" + EntryOfOneTint("50.00") + "}"},
        // No solids: no tint gets a value.
        {R"({"points":[50],)" + tint + "}", "{}"},
        {R"({"points":[],)" + tint + "," + solids + "}", "{}"},
        {"{" + tint + "," + solids + "}", "{}"},
        {"not json", "{}"},
        // A point listed twice is answered twice.
        {R"({"points":[50,50],)" + tint + "," + solids + "}",
         "{" + EntryOfOneTint("20.61") + "," + EntryOfOneTint("20.61") + "}"},
    };
    for (const auto& c : cases) EXPECT_EQ(DensityForm(c.request), c.expected) << c.request;
}

TEST(DensityToDotGain, AValueWithoutFiniteNumberIsWrittenAsNull) {
    // A tiny factor: 10^((0.5 - 0) / 0.001) overflows while the denominator stays 1.
    const std::string request = R"({"points":[50],"50":[)" + DensityPatch(3, 0.0) + R"(],"solid_patches":[)" +
                                DensityPatch(10, 1.5) + R"(],"paper_density":0.5,"yule_nielson_factor":0.001})";
    EXPECT_EQ(DensityForm(request), R"({"50":{"average":null,"values":[{"patch": 3, "value": null}]}})");
}

TEST(ToneValueForms, TheSolidIsTheNearestByPatchNumberFavouringTheOneAfterOnATie) {
    // Solid densities 1.0 (patch 10) and 2.0 (patch 20); a tint of density 0.3 at the point 0
    // answers TV 55.42 against the first and 50.39 against the second.
    struct Case {
        const char* solids;
        int tint;
        const char* value;
    } cases[] = {
        {"10,20", 14, "55.42"}, {"10,20", 15, "50.39"}, {"10,20", 16, "50.39"}, {"10,20", 10, "55.42"},
        {"10,20", 5, "55.42"},  {"10,20", 25, "50.39"}, {"20,10", 15, "50.39"},  // taken in list order: 20 is the first
                                                                                 // greater one
    };
    for (const auto& c : cases) {
        const std::string solids = std::string(c.solids) == "10,20"
                                       ? DensityPatch(10, 1.0) + "," + DensityPatch(20, 2.0)
                                       : DensityPatch(20, 2.0) + "," + DensityPatch(10, 1.0);
        const std::string request =
            R"({"points":[0],"0":[)" + DensityPatch(c.tint, 0.3) + R"(],"solid_patches":[)" + solids + "]}";
        const std::string expected = R"({"0":{"average":)" + std::string(c.value) + R"(,"values":[{"patch": )" +
                                     std::to_string(c.tint) + R"(, "value": )" + c.value + "}]}}";
        EXPECT_EQ(DensityForm(request), expected) << c.solids << " tint " << c.tint;
    }
}

// Paper (95, 0, -2), solid (55, -37, -50), tints (75, -18, -25) and (70, -22, -30) at 50.
std::string LabRequest(const std::string& filter, bool withSolid = true) {
    return R"({"points":[50],"filter":)" + filter + R"(,"50":[)" + LabPatch(3, 75, -18, -25) + "," +
           LabPatch(25, 70, -22, -30) + R"(],"paper_patches":[)" + LabPatch(1, 95, 0, -2) + "," +
           LabPatch(30, 50, 0, 0) + "]" +
           (withSolid ? R"(,"solid_patches":[)" + LabPatch(10, 55, -37, -50) + "]" : "") + "}";
}

std::string TwoTintAnswer(const char* average, const char* first, const char* second) {
    return std::string(R"({"50":{"average":)") + average + R"(,"values":[{"patch": 3, "value": )" + first +
           R"(},{"patch": 25, "value": )" + second + "}]}}";
}

TEST(LabToDotGain, TheFilterPicksTheTristimulusChannelOrTheSpotDistance) {
    struct Case {
        std::string filter;
        std::string expected;
    } cases[] = {
        {R"("cyan")", TwoTintAnswer("18.98", "13.42", "24.54")},  // X
        {R"("Cyan")", TwoTintAnswer("18.98", "13.42", "24.54")},
        {R"("magenta")", TwoTintAnswer("16.63", "10.81", "22.45")},  // Y
        {R"("black")", TwoTintAnswer("16.63", "10.81", "22.45")},
        {R"("YELLOW")", TwoTintAnswer("15.96", "7.60", "24.33")},  // Z
        // Distance of tint and (first) paper in the V space; the solid is not used.
        {R"("SPOT")", TwoTintAnswer("20.84", "18.52", "23.15")},
        {R"("orange")", TwoTintAnswer("0.00", "0.00", "0.00")},
        {"5", TwoTintAnswer("0.00", "0.00", "0.00")},
    };
    for (const auto& c : cases) EXPECT_EQ(LabForm(LabRequest(c.filter)), c.expected) << c.filter;
    // Without solids the solid is black: X of the solid is 0.
    EXPECT_EQ(LabForm(LabRequest(R"("cyan")", false)), TwoTintAnswer("6.72", "2.14", "11.29"));
}

TEST(LabToDotGain, PaperAndSolidWithTheSameChannelValueGiveValue0) {
    const std::string request = R"({"points":[50],"filter":"magenta","50":[)" + LabPatch(3, 75, -18, -25) +
                                R"(],"paper_patches":[)" + LabPatch(1, 90, 10, 10) + R"(],"solid_patches":[)" +
                                LabPatch(10, 90, -40, 30) + "]}";
    EXPECT_EQ(LabForm(request), R"({"50":{"average":0.00,"values":[{"patch": 3, "value": 0.00}]}})");
}

TEST(LabToDotGainSCTV, AveragesTheToneValuesWhileListingTheirDeviations) {
    // D(paper, solid) = 50 for neutral colours 95 and 45; tints at L 71 and 69: SCTV 48 and 52.
    const std::string request = R"({"points":[50],"filter":"ignored","50":[)" + LabPatch(3, 71, 0, 0) + "," +
                                LabPatch(25, 69, 0, 0) + R"(],"paper_patches":[)" + LabPatch(1, 95, 0, 0) +
                                R"(],"solid_patches":[)" + LabPatch(10, 45, 0, 0) + "]}";
    EXPECT_EQ(SctvForm(request), TwoTintAnswer("50.00", "2.00", "2.00"));
}

TEST(LabToDotGainSCTV, EachTintUsesTheNearestPaperPatch) {
    // Paper at patch 1 is L 95, at patch 30 L 85; solid L 45. A tint L 70 is 25 from the first
    // paper (SCTV 50) and 15 from the second (SCTV 37.5).
    const std::string request = R"({"points":[40],"40":[)" + LabPatch(5, 70, 0, 0) + "," + LabPatch(26, 70, 0, 0) +
                                R"(],"paper_patches":[)" + LabPatch(1, 95, 0, 0) + "," + LabPatch(30, 85, 0, 0) +
                                R"(],"solid_patches":[)" + LabPatch(10, 45, 0, 0) + "]}";
    EXPECT_EQ(SctvForm(request),
              R"({"40":{"average":43.75,"values":[{"patch": 5, "value": 10.00},{"patch": 26, "value": 2.50}]}})");
}

TEST(LabToDotGainSCTV, MissingPatchesReadAsBlackAndMissingLAs0) {
    struct Case {
        std::string request;
        const char* expected;
    } cases[] = {
        // No solids and no papers: both black, divisor 1, the tint's own distance from black.
        {R"({"points":[50],"50":[)" + LabPatch(3, 30, 0, 0) + "]}",
         R"({"50":{"average":3000.00,"values":[{"patch": 3, "value": 2950.00}]}})"},
        // A tint without "L" has L 0; a tint beyond the last solid still counts.
        {R"({"points":[50],"50":[{"patch":90}],"paper_patches":[)" + LabPatch(1, 95, 0, 0) + R"(],"solid_patches":[)" +
             LabPatch(10, 45, 0, 0) + "]}",
         R"({"50":{"average":190.00,"values":[{"patch": 90, "value": 140.00}]}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(SctvForm(c.request), c.expected) << c.request;
}

TEST(ToneValueForms, AnOversizeAnswerIsANullPointer) {
    std::string request = R"({"points":[50],"solid_patches":[)" + DensityPatch(1, 1.5) + R"(],"50":[)";
    for (int i = 0; i < 4000; ++i) request += DensityPatch(i, 0.5) + ",";
    request += DensityPatch(4000, 0.5) + "]}";
    EXPECT_EQ(VerdalDLL_DensityToDotGain(request.c_str()), nullptr);
}

}  // namespace
