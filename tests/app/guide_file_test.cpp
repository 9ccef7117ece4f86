// The user guide as shipped: one self-contained page that covers what a user meets.
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace {

std::string guideText() {
    std::ifstream in(TABLORA_SOURCE_DIR "/docs/guide.html", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GuideFile, IsSelfContained) {
    const std::string guide = guideText();
    ASSERT_FALSE(guide.empty());
    EXPECT_EQ(guide.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(guide.find("<html lang=\"en\">"), std::string::npos);
    for (const char* outside : {"http:", "https:", "src=", "<link", "<script", "url(", "@import", "<iframe"})
        EXPECT_EQ(guide.find(outside), std::string::npos) << outside;
    // Every link points inside the page, at an element that is there.
    std::set<std::string> ids;
    const std::regex id("id=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(guide.begin(), guide.end(), id); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(ids.insert((*it)[1]).second) << "twice: " << (*it)[1];
    const std::regex href("href=\"([^\"]*)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(guide.begin(), guide.end(), href); it != std::sregex_iterator();
         ++it) {
        const std::string target = (*it)[1];
        ++links;
        ASSERT_EQ(target.rfind('#', 0), 0u) << target;
        EXPECT_TRUE(ids.count(target.substr(1))) << target;
    }
    EXPECT_GT(links, 10);
}

TEST(GuideFile, CoversWhatAUserMeets) {
    const std::string guide = guideText();
    const char* topics[] = {// the ways of adding
                            "Add Excel File(s)", "Add All Excel File(s) In Folder", "Drag and drop",
                            "Load Sample/Example Files", "Open With Tablora",
                            // the four output formats
                            "Do not format appearance in Word", "Separate each column with a space",
                            "Separate each column with a comma", "Separate each column with a x:",
                            // what is copied
                            "active sheet", "used range", "As displayed",
                            // the document window
                            "Pages", "Zoom", "Save As", "Export as PDF", "Print",
                            // the command line
                            "tablora [OPTION] [PATH...]", "--version", "--help", "tablora-cli import",
                            "--format", "--separator", "--output", "tablora-cli extract", "Exit status",
                            // the formats read
                            ".xlsx", ".xlsm", ".xltx", ".xltm", ".xlsb", ".xls<", ".ods", ".csv", ".tsv",
                            "Unicode Text",
                            // the limits
                            "192 MB", "63 columns", "4 GB", "F1"};
    for (const char* topic : topics) EXPECT_NE(guide.find(topic), std::string::npos) << topic;
}

} // namespace
