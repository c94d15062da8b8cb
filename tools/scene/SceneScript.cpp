// A scene script: one device call a line, parsed and checked before anything runs.
#include "tools/scene/SceneScript.h"

#include "tools/scene/SceneNames.h"
#include "tools/scene/SceneOutput.h"

#include <sstream>

namespace scene {

namespace {

// Turns script text into a list of typed calls, each kept with its line number, and stops at the
// first bad line. loadScript reads the file and derives its folder; parseScript splits each line
// into words and hands them to a fresh LineParser, which picks a method by keyword. That method
// checks the word count, converts the words and stores the call only once everything fits. Files
// named by the calls are not opened here, only their paths are formed. The list in the Script
// doubles as state, as its emptiness decides whether a target is due, so it must be empty at the
// start.
class LineParser {
public:
    LineParser(std::vector<std::string> words, const std::string& folder) : words_(std::move(words)), folder_(folder)
    {
    }

    bool parse(Call& out, std::string& error);

private:
    // The count includes the keyword: "draw 0 1 3" has four words, and its arguments start at
    // index 1.
    bool count(std::size_t n) const { return words_.size() == n; }
    bool number(std::size_t i, UINT& value) const { return i < words_.size() && parseNumber(words_[i], value); }
    bool real(std::size_t i, float& value) const { return i < words_.size() && parseFloat(words_[i], value); }
    // The index is not checked here, so callers test the word count first. With the folder
    // "scenes", "a.bin" becomes "scenes/a.bin", while "/a.bin" stays as it is.
    std::string file(std::size_t i) const
    {
        const std::string& name = words_[i];
        return name.empty() || name[0] == '/' || folder_.empty() ? name : folder_ + "/" + name;
    }

    bool target(Call& out);
    bool clear(Call& out);
    bool declaration(Call& out);
    bool texture(Call& out);
    bool renderTarget(Call& out);
    bool state(Call& out, bool sampler);
    bool constant(Call& out, bool pixel);
    bool viewport(Call& out);
    bool scissor(Call& out);

    std::vector<std::string> words_;
    // Only a reference, so the folder string must outlive the parser; parseScript uses each parser
    // within a single expression.
    const std::string& folder_;
};

bool LineParser::target(Call& out)
{
    Target t{};
    if ((!count(4) && !count(5)) || !number(1, t.width) || !number(2, t.height) || !formatByName(words_[3], t.format))
        return false;
    if (count(5) && words_[4] != "depth")
        return false;
    t.depth = count(5);
    out = t;
    return true;
}

bool LineParser::clear(Call& out)
{
    Clear c{};
    if (!count(5) || !clearFlagsByName(words_[1], c.flags) || !number(2, c.colour) || !real(3, c.z) ||
        !number(4, c.stencil))
        return false;
    out = c;
    return true;
}

bool LineParser::declaration(Call& out)
{
    Declaration d;
    // Each element takes four words after the keyword, so valid lines have 5, 9, 13 and so on.
    if (words_.size() < 5 || (words_.size() - 1) % 4 != 0)
        return false;
    for (std::size_t i = 1; i < words_.size(); i += 4) {
        UINT stream, offset, index;
        BYTE type;
        // The limits are those of the WORD and BYTE fields filled below; larger numbers would be
        // cut silently by the casts.
        if (!number(i, stream) || !number(i + 1, offset) || !declTypeByName(words_[i + 2], type) ||
            !number(i + 3, index) || stream > 0xFFFF || offset > 0xFFFF || index > 0xFF)
            return false;
        // Usage is fixed, so the index alone tells elements apart: "decl 0 0 FLOAT3 0 0 12 FLOAT2
        // 1" gives TEXCOORD0 at offset 0 and TEXCOORD1 at offset 12.
        d.elements.push_back({WORD(stream), WORD(offset), type, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD,
                              BYTE(index)});
    }
    out = d;
    return true;
}

bool LineParser::texture(Call& out)
{
    TextureData t{};
    // The words are stage, 2d or cube, format, width, height, levels and file, then optionally rt.
    if ((!count(8) && !count(9)) || !number(1, t.stage) || (words_[2] != "2d" && words_[2] != "cube") ||
        !formatByName(words_[3], t.format) || !number(4, t.width) || !number(5, t.height) || !number(6, t.levels))
        return false;
    if (count(9) && words_[8] != "rt")
        return false;
    t.cube = words_[2] == "cube";
    t.file = file(7);
    t.renderTarget = count(9);
    out = t;
    return true;
}

bool LineParser::renderTarget(Call& out)
{
    RenderTarget r{};
    if (count(2) && words_[1] == "main") {
        // Stage, level and face stay 0 from the initialisation; in the other form an omitted face
        // also means 0.
        r.main = true;
    } else if ((!count(3) && !count(4)) || !number(1, r.stage) || !number(2, r.level) ||
               (count(4) && !number(3, r.face))) {
        return false;
    }
    out = r;
    return true;
}

bool LineParser::state(Call& out, bool sampler)
{
    // Index of the state's name: a sampler line has the stage before it, as in "ss 0 MAGFILTER
    // LINEAR" (four words) against "rs ZENABLE TRUE" (three).
    const std::size_t at = sampler ? 2 : 1;
    DWORD state, value;
    ValueKind kind;
    UINT stage = 0;
    if (!count(at + 2) || (sampler && !number(1, stage)))
        return false;
    // The state comes first because it sets the kind by which the value is then read.
    const bool named = sampler ? samplerStateByName(words_[at], state, kind) : renderStateByName(words_[at], state, kind);
    if (!named || !valueByName(kind, words_[at + 1], value))
        return false;
    if (sampler)
        out = SamplerState{stage, state, value};
    else
        out = RenderState{state, value};
    return true;
}

bool LineParser::constant(Call& out, bool pixel)
{
    Constant c{};
    c.pixel = pixel;
    if (!count(6) || !number(1, c.reg))
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!real(2 + i, c.value[i]))
            return false;
    out = c;
    return true;
}

bool LineParser::viewport(Call& out)
{
    Viewport v{};
    D3DVIEWPORT9& p = v.viewport;
    if (!count(7) || !number(1, p.X) || !number(2, p.Y) || !number(3, p.Width) || !number(4, p.Height) ||
        !real(5, p.MinZ) || !real(6, p.MaxZ))
        return false;
    out = v;
    return true;
}

bool LineParser::scissor(Call& out)
{
    Scissor s{};
    // Signed, because RECT edges may be negative; the order is left, top, right, bottom.
    std::int32_t v[4];
    if (!count(5))
        return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!parseSigned(words_[1 + i], v[i]))
            return false;
    s.rect = {v[0], v[1], v[2], v[3]};
    out = s;
    return true;
}

bool LineParser::parse(Call& out, std::string& error)
{
    // Needs at least one word; parseScript skips empty lines before it gets here.
    const std::string& keyword = words_[0];
    bool ok = false;
    if (keyword == "target") {
        ok = target(out);
    } else if (keyword == "clear") {
        ok = clear(out);
    } else if (keyword == "vs" || keyword == "ps") {
        ok = count(2);
        if (ok)
            out = ShaderFile{keyword == "ps", file(1)};
    } else if (keyword == "decl") {
        ok = declaration(out);
    } else if (keyword == "stream") {
        Stream s{};
        ok = count(4) && number(1, s.number) && number(2, s.stride);
        if (ok) {
            s.file = file(3);
            out = s;
        }
    } else if (keyword == "indices") {
        ok = count(3) && (words_[1] == "16" || words_[1] == "32");
        if (ok)
            out = Indices{words_[1] == "32", file(2)};
    } else if (keyword == "texture") {
        ok = texture(out);
    } else if (keyword == "rendertarget") {
        ok = renderTarget(out);
    } else if (keyword == "rs" || keyword == "ss") {
        ok = state(out, keyword == "ss");
    } else if (keyword == "vsc" || keyword == "psc") {
        ok = constant(out, keyword == "psc");
    } else if (keyword == "viewport") {
        ok = viewport(out);
    } else if (keyword == "scissor") {
        ok = scissor(out);
    } else if (keyword == "draw") {
        Draw d{};
        ok = count(4) && number(1, d.first) && number(2, d.count) && number(3, d.vertices);
        if (ok)
            out = d;
    } else {
        error = "unknown command " + keyword;
        return false;
    }
    if (!ok)
        error = "bad " + keyword + " line";
    return ok;
}

std::vector<std::string> splitWords(const std::string& line)
{
    // Cuts the line at the first #, even inside a word; without one, find returns npos and the
    // whole line is kept. Extraction treats a carriage return as a space, so CRLF files parse
    // alike.
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

}

bool parseScript(const std::string& text, const std::string& folder, Script& out, std::string& error)
{
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines count too, so reported numbers match the file.
        ++number;
        std::vector<std::string> words = splitWords(line);
        if (words.empty())
            continue;
        // The Target is only a placeholder until parse replaces it.
        Line parsed{number, Target{}};
        std::string reason;
        if (!LineParser(std::move(words), folder).parse(parsed.call, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        }
        const bool isTarget = std::holds_alternative<Target>(parsed.call);
        // A target is right exactly when the list is empty, so inequality catches both a later
        // target and a different first command.
        if (isTarget != out.lines.empty()) {
            error = "line " + std::to_string(number) + ": " +
                    (isTarget ? "target must be the first command" : "the first command must be target");
            return false;
        }
        out.lines.push_back(std::move(parsed));
    }
    // Reached when there were no commands at all; for an empty text the number is 0.
    if (out.lines.empty()) {
        error = "line " + std::to_string(number) + ": the first command must be target";
        return false;
    }
    return true;
}

int loadScript(const std::string& path, const std::string& program, Script& out, std::string& error)
{
    std::vector<std::uint8_t> text;
    if (!readFile(path, text)) {
        error = program + ": cannot read " + path;
        return kUnreadable;
    }
    const std::size_t slash = path.rfind('/');
    // "scenes/a.txt" gives "scenes", "a.txt" gives an empty folder, and "/a.txt" keeps the slash
    // so that the root is not mistaken for no folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    return parseScript(std::string(text.begin(), text.end()), folder, out, error) ? 0 : kSyntax;
}

}
