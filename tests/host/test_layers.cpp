// The host's layers hold: a file in host/LAYER/ includes host headers only of its own layer
// and those below it (core < render < panels < runs < live < cli), always by folder, and the
// "Uses:" line that opens every file names exactly the folders it includes. Reads the
// sources as text; uses the standard library.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> layers = {"core", "render", "panels", "runs", "live", "cli"};
// Folders outside the host a host file may include from, and so may name.
const std::vector<std::string> outside = {"frame", "platform"};

int rank(const std::string& layer) {
    auto at = std::find(layers.begin(), layers.end(), layer);
    return at == layers.end() ? -1 : int(at - layers.begin());
}

struct Include {
    int line;
    std::string path;  // as written between the quotes
};

struct Source {
    std::string name;  // host/LAYER/FILE
    std::string layer;
    std::vector<Include> includes;
    int usesLine = 0;  // 0: none in the opening comment
    std::string uses;
};

Source read(const fs::path& file, const std::string& layer) {
    Source s;
    s.name = "host/" + layer + "/" + file.filename().string();
    s.layer = layer;
    std::ifstream in(file);
    std::string line;
    bool opening = true;
    static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    for (int n = 1; std::getline(in, line); ++n) {
        if (opening && line.rfind("//", 0) == 0) {
            if (line.rfind("// Uses:", 0) == 0) {
                s.usesLine = n;
                s.uses = line.substr(8);
            }
        } else {
            opening = false;
        }
        std::smatch m;
        if (std::regex_search(line, m, include)) s.includes.push_back({n, m[1]});
    }
    return s;
}

std::vector<Source> hostSources() {
    std::vector<Source> all;
    for (const std::string& layer : layers) {
        const fs::path dir = fs::path(SOURCE_DIR) / "host" / layer;
        if (!fs::is_directory(dir)) continue;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".cpp" || e.path().extension() == ".h") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) all.push_back(read(f, layer));
    }
    return all;
}

// The folder an include names: "core" for "host/core/panel.h", "frame" for "frame/records.h".
std::string folderOf(const std::string& path) {
    if (path.rfind("host/", 0) == 0) return path.substr(5, path.find('/', 5) - 5);
    return path.substr(0, path.find('/'));
}

// The folders a Uses line names: "core/", "render/", "frame/", "platform/", ...
std::set<std::string> named(const std::string& uses) {
    std::set<std::string> out;
    std::vector<std::string> all = layers;
    all.insert(all.end(), outside.begin(), outside.end());
    for (const std::string& folder : all) {
        const std::regex word("(^|[^a-z_/])" + folder + "/");
        if (std::regex_search(uses, word)) out.insert(folder);
    }
    return out;
}

// What breaks the rules in these sources, one line each as "file:line: why".
std::vector<std::string> problems(const std::vector<Source>& sources) {
    std::vector<std::string> out;
    for (const Source& s : sources) {
        std::set<std::string> included;
        for (const Include& i : s.includes) {
            const std::string where = s.name + ":" + std::to_string(i.line) + ": ";
            if (i.path.find('/') == std::string::npos) {
                // A file of the build tree (the module list) is the only header named bare.
                if (i.path != "panel_modules.h")
                    out.push_back(where + "includes \"" + i.path + "\" without its folder");
                continue;
            }
            const std::string folder = folderOf(i.path);
            if (i.path.rfind("host/", 0) == 0) {
                if (rank(folder) < 0) {
                    out.push_back(where + "host/" + folder + "/ is no layer");
                    continue;
                }
                if (rank(folder) > rank(s.layer))
                    out.push_back(where + s.layer + " may not include host/" + i.path.substr(5));
                if (folder != s.layer) included.insert(folder);
            } else if (std::find(outside.begin(), outside.end(), folder) != outside.end()) {
                included.insert(folder);
            } else {
                out.push_back(where + "includes \"" + i.path + "\", which is neither a layer nor frame/ or platform/");
            }
        }
        if (!s.usesLine) {
            out.push_back(s.name + ":1: no \"// Uses:\" line in its opening comment");
            continue;
        }
        std::set<std::string> said = named(s.uses);
        said.erase(s.layer);
        const std::string where = s.name + ":" + std::to_string(s.usesLine) + ": ";
        for (const std::string& f : included)
            if (!said.count(f)) out.push_back(where + "includes " + f + "/ but its Uses line does not name it");
        for (const std::string& f : said)
            if (!included.count(f)) out.push_back(where + "its Uses line names " + f + "/ but it includes nothing of it");
    }
    return out;
}

TEST(Layers, EveryHostFileIncludesOnlyDownwardAndSaysWhatItUses) {
    const std::vector<Source> sources = hostSources();
    ASSERT_FALSE(sources.empty()) << "no host sources under " << SOURCE_DIR;
    std::ostringstream all;
    for (const std::string& p : problems(sources)) all << p << "\n";
    EXPECT_EQ(all.str(), "") << "the layers are core < render < panels < runs < live < cli";
}

TEST(Layers, NoSourceFileLiesOutsideALayer) {
    for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "host")) {
        const auto ext = e.path().extension();
        EXPECT_FALSE(ext == ".cpp" || ext == ".h") << e.path() << " is in host/ itself, not in a layer folder";
        if (e.is_directory())
            EXPECT_GE(rank(e.path().filename().string()), 0) << e.path() << " is no layer";
    }
}

// The rule's own cases: what it finds in a few small made-up files.
TEST(Layers, TheRuleFindsWhatBreaksIt) {
    struct Case {
        Source source;
        std::string expected;  // the one problem found, or empty
        const char* reason;
    };
    const Case cases[] = {
        {{"host/render/raster.cpp", "render", {{4, "host/core/panel.h"}}, 2, " core/ (the model)"}, "", "downward, named"},
        {{"host/render/raster.cpp", "render", {{5, "host/live/push.h"}}, 2, " live/"},
         "host/render/raster.cpp:5: render may not include host/live/push.h", "an include that climbs"},
        {{"host/core/panel.cpp", "core", {{3, "panel.h"}}, 2, " core/"},
         "host/core/panel.cpp:3: includes \"panel.h\" without its folder", "a bare include"},
        {{"host/core/panel.cpp", "core", {{3, "frame/records.h"}}, 2, " the records"},
         "host/core/panel.cpp:2: includes frame/ but its Uses line does not name it", "a folder used and not said"},
        {{"host/core/panel.cpp", "core", {}, 2, " frame/records.h, platform/"},
         "host/core/panel.cpp:2: its Uses line names frame/ but it includes nothing of it", "a folder said and not used"},
        {{"host/core/numbers.h", "core", {}, 0, ""}, "host/core/numbers.h:1: no \"// Uses:\" line in its opening comment",
         "no Uses line"},
        {{"host/runs/soak.cpp", "runs", {{7, "host/runs/soak.h"}, {8, "host/core/panel.h"}}, 2, " core/, runs/ itself"}, "",
         "its own layer need not be named"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found = problems({c.source});
        if (c.expected.empty()) {
            EXPECT_TRUE(found.empty()) << c.reason << ": " << (found.empty() ? "" : found[0]);
        } else {
            ASSERT_FALSE(found.empty()) << c.reason;
            EXPECT_EQ(found[0], c.expected) << c.reason;
        }
    }
}

}  // namespace
