#pragma once

// One text as a server may spell it: JSON string escapes, HTML character references and
// percent-encoding turned back into the characters they stand for, so that a secret can be
// looked for in whatever spelling it was echoed.

#include <string>
#include <string_view>

namespace mv::detail {

/// The text with every escape decoded once, in one pass: JSON's \" \\ \/ \b \f \n \r \t and
/// \uXXXX (either hex case, surrogate pairs joined, as UTF-8), HTML's &amp; &lt; &gt; &quot;
/// &apos; &#NN; and &#xNN;, and %XX in either hex case. An escape that stands for nothing (a
/// lone surrogate, a bad hex digit, an unknown entity) stays as written; "+" stays "+". Never
/// longer than the text; time linear in its length.
std::string DecodeEscapesOnce(std::string_view text);

}  // namespace mv::detail
