/*
 * Pins the answer texts of the colour conversion exports, which take one JSON object and answer
 * another. Each test passes rows of case name, export, input and expected text to
 * ExpectTextAnswers. The last two tests cover what stands in for a conversion: {} for input that
 * reads as all zeros, and an error object for a value outside its range.
 */
#include <gtest/gtest.h>

#include <string>

#include "ExportCall.h"
#include "VerdalDLL.h"

namespace {

// The string is a temporary, but it lives until the whole ExpectTextAnswers call has ended, so the
// c_str() pointers in the rows stay valid.
std::string Error(const char* reason) { return std::string(R"({"type":"error","reason":")") + reason + "\"}"; }

// The white giving a = b = 0 is 96.43, 100, 82.52. With X = 96.422, a is 500 * (cbrt(96.422 /
// 96.43) - 1), about -0.014, printed -0.01.
TEST(ConversionExports, XYZToLabUsesItsOwnWhite) {
    ExpectTextAnswers({
        {"own white", VerdalDLL_XYZToLab, R"({"X":96.43,"Y":100,"Z":82.52})",
         R"({"type":"lab","L":100.00,"a":0.00,"b":0.00})"},
        {"aim white", VerdalDLL_XYZToLab, R"({"X":96.422,"Y":100,"Z":82.521})",
         R"({"type":"lab","L":100.00,"a":-0.01,"b":-0.00})"},
        {"grey 20", VerdalDLL_XYZToLab, R"({"X":20,"Y":20,"Z":20})", R"({"type":"lab","L":51.84,"a":3.56,"b":-7.74})"},
        {"other members ignored", VerdalDLL_XYZToLab, R"({"x":1,"X":20,"Y":20,"Z":20,"W":7})",
         R"({"type":"lab","L":51.84,"a":3.56,"b":-7.74})"},
    });
}

// This does not invert XYZToLab, whose white differs. L = 5 lies on the linear part of the curve:
// 100 * 5 / 903.3 = 0.55, where cubing 21 / 116 would give 0.59.
TEST(ConversionExports, LabToXYZUsesD65) {
    ExpectTextAnswers({
        {"white", VerdalDLL_LabToXYZ, R"({"L":100,"a":0,"b":0})", R"({"type":"XYZ","X":95.05,"Y":100.00,"Z":108.88})"},
        {"grey", VerdalDLL_LabToXYZ, R"({"L":50,"a":0,"b":0})", R"({"type":"XYZ","X":17.51,"Y":18.42,"Z":20.05})"},
        {"dark", VerdalDLL_LabToXYZ, R"({"L":5,"a":0,"b":0})", R"({"type":"XYZ","X":0.53,"Y":0.55,"Z":0.60})"},
    });
}

// The hue is atan(b / a), so opposite colours share one: 20 / -20 gives -0.79. With a = 0 the
// answer is {}.
TEST(ConversionExports, LabToLChAnswersPrincipalHueInRadians) {
    ExpectTextAnswers({
        {"second quadrant", VerdalDLL_LabToLCh, R"({"L":50,"a":-20,"b":20})",
         R"({"type":"LCh","L":50.00,"C":28.28,"h":-0.79})"},
        {"first quadrant", VerdalDLL_LabToLCh, R"({"L":50,"a":20,"b":20})",
         R"({"type":"LCh","L":50.00,"C":28.28,"h":0.79})"},
        {"a zero", VerdalDLL_LabToLCh, R"({"L":50,"a":0,"b":30})", "{}"},
    });
}

// The quadrant counts here: -45 degrees becomes 135 for a < 0 and 315 for b < 0, and a = 0 has a
// hue.
TEST(ConversionExports, LabToLChDegAnswersTheFullCircle) {
    ExpectTextAnswers({
        {"135", VerdalDLL_LabToLChDeg, R"({"L":50,"a":-20,"b":20})",
         R"({"type":"LCh","L":50.00,"C":28.28,"h":135.00})"},
        {"315", VerdalDLL_LabToLChDeg, R"({"L":50,"a":20,"b":-20})",
         R"({"type":"LCh","L":50.00,"C":28.28,"h":315.00})"},
        {"0", VerdalDLL_LabToLChDeg, R"({"L":50,"a":30,"b":0})", R"({"type":"LCh","L":50.00,"C":30.00,"h":0.00})"},
        {"180", VerdalDLL_LabToLChDeg, R"({"L":50,"a":-30,"b":0})", R"({"type":"LCh","L":50.00,"C":30.00,"h":180.00})"},
        {"90", VerdalDLL_LabToLChDeg, R"({"L":50,"a":0,"b":30})", R"({"type":"LCh","L":50.00,"C":30.00,"h":90.00})"},
    });
}

TEST(ConversionExports, XYZToRGBScalesAndClampsChannels) {
    ExpectTextAnswers({
        {"negative channel", VerdalDLL_XYZToRGB, R"({"X":40,"Y":20,"Z":5})",
         R"({"type":"rgb","R":175.03,"G":0.00,"B":8.28})"},
        {"bright clamps", VerdalDLL_XYZToRGB, R"({"X":95,"Y":100,"Z":100})",
         R"({"type":"rgb","R":255.00,"G":254.17,"B":231.94})"},
        // The D65 white's Z of 108.883 lies above the range of the check.
        {"D65 white", VerdalDLL_XYZToRGB, R"({"X":95.047,"Y":100,"Z":108.883})",
         Error("OUT_OF_RANGE_Z_PARAM1").c_str()},
    });
}

// Text that cannot be read and real zeros get the same {}, so a caller cannot tell black from bad
// input.
TEST(ConversionExports, AllZeroInputsAnswerStartText) {
    for (TextExport call : {VerdalDLL_XYZToLab, VerdalDLL_XYZToRGB}) {
        ExpectTextAnswers({{"empty object", call, "{}", "{}"},
                           {"zeros", call, R"({"X":0,"Y":0,"Z":0})", "{}"},
                           {"unparseable", call, "abc", "{}"},
                           {"array root", call, "[1,2,3]", "{}"},
                           {"string members", call, R"({"X":"50","Y":"50","Z":"50"})", "{}"}});
    }
    for (TextExport call : {VerdalDLL_LabToXYZ, VerdalDLL_LabToLChDeg, VerdalDLL_LabToLCh}) {
        ExpectTextAnswers({{"zeros", call, R"({"L":0,"a":0,"b":0})", "{}"}, {"unparseable", call, "", "{}"}});
    }
}

// The first failing member is named: Y = -1 hides Z = 120. The check also comes before the {}
// answers, so a = 0 with b = 200 is an error.
TEST(ConversionExports, RangeChecksReplaceEveryAnswer) {
    ExpectTextAnswers({
        {"X", VerdalDLL_XYZToLab, R"({"X":150,"Y":50,"Z":50})", Error("OUT_OF_RANGE_X_PARAM1").c_str()},
        {"Y first", VerdalDLL_XYZToLab, R"({"X":50,"Y":-1,"Z":120})", Error("OUT_OF_RANGE_Y_PARAM1").c_str()},
        {"Z", VerdalDLL_XYZToRGB, R"({"X":0,"Y":0,"Z":100.5})", Error("OUT_OF_RANGE_Z_PARAM1").c_str()},
        {"X negative", VerdalDLL_XYZToRGB, R"({"X":-5})", Error("OUT_OF_RANGE_X_PARAM1").c_str()},
        {"L", VerdalDLL_LabToXYZ, R"({"L":101})", Error("OUT_OF_RANGE_L_PARAM1").c_str()},
        {"a over a zero-a answer", VerdalDLL_LabToLCh, R"({"L":50,"a":0,"b":200})",
         Error("OUT_OF_RANGE_b_PARAM1").c_str()},
        {"a", VerdalDLL_LabToLChDeg, R"({"L":50,"a":-200,"b":0})", Error("OUT_OF_RANGE_a_PARAM1").c_str()},
        {"infinite", VerdalDLL_LabToXYZ, R"({"L":-1e999})", Error("OUT_OF_RANGE_L_PARAM1").c_str()},
        {"ends included", VerdalDLL_XYZToLab, R"({"X":100,"Y":100,"Z":100})",
         R"({"type":"lab","L":100.00,"a":6.10,"b":-13.23})"},
    });
}

}  // namespace
