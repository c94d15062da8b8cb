-- The string module: its table of cases, regular expressions against perl, UTF-16 against iconv and case mapping
-- against uconv.
local Check = require "tests.Check"
local S = require "qellua.qelString"

local folder = assert(os.getenv("TMPDIR"), "TMPDIR is not set")

local function writeFile(path, bytes)
  local file = assert(io.open(path, "wb"))
  file:write(bytes)
  file:close()
end

-- The standard output of a shell command given the input bytes, or a skip when the oracle is missing.
local function oracle(program, command, input)
  if os.execute("command -v " .. program .. " >/dev/null 2>&1") ~= 0 then
    Check.skip(program .. " is not installed")
  end
  local inputPath = folder .. "/oracle-input"
  writeFile(inputPath, input or "")
  local pipe = assert(io.popen(command .. " < '" .. inputPath .. "'", "r"))
  local output = pipe:read("*a")
  pipe:close()
  return output
end

local function hex(text)
  return (text:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

local function results(...)
  return {n = select("#", ...), ...}
end

local function raises(f, text)
  Check.fails(f, text)
end

-- Each case: the function, its arguments, and the results expected (or the error text).
local cases = {
  {"SubstringB", {"hello", 2, 3}, {"ell"}},
  {"SubstringB", {"hello", -1}, {"o"}},
  {"SubstringB", {"hello", -3}, {"llo"}},
  {"SubstringB", {"hello", 9}, {"o"}},
  {"SubstringB", {"hello", 2, 0}, {"ello"}},
  {"SubstringB", {"hello", -9, 2}, {"he"}},
  {"SubstringB", {"", 1}, {""}},
  {"SubstringB", {"a\0b", 1}, {"a\0b"}},
  {"SubstringB", {"hello", 0}, error = "SubstringB: Bad character count, must be >= 0"},
  {"SubstringB", {"hello", 1, -1}, error = "SubstringB: Bad character count, must be >= 0"},
  {"GetCharB", {"abc", -1}, {"c"}},
  {"GetCharB", {"abc", 1}, {"a"}},
  {"GetCharB", {"abc", 4}, error = "GetCharB: Invalid stack position"},
  {"GetCharB", {"abc", 0}, error = "GetCharB: Invalid stack position"},
  {"IsSpaceB", {" a"}, {true}},
  {"IsSpaceB", {" a", 2}, {false}},
  {"IsSpaceB", {"\v\f"}, {true}},
  {"IsSpaceB", {""}, {false}},
  {"IsSpaceB", {"a", 2}, error = "IsSpaceB: Invalid stack position"},
  {"IsAlphaB", {"\233"}, {false}},
  {"IsAlphaB", {"xZ", -1}, {true}},
  {"IsAlphaB", {"1"}, {false}},
  {"IsAlphaB", {"a", -2}, error = "IsAlphaB: Invalid stack position"},
  {"MatchB", {"abcabc", "b", 3}, {5, 6}},
  {"MatchB", {"abcabc", "x"}, {nil, n = 1}},
  {"MatchB", {"abc", "x*", 2}, {2, 2}},
  {"MatchB", {"abcabc", "\\Aa", 4}, {4, 5}},
  {"MatchB", {"ab\0cd", "c"}, {nil, n = 1}},
  {"MatchB", {"abc", "b", 9}, error = "MatchB: Invalid stack position"},
  {"ReplaceB", {"a-b-c", "-", "+"}, {"a+b+c"}},
  {"ReplaceB", {"a-b-c", "-", "+", 1, false}, {"a+b-c"}},
  {"ReplaceB", {"a-b-c", "-", "+", 3}, {"a-b+c"}},
  {"ReplaceB", {"a-b", "(\\w)", "[$1$&$$]"}, {"[aa$]-[bb$]"}},
  {"ReplaceB", {"a-b", "-", "<$`|$'>"}, {"a<a|b>b"}},
  {"ReplaceB", {"a-b", "-", "\0"}, {"a"}},
  {"ReplaceB", {"a-b", "-", "+", 1, 1}, error = "boolean expected"},
  {"Trim", {"  x y \t"}, {"x y"}},
  {"Trim", {" \r\n"}, {""}},
  {"Trim", {" a \0 b "}, {"a"}},
  {"Trim", {"\160a\160"}, {"\160a\160"}},
  {"Compare", {"a", "b"}, {-1}},
  {"Compare", {"b", "a"}, {1}},
  {"Compare", {"ab", "a"}, {1}},
  {"Compare", {"a\0x", "a\0y"}, {0}},
  {"Compare", {"\200", "a"}, {1}},
  {"UTF8to16", {"A"}, {"A\0"}},
  {"UTF16to8", {"A\0"}, {"A"}},
  {"UTF16to8", {"A\0\0\0B\0"}, {"A"}},
  {"UTF16to8", {"A\0B"}, {"A"}},
  {"ReplaceInString", {"@1 then @0", "first", "second"}, {"second then first"}},
  {"ReplaceInString", {"@0 @1", "one", nil, "three"}, {"one @1"}},
  {"ReplaceInString", {"@0", ""}, {n = 0}},
  {"ReplaceInString", {"", "x"}, {n = 0}},
  {"ReplaceInString", {"@0"}, {n = 0}},
  {"Localize", {""}, {n = 0}},
  {"Localize", {"$$$/qellua/tests/Missing=Default text"}, {"Default text"}},
  {"Localize", {"plain"}, {"plain"}},
  {"GetLength", {"abc"}, {n = 0}},
  {"IsUpperB", {"A"}, {n = 0}},
}

local tests = {}

tests[#tests + 1] = {
  name = "cases",
  cases = cases,
  run = function(case)
    local f = S[case[1]]
    local arguments = case[2]
    local count = 0
    for index in pairs(arguments) do
      count = math.max(count, index)
    end
    if case.error then
      raises(function() f(unpack(arguments, 1, count)) end, case.error)
      return
    end
    local expected = case[3]
    local actual = results(f(unpack(arguments, 1, count)))
    Check.equal(actual.n, expected.n or #expected, "result count")
    for i = 1, actual.n do
      Check.equal(actual[i], expected[i], "result " .. i)
    end
  end,
}

tests[#tests + 1] = {
  name = "thirty-eight names, the reserved ones doing nothing",
  run = function()
    local count = 0
    for _, f in pairs(S) do
      Check.equal(type(f), "function")
      count = count + 1
    end
    Check.equal(count, 38)
    Check.equal(select("#", S.GetChar("abc", 1)), 0)
    Check.isTrue(rawequal(qelString, S), "the global qelString is the module")
  end,
}

tests[#tests + 1] = {
  name = "a pattern that does not compile raises the engine's error",
  cases = {{pattern = "("}, {pattern = "[a-"}, {pattern = "a{2,1}"}, {pattern = "(?<"}},
  run = function(case)
    local ok, message = pcall(S.MatchB, "abc", case.pattern)
    Check.isTrue(not ok, "MatchB raised")
    Check.equal(type(message), "string")
    ok = pcall(S.ReplaceB, "abc", case.pattern, "x")
    Check.isTrue(not ok, "ReplaceB raised")
  end,
}

tests[#tests + 1] = {
  name = "a search too complex to finish raises",
  run = function()
    local ok, message = pcall(S.MatchB, string.rep("a", 30) .. "b", "(a*)*c")
    Check.isTrue(not ok, "raised")
    Check.isTrue(#message > 0, "with a message")
  end,
}

-- Searches and replacements beside perl's match offsets and s///; the perl replacement is the same format
-- written as a perl expression.
local regexCases = {
  {s = "abcabc", p = "b", init = 3},
  {s = "hello world", p = "o(\\w)", f = "<$1>", perl = '"<$1>"'},
  {s = "  lead", p = "^\\s+", f = "", perl = '""'},
  {s = "x1y22z333", p = "\\d+", f = "#$&#", perl = '"#$&#"'},
  {s = "aaa", p = "a*?", f = "-", perl = '"-"'},
  {s = "a.b.c", p = "\\.", f = "::", perl = '"::"', init = 3},
  {s = "CamelCaseWord", p = "(?<=[a-z])(?=[A-Z])", f = " ", perl = '" "'},
  {s = "tab\there", p = "\\s", f = "_", perl = '"_"', once = true},
  {s = "caf\195\169 ol\195\169", p = "\195\169", f = "e", perl = '"e"'},
  {s = "no match", p = "xyz", f = "!", perl = '"!"'},
  {s = "line1\nline2", p = "^l", f = "L", perl = '"L"', perlFlags = "m"},  -- "^" starts every line
  {s = "abab", p = "(a)(b)", f = "$2$1", perl = '"$2$1"', init = 2},
}

tests[#tests + 1] = {
  name = "MatchB and ReplaceB beside perl",
  run = function()
    local program = {'use strict; use warnings; no warnings "uninitialized";'}
    for _, c in ipairs(regexCases) do
      local init = c.init or 1
      program[#program + 1] = string.format(
        'do { my $s = pack("H*", "%s"); my $p = pack("H*", "%s"); my $t = substr($s, %d); '
          .. 'print(($t =~ /$p/%s) ? ($-[0] + %d) . " " . ($+[0] + %d) : "nil", "\\n"); ',
        hex(c.s), hex(c.p), init - 1, c.perlFlags or "", init, init)
      if c.f then
        program[#program + 1] = string.format(
          'my $r = $t; $r =~ s/$p/%s/e%s%s; print(unpack("H*", substr($s, 0, %d) . $r), "\\n"); ',
          c.perl, c.once and "" or "g", c.perlFlags or "", init - 1)
      end
      program[#program + 1] = "};"
    end
    local scriptPath = folder .. "/regex.pl"
    writeFile(scriptPath, table.concat(program, "\n"))
    local lines = {}
    for line in oracle("perl", "perl '" .. scriptPath .. "'"):gmatch("[^\n]+") do
      lines[#lines + 1] = line
    end
    local at = 1
    for i, c in ipairs(regexCases) do
      local first, after = S.MatchB(c.s, c.p, c.init)
      Check.equal(first and (first .. " " .. after) or "nil", lines[at], "MatchB case " .. i)
      at = at + 1
      if c.f then
        Check.equal(hex(S.ReplaceB(c.s, c.p, c.f, c.init, not c.once)), lines[at], "ReplaceB case " .. i)
        at = at + 1
      end
    end
  end,
}

local unicodeTexts = {
  "plain ASCII",
  "caf\195\169 \195\159 \206\163\206\191",          -- two-byte sequences
  "\226\130\172 \228\184\173\230\150\135",          -- three-byte sequences
  "\240\157\132\158 \240\159\152\128 clef, smile",  -- outside the basic plane: surrogate pairs
}

tests[#tests + 1] = {
  name = "UTF8to16 and UTF16to8 beside iconv",
  cases = unicodeTexts,
  run = function(text)
    local utf16 = oracle("iconv", "iconv -f UTF-8 -t UTF-16LE", text)
    Check.equal(hex(S.UTF8to16(text)), hex(utf16))
    Check.equal(S.UTF16to8(utf16), text)
  end,
}

local caseTexts = {
  "stra\195\159e",                          -- ß becomes SS
  "\239\172\129 ligature",                  -- ﬁ becomes FI
  "\199\133 titlecase",                     -- ǅ
  "\206\140\206\163\206\159\206\163",       -- ΌΣΟΣ: the final sigma lowers to ς
  "\196\176stanbul",                        -- İ lowers to i with a combining dot
  "\240\144\144\128 deseret",               -- a letter outside the basic plane
}

tests[#tests + 1] = {
  name = "ToUpper and ToLower beside uconv",
  cases = caseTexts,
  run = function(text)
    Check.equal(S.ToUpper(text), oracle("uconv", "uconv -f UTF-8 -t UTF-8 -x Any-Upper", text), "upper")
    Check.equal(S.ToLower(text), oracle("uconv", "uconv -f UTF-8 -t UTF-8 -x Any-Lower", text), "lower")
  end,
}

tests[#tests + 1] = {
  name = "upper-cased sharp s is SS",
  run = function()
    Check.equal(S.ToUpper("\195\159"), "SS")
  end,
}

return tests
