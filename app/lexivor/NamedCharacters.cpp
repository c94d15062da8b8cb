// The table of character names, matched in its order.
#include "app/lexivor/NamedCharacters.h"

#include <iterator>

namespace rostek_private {

namespace {

// Maps character names to their text and finds the row whose name a given text begins with. Rows
// are tried from the top and the first match ends the search, so their order is part of the
// behaviour. The unescaping code asks here before it tries a number, and it checks for the closing
// "}" itself. A name that begins another name would therefore hide it, unless the longer one
// stands first.
const NamedCharacter kNamedCharacters[] = {
    {u"endl", u"\r\n"}, {u"tab", u"\t"}, {u"cr", u"\r"}, {u"lf", u"\n"}, {u"nbsp", u"\u00A0"},
    {u"iexcl", u"\u00A1"}, {u"cent", u"\u00A2"}, {u"pound", u"\u00A3"}, {u"curren", u"\u00A4"}, {u"yen", u"\u00A5"},
    {u"brvbar", u"\u00A6"}, {u"sect", u"\u00A7"}, {u"uml", u"\u00A8"}, {u"copy", u"\u00A9"}, {u"ordf", u"\u00AA"},
    {u"laquo", u"\u00AB"}, {u"not", u"\u00AC"}, {u"shy", u"\u00AD"}, {u"reg", u"\u00AE"}, {u"macr", u"\u00AF"},
    {u"deg", u"\u00B0"}, {u"plusmn", u"\u00B1"}, {u"sup2", u"\u00B2"}, {u"sup3", u"\u00B3"}, {u"acute", u"\u00B4"},
    {u"micro", u"\u00B5"}, {u"para", u"\u00B6"}, {u"middot", u"\u00B7"}, {u"cedil", u"\u00B8"},
    {u"sup1", u"\u00B9"}, {u"ordm", u"\u00BA"}, {u"raquo", u"\u00BB"}, {u"frac14", u"\u00BC"},
    {u"frac12", u"\u00BD"}, {u"frac34", u"\u00BE"}, {u"iquest", u"\u00BF"}, {u"Agrave", u"\u00C0"},
    {u"Aacute", u"\u00C1"}, {u"Acirc", u"\u00C2"}, {u"Atilde", u"\u00C3"}, {u"Auml", u"\u00C4"},
    {u"Aring", u"\u00C5"}, {u"AElig", u"\u00C6"}, {u"Ccedil", u"\u00C7"}, {u"Egrave", u"\u00C8"},
    {u"Eacute", u"\u00C9"}, {u"Ecirc", u"\u00CA"}, {u"Euml", u"\u00CB"}, {u"Igrave", u"\u00CC"},
    {u"Iacute", u"\u00CD"}, {u"Icirc", u"\u00CE"}, {u"Iuml", u"\u00CF"}, {u"ETH", u"\u00D0"},
    {u"Ntilde", u"\u00D1"}, {u"Ograve", u"\u00D2"}, {u"Oacute", u"\u00D3"}, {u"Ocirc", u"\u00D4"},
    {u"Otilde", u"\u00D5"}, {u"Ouml", u"\u00D6"}, {u"times", u"\u00D7"}, {u"Oslash", u"\u00D8"},
    {u"Ugrave", u"\u00D9"}, {u"Uacute", u"\u00DA"}, {u"Ucirc", u"\u00DB"}, {u"Uuml", u"\u00DC"},
    {u"Yacute", u"\u00DD"}, {u"THORN", u"\u00DE"}, {u"szlig", u"\u00DF"}, {u"agrave", u"\u00E0"},
    {u"aacute", u"\u00E1"}, {u"acirc", u"\u00E2"}, {u"atilde", u"\u00E3"}, {u"auml", u"\u00E4"},
    {u"aring", u"\u00E5"}, {u"aelig", u"\u00E6"}, {u"ccedil", u"\u00E7"}, {u"egrave", u"\u00E8"},
    {u"eacute", u"\u00E9"}, {u"ecirc", u"\u00EA"}, {u"euml", u"\u00EB"}, {u"igrave", u"\u00EC"},
    {u"iacute", u"\u00ED"}, {u"icirc", u"\u00EE"}, {u"iuml", u"\u00EF"}, {u"eth", u"\u00F0"},
    {u"ntilde", u"\u00F1"}, {u"ograve", u"\u00F2"}, {u"oacute", u"\u00F3"}, {u"ocirc", u"\u00F4"},
    {u"otilde", u"\u00F5"}, {u"ouml", u"\u00F6"}, {u"divide", u"\u00F7"}, {u"oslash", u"\u00F8"},
    {u"ugrave", u"\u00F9"}, {u"uacute", u"\u00FA"}, {u"ucirc", u"\u00FB"}, {u"uuml", u"\u00FC"},
    {u"yacute", u"\u00FD"}, {u"thorn", u"\u00FE"}, {u"yuml", u"\u00FF"}, {u"quot", u"\u0022"}, {u"amp", u"\u0026"},
    {u"lt", u"\u003C"}, {u"gt", u"\u003E"}, {u"OElig", u"\u0152"}, {u"oelig", u"\u0153"}, {u"Scaron", u"\u0160"},
    {u"scaron", u"\u0161"}, {u"Yuml", u"\u0178"}, {u"circ", u"\u02C6"}, {u"tilde", u"\u02DC"}, {u"ensp", u"\u2002"},
    {u"emsp", u"\u2003"}, {u"thinsp", u"\u2009"}, {u"zwnj", u"\u200C"}, {u"zwj", u"\u200D"}, {u"lrm", u"\u200E"},
    {u"rlm", u"\u200F"}, {u"ndash", u"\u2013"}, {u"mdash", u"\u2014"}, {u"lsquo", u"\u2018"}, {u"rsquo", u"\u2019"},
    {u"sbquo", u"\u201A"}, {u"ldquo", u"\u201C"}, {u"rdquo", u"\u201D"}, {u"bdquo", u"\u201E"},
    {u"dagger", u"\u2020"}, {u"Dagger", u"\u2021"}, {u"permil", u"\u2030"}, {u"lsaquo", u"\u2039"},
    {u"rsaquo", u"\u203A"}, {u"euro", u"\u20AC"},
};

}

// Case counts, so "Dagger" and "dagger" are different rows. The text may run on far beyond the
// name, as it is the rest of the input after "#{"; that is why only its beginning is compared. The
// pointer leads into the static table, so it stays valid and is not to be freed.
const NamedCharacter* MatchNamedCharacter(std::u16string_view text)
{
    // substr shortens to what is there, so a text shorter than a row's name compares unequal
    // instead of being read past its end: "eur" does not match "euro". No name is empty, hence an
    // empty text finds nothing.
    for (const NamedCharacter& row : kNamedCharacters)
        if (text.substr(0, row.name.size()) == row.name)
            return &row;
    return nullptr;
}

// Adding or removing a row means changing this number too, so a row lost in an edit stops the
// build. The order of the rows is not checked here.
static_assert(std::size(kNamedCharacters) == 132);

}
