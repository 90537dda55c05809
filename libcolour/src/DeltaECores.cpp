/*
 * Computes four colour differences as plain arithmetic on two Lab values, with no state kept
 * between calls. The 1976 function is a bare distance. The other three split the difference into
 * lightness, chroma and hue parts, scale these by weights derived from the colours, and take the
 * root of the summed squares. Angles are radians, except that the CMC function tests its hue in
 * degrees.
 */
#include "DeltaECores.h"

#include <cmath>

#include "Angles.h"

namespace verdal {

namespace {

constexpr double kTwentyFiveToSeventh = 6103515625.0;  // 25^7

double Square(double x) { return x * x; }

double SeventhPower(double x) {
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

double Chroma(double a, double b) { return std::sqrt(a * a + b * b); }

// Hue angle in [0, 2 pi); 0 for a neutral colour.
double HueRadians(double b, double aPrime) {
    // The test also catches a negative zero in aPrime, for which atan2 would answer pi instead of
    // 0.
    if (b == 0 && aPrime == 0) return 0;
    const double h = std::atan2(b, aPrime);
    return h < 0 ? h + DegToRad(360) : h;
}

// The mean hue of the two colours (CIE 142, with the unhalved sum for a neutral colour).
double MeanHue(double h1, double h2, double chromaProduct) {
    // A neutral colour has hue 0, so the sum is simply the hue of the other colour.
    if (chromaProduct == 0) return h1 + h2;
    const double sum = h1 + h2;
    if (std::fabs(h1 - h2) <= DegToRad(180)) return sum / 2;
    // The hues lie more than half a turn apart, so the mean is taken across 0: 350 and 30 degrees
    // give (380 - 360) / 2 = 10, and 200 and 10 give (210 + 360) / 2 = 285.
    return sum >= DegToRad(360) ? (sum - DegToRad(360)) / 2 : (sum + DegToRad(360)) / 2;
}

// T = 1 - 0.17 cos(H - 30) + 0.24 cos(2H) + 0.32 cos(3H + 6) - 0.20 cos(4H - 63), with the
// multiple angles taken from one sine and cosine of H.
double HueWeight(double meanHue) {
    constexpr double kCos30 = 0.8660254037844387, kSin30 = 0.5;
    constexpr double kCos6 = 0.9945218953682733, kSin6 = 0.10452846326765347;
    constexpr double kCos63 = 0.4539904997395468, kSin63 = 0.8910065241883678;
    const double c1 = std::cos(meanHue), s1 = std::sin(meanHue);
    const double c2 = 2 * c1 * c1 - 1, s2 = 2 * s1 * c1;
    const double c3 = c1 * (4 * c1 * c1 - 3), s3 = s1 * (3 - 4 * s1 * s1);
    const double c4 = 2 * c2 * c2 - 1, s4 = 2 * s2 * c2;
    return 1 - 0.17 * (c1 * kCos30 + s1 * kSin30) + 0.24 * c2 + 0.32 * (c3 * kCos6 - s3 * kSin6) -
           0.20 * (c4 * kCos63 + s4 * kSin63);
}

}  // namespace

// CIE 15: Euclidean distance.
double DeltaE76Core(const Lab& c1, const Lab& c2) {
    return std::sqrt(Square(c1.L - c2.L) + Square(c1.a - c2.a) + Square(c1.b - c2.b));
}

// CIE 116 (CIE 1994), graphic-arts weights kL = kC = kH = 1, SL = 1.
double DeltaE94Core(const Lab& c1, const Lab& c2) {
    const double deltaL = c1.L - c2.L;
    const double chroma1 = Chroma(c1.a, c1.b);
    const double deltaC = chroma1 - Chroma(c2.a, c2.b);
    const double deltaAB2 = Square(c1.a - c2.a) + Square(c1.b - c2.b);
    // Rounding can leave the squared hue part slightly below zero when the colours differ in
    // chroma only; the test keeps the root from becoming NaN.
    const double deltaH = deltaAB2 < Square(deltaC) ? 0 : std::sqrt(deltaAB2 - Square(deltaC));
    // Both weights use the chroma of colour 1 alone, so swapping the colours can change the
    // result. A chroma of 20 gives sc = 1.9 and sh = 1.3.
    const double sc = 1 + 0.045 * chroma1;
    const double sh = 1 + 0.015 * chroma1;
    return std::sqrt(Square(deltaL) + Square(deltaC / sc) + Square(deltaH / sh));
}

// CIE 142 (CIEDE2000), kL = kC = kH = 1.
double DeltaE2000Core(const Lab& c1, const Lab& c2) {
    const double meanChroma = (Chroma(c1.a, c1.b) + Chroma(c2.a, c2.b)) / 2;
    const double meanChroma7 = SeventhPower(meanChroma);
    // g runs from 0.5 at chroma 0 towards 0 at high chroma, so the a axis is stretched mainly for
    // near-neutral colours. Chroma and hue must be taken after this stretch.
    const double g = 0.5 * (1 - std::sqrt(meanChroma7 / (meanChroma7 + kTwentyFiveToSeventh)));
    const double a1 = (1 + g) * c1.a, a2 = (1 + g) * c2.a;
    const double chroma1 = Chroma(a1, c1.b), chroma2 = Chroma(a2, c2.b);
    const double hue1 = HueRadians(c1.b, a1), hue2 = HueRadians(c2.b, a2);

    const double deltaL = c2.L - c1.L;
    const double deltaC = chroma2 - chroma1;
    const double chromaProduct = chroma1 * chroma2;
    double deltaHue = 0;
    if (chromaProduct != 0) {
        deltaHue = hue2 - hue1;
        // Brings the difference into half a turn either way: from 350 to 10 degrees is -340, which
        // becomes 20.
        if (deltaHue < -DegToRad(180)) deltaHue += DegToRad(360);
        else if (deltaHue > DegToRad(180)) deltaHue -= DegToRad(360);
    }
    // The sign of deltaHue is kept because the mixed term at the end needs it; deltaC must
    // likewise stay colour 2 minus colour 1.
    const double deltaH = 2 * std::sqrt(chromaProduct) * std::sin(deltaHue / 2);

    const double meanL = (c1.L + c2.L) / 2;
    const double meanChromaPrime = (chroma1 + chroma2) / 2;
    const double meanHue = MeanHue(hue1, hue2, chromaProduct);

    const double t = HueWeight(meanHue);
    const double deltaTheta = DegToRad(30) * std::exp(-Square((meanHue - DegToRad(275)) / DegToRad(25)));
    const double meanChromaPrime7 = SeventhPower(meanChromaPrime);
    const double rc = 2 * std::sqrt(meanChromaPrime7 / (meanChromaPrime7 + kTwentyFiveToSeventh));
    // Zero or negative, and strongest for saturated colours with a mean hue near 275 degrees.
    const double rt = -std::sin(2 * deltaTheta) * rc;

    const double lightnessOffset2 = Square(meanL - 50);
    const double sl = 1 + 0.015 * lightnessOffset2 / std::sqrt(20 + lightnessOffset2);
    const double sc = 1 + 0.045 * meanChromaPrime;
    const double sh = 1 + 0.015 * meanChromaPrime * t;

    const double termC = deltaC / sc, termH = deltaH / sh;
    return std::sqrt(Square(deltaL / sl) + Square(termC) + Square(termH) + rt * termC * termH);
}

// CMC(l:c), Clarke, McDonald and Rigg 1984; colour 1 is the reference.
double DeltaECMCCore(const Lab& c1, const Lab& c2, double l, double c) {
    const double chroma1 = Chroma(c1.a, c1.b);
    const double deltaL = c1.L - c2.L;
    const double deltaC = chroma1 - Chroma(c2.a, c2.b);
    // Stays squared, since only the square is used below; fmax removes a negative rounding
    // remainder.
    const double deltaH2 = std::fmax(0.0, Square(c1.a - c2.a) + Square(c1.b - c2.b) - Square(deltaC));

    double hue1 = RadToDeg(std::atan2(c1.b, c1.a));
    if (hue1 < 0) hue1 += 360;
    const double chroma1Fourth = Square(Square(chroma1));
    const double f = std::sqrt(chroma1Fourth / (chroma1Fourth + 1900));
    const double t = (hue1 >= 164 && hue1 <= 345) ? 0.56 + std::fabs(0.2 * std::cos(DegToRad(hue1 + 168)))
                                                  : 0.36 + std::fabs(0.4 * std::cos(DegToRad(hue1 + 35)));
    // The two branches nearly meet: at L = 16 the formula gives about 0.511.
    const double sl = c1.L < 16 ? 0.511 : 0.040975 * c1.L / (1 + 0.01765 * c1.L);
    const double sc = 0.0638 * chroma1 / (1 + 0.0131 * chroma1) + 0.638;
    const double sh = sc * (f * t + 1 - f);
    // l and c are divisors, so they must not be 0 here. Doubling l halves the lightness part
    // before it is squared.
    return std::sqrt(Square(deltaL / (l * sl)) + Square(deltaC / (c * sc)) + deltaH2 / Square(sh));
}

}  // namespace verdal
