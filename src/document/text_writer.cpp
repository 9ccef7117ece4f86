#include "document/text_writer.h"

#include "document/atomic_file.h"
#include "document/save.h"
#include "document/table_walk.h"

#include <functional>
#include <string_view>

namespace tablora::doc {

namespace {

constexpr std::size_t kChunk = 256 * 1024;

void appendCell(std::string& out, std::string_view text) {
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void generate(const Document& doc, const std::function<void(std::string_view)>& sink) {
    std::string out;
    out.reserve(kChunk + 4096);
    auto spill = [&] {
        if (out.size() >= kChunk) {
            sink(out);
            out.clear();
        }
    };
    std::vector<GridCell> cells;
    for (const Block& b : doc.blocks()) {
        if (const auto* p = std::get_if<Paragraph>(&b)) {
            for (char c : p->text) out.push_back(c == '\v' ? '\n' : c);
            out.push_back('\n');
            spill();
            continue;
        }
        const Table& t = std::get<Table>(b);
        if (!t) continue;
        TableWalk walk(*t, /*joinBlanks=*/true);
        while (walk.nextRow(cells)) {
            bool first = true;
            for (const GridCell& g : cells) {
                if (!first) out.push_back('\t');
                first = false;
                if (g.cell) appendCell(out, t->text(*g.cell));
                if (g.span > 1) out.append(g.span - 1, '\t'); // the rest it spans: one fill
            }
            out.push_back('\n');
            spill();
        }
    }
    if (!out.empty()) sink(out);
}

} // namespace

void writeText(const Document& doc, const std::string& path) {
    AtomicFile file(path);
    file.limitSize(saveLimits().maxTextBytes, "a text file");
    generate(doc, [&](std::string_view chunk) { file.write(chunk); });
    file.commit();
}

std::string documentText(const Document& doc) {
    std::string all;
    generate(doc, [&](std::string_view chunk) { all.append(chunk); });
    return all;
}

} // namespace tablora::doc
