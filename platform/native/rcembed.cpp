// Build tool of the native build: turns a module's resource script into a C++ source holding
// the same resources as a NativeResourceTable, so both builds carry their resources from one
// script. Standard C++ only. Understands what the scripts use:
//   <id> BITMAP "<file>"  and  <id> WAVE "<file>"   (files relative to the project directory;
//                                                     bitmaps lose their 14-byte file header,
//                                                     as the Windows resource compiler stores them)
//   #include "<script>"                              (relative to the project directory)
//   <id> VERSIONINFO ... BEGIN ... END               (numbers and strings only, no symbols)
// Comments and other lines are skipped. The VERSIONINFO statement becomes the same binary
// VS_VERSIONINFO block, byte for byte, as the MinGW resource compiler writes for the Windows
// build, so a reader finds the same bytes in both builds.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
constexpr unsigned versionType = 16;  // RT_VERSION

struct Entry {
    unsigned id;
    std::string type;  // "BITMAP", "WAVE" or "VERSION"
    std::vector<unsigned char> bytes;
};

struct ScriptError {
    std::string message;
};

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Tokens of a VERSIONINFO statement: words (with { and } read as BEGIN and END), numbers,
// quoted strings and commas.
struct Token {
    enum Kind { word, numeral, text, comma } kind;
    std::string value;
    uint32_t number = 0;  // a numeral's value
};

void tokenize(const std::string& line, std::vector<Token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            return;
        } else if (c == ',') {
            out.push_back({Token::comma, ","});
            ++i;
        } else if (c == '{' || c == '}') {
            out.push_back({Token::word, c == '{' ? "BEGIN" : "END"});
            ++i;
        } else if (c == '"') {
            // A doubled quote stands for one quote, as in the resource compilers.
            std::string text;
            for (++i;; ++i) {
                if (i >= line.size()) throw ScriptError{"string not closed"};
                if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    text += '"';
                    ++i;
                } else if (line[i] == '"') {
                    break;
                } else if (line[i] == '\\' || static_cast<unsigned char>(line[i]) >= 0x80) {
                    throw ScriptError{"only plain ASCII without escapes in version strings"};
                } else {
                    text += line[i];
                }
            }
            ++i;
            out.push_back({Token::text, text});
        } else if (c >= '0' && c <= '9') {
            size_t used = 0;
            unsigned long value = std::stoul(line.substr(i), &used, 0);
            i += used;
            while (i < line.size() && (line[i] == 'L' || line[i] == 'l' || line[i] == 'U' || line[i] == 'u')) ++i;
            Token t{Token::numeral, line.substr(i - used, used)};
            t.number = uint32_t(value);
            out.push_back(t);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = i;
            while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
            std::string w = line.substr(start, i - start);
            for (char& ch : w) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            out.push_back({Token::word, w});
        } else {
            throw ScriptError{std::string("unexpected '") + c + "' (write numbers, not expressions)"};
        }
    }
}

class TokenReader {
public:
    explicit TokenReader(const std::vector<Token>& tokens) : tokens_(tokens) {}
    const Token& peek() const {
        if (at_ >= tokens_.size()) throw ScriptError{"VERSIONINFO ends early"};
        return tokens_[at_];
    }
    bool peekWord(const char* w) const { return at_ < tokens_.size() && tokens_[at_].kind == Token::word && tokens_[at_].value == w; }
    void word(const char* w) {
        if (!peekWord(w)) throw ScriptError{std::string("expected ") + w + ", found '" + peek().value + "'"};
        ++at_;
    }
    std::string text() {
        if (peek().kind != Token::text) throw ScriptError{"expected a quoted string, found '" + peek().value + "'"};
        return tokens_[at_++].value;
    }
    uint32_t number() {
        if (peek().kind != Token::numeral) throw ScriptError{"expected a number, found '" + peek().value + "'"};
        return tokens_[at_++].number;
    }
    bool comma() {
        if (at_ < tokens_.size() && tokens_[at_].kind == Token::comma) return ++at_, true;
        return false;
    }
    std::string nextWord() {
        if (peek().kind != Token::word) throw ScriptError{"expected a keyword, found '" + peek().value + "'"};
        return tokens_[at_++].value;
    }
    bool done() const { return at_ == tokens_.size(); }

private:
    const std::vector<Token>& tokens_;
    size_t at_ = 0;
};

// The binary block, laid out as the MinGW resource compiler lays it out: every node is
// wLength, wValueLength, wType, its key in UTF-16 with a terminating zero, padding to a 32-bit
// boundary (counted from the block's start), its value and then its children, each child
// starting on a 32-bit boundary. A node's length covers its last byte, not the padding after
// it. String values count their UTF-16 units with the terminating zero; binary values count
// bytes.
class Block {
public:
    std::vector<unsigned char> bytes;

    size_t open(const std::string& key, uint16_t type) {
        align();
        size_t start = bytes.size();
        put16(0);
        put16(0);
        put16(type);
        putText(key);
        return start;
    }
    void close(size_t start, uint16_t valueLength) {
        set16(start, uint16_t(bytes.size() - start));
        set16(start + 2, valueLength);
    }
    void align() {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    void putText(const std::string& s) {
        for (char c : s) put16(uint8_t(c));
        put16(0);
    }
    void put16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void put32(uint32_t v) {
        put16(uint16_t(v));
        put16(uint16_t(v >> 16));
    }

private:
    void set16(size_t at, uint16_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
};

std::vector<unsigned char> versionInfo(const std::vector<Token>& tokens) {
    TokenReader in(tokens);
    uint32_t fixed[2][2] = {};  // file and product version: most and least significant words
    uint32_t flagsMask = 0, flags = 0, os = 0, type = 0, subtype = 0;
    auto versionWords = [&](uint32_t out[2]) {
        uint32_t parts[4] = {};
        for (int k = 0; k < 4; ++k) {
            parts[k] = in.number();
            if (!in.comma()) break;
        }
        out[0] = (parts[0] << 16) | (parts[1] & 0xFFFF);
        out[1] = (parts[2] << 16) | (parts[3] & 0xFFFF);
    };
    while (!in.peekWord("BEGIN")) {
        std::string statement = in.nextWord();
        if (statement == "FILEVERSION") versionWords(fixed[0]);
        else if (statement == "PRODUCTVERSION") versionWords(fixed[1]);
        else if (statement == "FILEFLAGSMASK") flagsMask = in.number();
        else if (statement == "FILEFLAGS") flags = in.number();
        else if (statement == "FILEOS") os = in.number();
        else if (statement == "FILETYPE") type = in.number();
        else if (statement == "FILESUBTYPE") subtype = in.number();
        else throw ScriptError{"unknown VERSIONINFO statement " + statement};
    }
    in.word("BEGIN");

    Block b;
    size_t root = b.open("VS_VERSION_INFO", 0);
    b.align();
    // VS_FIXEDFILEINFO: signature, structure version 1.0, the fields above, no file date.
    for (uint32_t v : {0xFEEF04BDu, 0x00010000u, fixed[0][0], fixed[0][1], fixed[1][0], fixed[1][1], flagsMask, flags, os,
                       type, subtype, 0u, 0u})
        b.put32(v);
    while (!in.peekWord("END")) {
        in.word("BLOCK");
        std::string name = in.text();
        in.word("BEGIN");
        size_t group = b.open(name, 1);
        if (name == "StringFileInfo") {
            while (!in.peekWord("END")) {
                in.word("BLOCK");
                size_t table = b.open(in.text(), 1);
                in.word("BEGIN");
                while (!in.peekWord("END")) {
                    in.word("VALUE");
                    size_t entry = b.open(in.text(), 1);
                    if (!in.comma()) throw ScriptError{"expected , after the value's name"};
                    std::string value = in.text();
                    b.align();
                    b.putText(value);
                    b.close(entry, uint16_t(value.size() + 1));
                }
                in.word("END");
                b.close(table, 0);
            }
        } else if (name == "VarFileInfo") {
            in.word("VALUE");
            size_t var = b.open(in.text(), 0);
            b.align();
            size_t valueStart = b.bytes.size();
            while (in.comma()) b.put16(uint16_t(in.number()));
            if (b.bytes.size() == valueStart) throw ScriptError{"VarFileInfo value without numbers"};
            b.close(var, uint16_t(b.bytes.size() - valueStart));
            if (!in.peekWord("END")) throw ScriptError{"one VALUE per VarFileInfo block"};
        } else {
            throw ScriptError{"unknown BLOCK \"" + name + "\""};
        }
        in.word("END");
        b.close(group, 0);
    }
    in.word("END");
    if (!in.done()) throw ScriptError{"text after the VERSIONINFO statement's END"};
    b.close(root, 52);
    return b.bytes;
}

// Reads one script (and the scripts it includes) into entries.
void readScript(const std::string& path, const std::string& projectDir, std::vector<Entry>& entries, int depth) {
    if (depth > 8) throw ScriptError{path + ": includes nested too deep"};
    std::ifstream script(path);
    if (!script) throw ScriptError{"cannot read " + path};
    std::vector<std::string> lines;
    for (std::string line; std::getline(script, line);) lines.push_back(line);
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string where = path + ":" + std::to_string(n + 1) + ": ";
        std::istringstream words(lines[n]);
        std::string idText, type, quoted;
        if (!(words >> idText) || idText.rfind("//", 0) == 0) continue;
        if (idText == "#include") {
            if (!(words >> quoted) || quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
                throw ScriptError{where + "#include needs a quoted file name"};
            readScript(projectDir + "/" + quoted.substr(1, quoted.size() - 2), projectDir, entries, depth + 1);
            continue;
        }
        if (idText[0] == '#' || !(words >> type)) continue;
        if (type == "VERSIONINFO") {
            // The statement runs until the END that closes its first BEGIN.
            std::vector<Token> tokens;
            size_t first = n, counted = 0;
            int open = 0;
            bool begun = false;
            try {
                tokenize(lines[n].substr(lines[n].find("VERSIONINFO") + 11), tokens);
                for (;;) {
                    for (; counted < tokens.size(); ++counted) {
                        const Token& t = tokens[counted];
                        if (t.kind == Token::word && t.value == "BEGIN") ++open, begun = true;
                        if (t.kind == Token::word && t.value == "END") --open;
                    }
                    if (begun && open <= 0) break;
                    if (++n >= lines.size()) throw ScriptError{"VERSIONINFO not closed"};
                    tokenize(lines[n], tokens);
                }
                entries.push_back({unsigned(std::stoul(idText)), "VERSION", versionInfo(tokens)});
            } catch (const ScriptError& e) {
                throw ScriptError{path + ":" + std::to_string(first + 1) + ": " + e.message};
            }
            continue;
        }
        if (!(words >> quoted) || quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') continue;
        if (type != "BITMAP" && type != "WAVE") continue;
        Entry e;
        e.id = unsigned(std::stoul(idText));
        e.type = type;
        std::string file = projectDir + "/" + quoted.substr(1, quoted.size() - 2);
        if (!readFile(file, e.bytes)) throw ScriptError{where + "cannot read " + file};
        if (type == "BITMAP") {
            if (e.bytes.size() < 14 || e.bytes[0] != 'B' || e.bytes[1] != 'M') throw ScriptError{where + "not a bitmap file: " + file};
            e.bytes.erase(e.bytes.begin(), e.bytes.begin() + 14);
        }
        entries.push_back(std::move(e));
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: rcembed SCRIPT.rc PROJECT_DIR OUTPUT.cpp\n";
        return 2;
    }
    std::vector<Entry> entries;
    try {
        readScript(argv[1], argv[2], entries, 0);
    } catch (const ScriptError& e) {
        std::cerr << "rcembed: " << e.message << "\n";
        return 1;
    } catch (const std::exception& e) {  // a number or id that does not read as one
        std::cerr << "rcembed: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    std::ostringstream out;
    out << "// Generated from " << argv[1] << " by rcembed; do not edit.\n"
        << "#include \"resource_table.h\"\n\nnamespace {\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        out << "alignas(4) const unsigned char resource" << i << "[] = {";
        for (size_t k = 0; k < entries[i].bytes.size(); ++k) {
            if (k % 24 == 0) out << "\n";
            out << unsigned(entries[i].bytes[k]) << ",";
        }
        out << "};\n";
    }
    out << "const NativeResource entries[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& type = entries[i].type;
        unsigned typeId = type == "BITMAP" ? 2 : type == "VERSION" ? versionType : 0;
        out << "    {" << entries[i].id << ", " << typeId << ", " << (typeId ? "nullptr" : "\"" + type + "\"")
            << ", resource" << i << ", " << entries[i].bytes.size() << "},\n";
    }
    if (entries.empty()) out << "    {0, 0, nullptr, nullptr, 0},\n";
    out << "};\n}  // namespace\n\nextern const NativeResourceTable moduleResourceTable;\n"
        << "constinit const NativeResourceTable moduleResourceTable = {entries, " << entries.size() << "};\n";
    std::ofstream file(argv[3], std::ios::binary);
    file << out.str();
    return file ? 0 : 1;
}
