// Feeding a part to expat: whatever the cuts between buffers, the same events; a long token costs
// a few scans of itself; a token past the limit is refused.
#include "sheet/workbook.h"
#include "sheet/xml_feed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

using namespace tablora::sheet;
using ::testing::HasSubstr;

namespace {

// A parser that logs its events, fed through an XmlFeed in pieces of `piece` bytes.
class Harness {
public:
    // Each attribute is logged as its name and its value's length, and each comment as its length,
    // so huge tokens keep the log short. Reaching an element named stopAt stops the parser without
    // resuming.
    Harness() {
        parser_ = XML_ParserCreate(nullptr);
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(
            parser_,
            [](void* h, const XML_Char* name, const XML_Char** atts) {
                auto& self = *static_cast<Harness*>(h);
                self.log += std::string("<") + name;
                for (const XML_Char** a = atts; *a; a += 2)
                    self.log += " " + std::string(a[0]) + "=" + std::to_string(std::string(a[1]).size());
                self.log += ">";
                if (std::string(name) == self.stopAt) XML_StopParser(self.parser_, XML_FALSE);
            },
            [](void* h, const XML_Char* name) {
                static_cast<Harness*>(h)->log += std::string("</") + name + ">";
            });
        XML_SetCommentHandler(parser_, [](void* h, const XML_Char* text) {
            static_cast<Harness*>(h)->log += "<!--" + std::to_string(std::string(text).size()) + "-->";
        });
    }
    ~Harness() { XML_ParserFree(parser_); }

    // Feeds the whole document; the last status.
    XML_Status run(const std::string& doc, std::size_t piece) {
        // The callback records the reason and throws Error, so a refused token ends run with an
        // exception rather than a status.
        XmlFeed feed(parser_, "test.xml", [this](const std::string& why) {
            failure = why;
            throw Error(why);
        });
        // The loop returns at the first status that is not OK, so finish runs only when every
        // piece was accepted. scanned is copied after each call, so it holds the last count even
        // on an early return.
        for (std::size_t at = 0; at < doc.size(); at += piece) {
            const XML_Status s = feed.feed(doc.data() + at, std::min(piece, doc.size() - at));
            scanned = feed.scanned();
            if (s != XML_STATUS_OK) return s;
        }
        const XML_Status s = feed.finish();
        scanned = feed.scanned();
        return s;
    }

    XML_Parser parser_;
    std::string log, failure, stopAt;
    std::uint64_t scanned = 0;
};

// Sets the process-wide limit, which maxXmlTokenBytes returns by reference, and restores the saved
// value at scope exit so later tests see the usual limit.
class ScopedTokenLimit {
public:
    explicit ScopedTokenLimit(std::size_t bytes)
        : saved_(maxXmlTokenBytes()) {
        maxXmlTokenBytes() = bytes;
    }
    ~ScopedTokenLimit() { maxXmlTokenBytes() = saved_; }

private:
    std::size_t saved_;
};

// Holds a comment of `comment` c's and an attribute value of `attribute` a's, so either token can
// be made as long as a test needs.
std::string document(std::size_t comment, std::size_t attribute) {
    return "<?xml version=\"1.0\"?><root><!--" + std::string(comment, 'c') + "--><cell v=\"" +
           std::string(attribute, 'a') + "\">text</cell><row/></root>";
}

} // namespace

TEST(XmlFeed, TheSameEventsWhereverTheBuffersEnd) {
    const std::string doc = document(700000, 300000);
    const std::string expected = "<root><!--700000--><cell v=300000></cell><row></row></root>";
    // 4093 is not a power of two, so its cuts fall at places unlike the other sizes. doc.size()
    // feeds the whole document at once.
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{65536}, std::size_t{4093}, doc.size()}) {
        Harness h;
        EXPECT_EQ(h.run(doc, piece), XML_STATUS_OK) << piece;
        EXPECT_EQ(h.log, expected) << piece;
    }
    Harness tiny; // byte by byte, on a small document
    EXPECT_EQ(tiny.run(document(10, 10), 1), XML_STATUS_OK);
    EXPECT_EQ(tiny.log, "<root><!--10--><cell v=10></cell><row></row></root>");
}

TEST(XmlFeed, ALongTokenIsScannedAFewTimesNotOncePerBuffer) {
    const std::string doc = document(12 << 20, 0); // one comment of 12 MB
    Harness h;
    EXPECT_EQ(h.run(doc, 65536), XML_STATUS_OK);
    EXPECT_THAT(h.log, HasSubstr("<!--12582912-->"));
    // 12 << 20 is 12582912 bytes; a bound of four times the document size allows only a few
    // rescans.
    EXPECT_LT(h.scanned, 4 * doc.size()); // 64 KB buffers rescanning it would make 1,200 times
}

TEST(XmlFeed, ATokenPastTheLimitIsRefused) {
    ScopedTokenLimit limit(1 << 20);
    struct Case {
        const char* what;
        std::string doc;
        bool refused;
    };
    // The limit is 1 MiB (1048576 bytes): 900000 stays under it, and 3 << 20 (3145728) is three
    // times it.
    const Case cases[] = {
        {"a comment below the limit", document(900000, 0), false},
        {"a comment past it", document(3 << 20, 0), true},
        {"an attribute past it", document(0, 3 << 20), true},
        {"a tag name past it", "<root><" + std::string(3 << 20, 'n') + "/></root>", true},
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.refused) {
            EXPECT_THROW(h.run(c.doc, 65536), Error) << c.what;
            EXPECT_EQ(h.failure,
                      "its part test.xml holds a single XML token longer than 1 MB, which no workbook holds")
                << c.what;
        } else {
            EXPECT_EQ(h.run(c.doc, 65536), XML_STATUS_OK) << c.what;
        }
    }
}

TEST(XmlFeed, AParserStoppedByItsHandlerReportsAnError) {
    Harness h;
    h.stopAt = "cell";
    // Stopping at cell leaves the log ending right after the cell start tag, and the parser
    // reports XML_ERROR_ABORTED rather than throwing.
    EXPECT_EQ(h.run(document(10, 10), 3), XML_STATUS_ERROR);
    EXPECT_EQ(XML_GetErrorCode(h.parser_), XML_ERROR_ABORTED);
    EXPECT_EQ(h.log, "<root><!--10--><cell v=10>");
    Harness bad;
    // Closing <a> with </b> is a tag mismatch, which expat reports as an error status.
    EXPECT_EQ(bad.run("<root><a></b></root>", 5), XML_STATUS_ERROR);
    EXPECT_EQ(XML_GetErrorCode(bad.parser_), XML_ERROR_TAG_MISMATCH);
}
