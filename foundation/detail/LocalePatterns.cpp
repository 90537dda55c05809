/*
 * Turns the strftime formats of the user's locale into date and time patterns such as
 * "dd.mm.yyyy". Both public converters give a token table to Translate, which copies literal text
 * and replaces each % token.
 */
#include "foundation/detail/LocalePatterns.h"

#include <langinfo.h>
#include <locale.h>
#include <map>

namespace mv::detail {
namespace {

using TokenMap = std::map<char, std::string_view>;

// `depth` counts nested expansions: %D becomes "%m/%d/%y", which a second pass turns into
// "mm/dd/yy".
std::string Translate(std::string_view format, const TokenMap& tokens, int depth = 0) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        char token = format[++i];
        // glibc flags and widths ("%-d", "%Ey") do not change the pattern.
        while ((token == '-' || token == '_' || token == '0' || token == 'E' || token == 'O') && i + 1 < format.size())
            token = format[++i];
        if (token == '%') {
            out += '%';
            continue;
        }
        auto found = tokens.find(token);
        // An unknown token vanishes, while the literal text around it stays.
        if (found == tokens.end()) continue;
        // The depth limit ends the recursion when the text for %r itself contains %r; at the limit
        // the text is copied with its % signs.
        out += found->second.find('%') != std::string_view::npos && depth < 2
                   ? Translate(found->second, tokens, depth + 1)
                   : std::string(found->second);
    }
    return out;
}

}  // namespace

std::string DatePatternFromStrftime(std::string_view format) {
    static const TokenMap kTokens = {{'d', "dd"},   {'e', "d"},    {'m', "mm"},       {'y', "yy"},
                                     {'Y', "yyyy"}, {'b', "mmm"},  {'h', "mmm"},      {'B', "mmmm"},
                                     {'a', "ddd"},  {'A', "dddd"}, {'D', "%m/%d/%y"}, {'F', "%Y-%m-%d"}};
    return Translate(format, kTokens);
}

std::string TimePatternFromStrftime(std::string_view format, std::string_view ampmFormat) {
    // Built on each call because %r depends on `ampmFormat`; the table holds only views, which
    // stay valid during the call.
    TokenMap tokens = {{'H', "hh"}, {'k', "h"},    {'I', "hh"},   {'l', "h"},     {'M', "mm"},
                       {'S', "ss"}, {'p', "AMPM"}, {'P', "AMPM"}, {'R', "%H:%M"}, {'T', "%H:%M:%S"}};
    tokens['r'] = ampmFormat.empty() ? std::string_view("%I:%M:%S %p") : ampmFormat;
    return Translate(format, tokens);
}

LocaleTimePatterns UserTimePatterns() {
    // The empty name selects the locale from the environment, without changing the program's
    // global locale.
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (!loc) return {"%m/%d/%y", "%H:%M:%S", "%I:%M:%S %p"};
    LocaleTimePatterns patterns{nl_langinfo_l(D_FMT, loc), nl_langinfo_l(T_FMT, loc), nl_langinfo_l(T_FMT_AMPM, loc)};
    freelocale(loc);
    return patterns;
}

}  // namespace mv::detail
