#include "base/obj_mesh.h"

#include "base/file.h"
#include "base/lexer.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// Two slashes are punctuation (1//3 is a vertex with a normal), block comments stay.
constexpr int kObjLexerOptions = LRV_LEX_NO_LINE_COMMENTS;

// Moves the lexer past the next newline (or to the end of the text).
void SkipLine(LRV_Lexer& lexer)
{
    while (lexer.cur < lexer.end && *lexer.cur != '\n')
        ++lexer.cur;
    if (lexer.cur < lexer.end) {
        ++lexer.cur;
        ++lexer.line;
        lexer.lineStart = lexer.cur;
    }
}

bool IsQuoted(const LRV_Token& t)
{
    return (t.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL)) != 0;
}

bool IsPunct(const LRV_Token& t, const char* text)
{
    return (t.flags & LRV_TOKEN_PUNCT) && t.Equals(text);
}

// Appends with doubling growth, so a long file without a usable count costs
// linear time.
template <typename T>
void Append(LRV_Array<T>& array, const T& value)
{
    ReserveMore(array, 1);
    array.Push(value);
}

struct Counts {
    int64_t vertices = 0;
    int64_t faces = 0;
};

// First pass: the number of "v" and "f" records. False when a line starts with
// something the lexer cannot read.
bool CountRecords(const char* text, Counts* counts)
{
    LRV_Lexer lexer(text, kObjLexerOptions);
    for (;;) {
        lexer.SkipBlanks();
        if (lexer.error == 0 && lexer.cur == lexer.end)
            return true;
        LRV_Token t;
        if (!lexer.NextToken(&t))
            return false;
        if ((t.flags & LRV_TOKEN_NAME) && t.EqualsNoCase("v"))
            ++counts->vertices;
        else if ((t.flags & LRV_TOKEN_NAME) && t.EqualsNoCase("f"))
            ++counts->faces;
        SkipLine(lexer);
    }
}

class Parser {
public:
    Parser(LRV_ObjMesh& mesh, const char* text) : mesh_(mesh), lexer_(text, kObjLexerOptions) {}

    bool Parse()
    {
        for (;;) {
            lexer_.SkipBlanks();
            if (lexer_.error == 0 && lexer_.cur == lexer_.end) {
                Append(mesh_.faceStarts, mesh_.indices.count);
                return true;
            }
            LRV_Token t;
            if (!lexer_.NextToken(&t))
                return false;
            if (t.flags & LRV_TOKEN_PUNCT) {
                if (!t.Equals("#"))
                    ReportOnce("unsupported punc\n[" + std::string(t.text, size_t(t.length)) + "]\n");
                SkipLine(lexer_);
            } else if ((t.flags & LRV_TOKEN_NAME) && t.EqualsNoCase("v")) {
                if (!ReadVertex())
                    return false;
            } else if ((t.flags & LRV_TOKEN_NAME) && t.EqualsNoCase("f")) {
                if (!ReadFace())
                    return false;
            } else if (t.flags & LRV_TOKEN_NAME) {
                SkipLine(lexer_); // vt, vn, o, g, s, usemtl, mtllib ...
            } else {
                ReportOnce("unsupported token\n");
                SkipLine(lexer_);
            }
        }
    }

private:
    // Prints each kind of unsupported record once per file: a mesh with
    // vertex colours would otherwise print a line for every vertex.
    void ReportOnce(const std::string& message)
    {
        if (reported_.insert(message).second)
            std::fputs(message.c_str(), stdout);
    }

    bool ReadVertex()
    {
        LRV_Vec<3, float> v;
        for (int i = 0; i < 3; ++i) {
            double d;
            if (!lexer_.ReadFloat(&d))
                return false;
            v[i] = float(std::clamp(d, -double(FLT_MAX), double(FLT_MAX)));
        }
        Append(mesh_.vertices, v);
        return true;
    }

    // The face runs to the end of its line.
    bool ReadFace()
    {
        face_.clear();
        bool afterSlash = false;
        for (;;) {
            const int lineBefore = lexer_.line;
            lexer_.SkipBlanks();
            if ((lexer_.error == 0 && lexer_.cur == lexer_.end) || lexer_.line != lineBefore) {
                Append(mesh_.faceStarts, mesh_.indices.count);
                for (int index : face_)
                    Append(mesh_.indices, index);
                return true;
            }
            LRV_Token t;
            if (!lexer_.NextToken(&t))
                return false;
            if (!IsQuoted(t) && IsPunct(t, "/")) {
                afterSlash = true; // a texture coordinate or normal index follows
                continue;
            }
            bool negative = false;
            if (IsPunct(t, "-") || IsPunct(t, "+")) {
                negative = t.Equals("-");
                if (!lexer_.NextToken(&t))
                    return false;
            }
            if (!(t.flags & LRV_TOKEN_INTEGER)) {
                std::printf("unknown type for face index\n");
                return false;
            }
            if (afterSlash) {
                afterSlash = false;
                continue;
            }
            const int64_t value = t.GetInt();
            const int64_t vertexCount = mesh_.vertices.count;
            const int64_t index = negative ? vertexCount - value : value - 1;
            if (index < 0 || index >= vertexCount) {
                std::printf("[Error] vertex index out of range: %lld out of %d : Line %d\n",
                            static_cast<long long>(index), mesh_.vertices.count, lexer_.line);
                return false;
            }
            face_.push_back(int(index));
        }
    }

    LRV_ObjMesh& mesh_;
    LRV_Lexer lexer_;
    std::vector<int> face_;
    std::set<std::string> reported_;
};

} // namespace

void LRV_ObjMesh::Clear()
{
    vertices.Free();
    indices.Free();
    faceStarts.Free();
}

bool LRV_ObjMesh::Load(const char* path)
{
    std::vector<char> text;
    if (!ReadWholeFile(&text, path)) {
        Clear();
        std::printf("failed to open obj file\n");
        return false;
    }
    return LoadFromText(text.data());
}

bool LRV_ObjMesh::LoadFromText(const char* text)
{
    Clear();
    try {
        Counts counts;
        if (CountRecords(text, &counts)) {
            // The counts are exact for a file that parses; they are still held
            // against the text length, since a line of "v" alone counts as well.
            const int64_t length = int64_t(std::char_traits<char>::length(text));
            vertices.Reserve(int(std::min(counts.vertices, length / 6 + 1)));
            faceStarts.Reserve(int(std::min(counts.faces + 1, length / 2 + 2)));
            indices.Reserve(int(std::min(counts.faces * 4, length / 2 + 1)));
        }
        if (Parser(*this, text).Parse())
            return true;
    } catch (const std::bad_alloc&) {
    }
    Clear();
    return false;
}

std::array<float, 6> LRV_ObjMesh::FitToBox(const float target[6])
{
    if (vertices.count == 0)
        return {0, 0, 0, -1, -1, -1};
    LRV_Vec<3, float> lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    // In double: extents of vertices near the float limits stay finite.
    double scale = DBL_MAX;
    for (int a = 0; a < 3; ++a) {
        const double size = std::max(double(hi[a]) - double(lo[a]), 1e-6);
        scale = std::min(scale, (double(target[3 + a]) - double(target[a])) / size);
    }
    for (auto& v : vertices)
        for (int a = 0; a < 3; ++a)
            v[a] = float((double(v[a]) - lo[a]) * scale + target[a]);
    std::array<float, 6> box;
    for (int a = 0; a < 3; ++a) {
        box[a] = target[a];
        box[3 + a] = float(target[a] + (double(hi[a]) - lo[a]) * scale);
    }
    return box;
}
