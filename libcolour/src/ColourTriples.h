// Colour triples: three reals, passed and returned by value; the white has Y = 100.
#pragma once

namespace verdal {

struct Lab {
    double L = 0, a = 0, b = 0;
};
struct XYZ {
    double X = 0, Y = 0, Z = 0;
};
struct LCh {
    double L = 0, C = 0, h = 0;
};
struct RGB {
    double R = 0, G = 0, B = 0;
};

}  // namespace verdal
