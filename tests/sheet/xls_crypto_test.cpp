// Workbooks encrypted with Excel's built-in password open as if they were not encrypted; those
// that need another password, or use a scheme we do not read, are refused with a clear message.
// The encrypted workbooks are made by xls_encrypt.h from plain ones of xls_writer.h.
#include "sheet/xls/xls_memory.h"
#include "xls_encrypt.h"
#include "xls_writer.h"

#include <gtest/gtest.h>

namespace tablora::sheet {
namespace {

namespace w = xlswriter;
namespace e = xlsencrypt;

// A workbook of a few kilobytes (so that records cross the 1024-byte blocks), whose active
// sheet is the second one, with shared strings, inline strings and numbers; plus the records
// that Excel keeps in the clear.
std::string plainStream() {
    w::Book book;
    std::string sst;
    w::put32(sst, 2);
    w::put32(sst, 2);
    sst += w::unicodeString(u"shared one") + w::unicodeString(u"gr\u00FC\u00DFe \u65E5\u672C");
    book.globals = w::record(0x00E1, std::string("\xB0\x04", 2)) + w::record(0x0194, std::string(8, 'u')) +
                   w::record(0x0195, std::string(6, 'l')) + w::record(0x00FC, sst);
    std::string cells;
    for (std::uint32_t r = 0; r < 150; ++r) {
        cells += w::number(r, 0, r * 1.5) + w::labelSst(r, 1, r % 2) + w::label(r, 2, u"inline text");
    }
    book.sheets.push_back(w::Sheet{u"First", w::label(0, 0, u"not this one")});
    book.sheets.push_back(w::Sheet{u"Second", cells});
    book.activeTab = 1;
    return w::workbookStream(book);
}

std::string textOf(const std::string& stream) {
    return xls::openFromMemory("book.xls", w::compoundFile(stream))->copyActiveSheetUsedRange()->plainText();
}

std::string failureOf(const std::string& stream) {
    try {
        textOf(stream);
    } catch (const Error& err) {
        return err.what();
    }
    return "";
}

e::Options rc4() {
    return e::Options{};
}
e::Options cryptoApi(std::uint16_t major, std::uint32_t keyBits) {
    e::Options o;
    o.scheme = e::Scheme::CryptoApi;
    o.cryptoApiMajor = major;
    o.keyBits = keyBits;
    return o;
}

struct SchemeCase {
    const char* name;
    e::Options options;
};
const SchemeCase kSchemes[] = {
    {"RC4 (MD5)", rc4()},
    {"RC4 CryptoAPI 2.2, 40-bit", cryptoApi(2, 40)},
    {"RC4 CryptoAPI 3.2, 56-bit", cryptoApi(3, 56)},
    {"RC4 CryptoAPI 4.2, 128-bit", cryptoApi(4, 128)},
};

TEST(XlsCrypto, BuiltinPasswordOpensWithoutAsking) {
    const std::string plain = plainStream();
    ASSERT_GT(plain.size(), 4096u);
    const std::string expected = textOf(plain);
    const std::string start = "0\tshared one\tinline text\r\n1.5\tgr\xC3\xBC\xC3\x9F"
                              "e \xE6\x97\xA5\xE6\x9C\xAC\tinline text\r\n";
    EXPECT_EQ(expected.substr(0, start.size()), start);
    for (const SchemeCase& c : kSchemes) {
        const std::string encrypted = e::encrypt(plain, c.options);
        EXPECT_NE(encrypted.substr(encrypted.size() - 200), plain.substr(plain.size() - 200)) << c.name;
        EXPECT_EQ(textOf(encrypted), expected) << c.name;
    }
}

// The encryption record of a workbook that Excel saved write-reserved: its verifier, made by
// Excel from the built-in password and the salt, must check out.
TEST(XlsCrypto, ExcelsOwnVerifierChecksOut) {
    const std::string excel("\x01\x00\x01\x00\x01\x00\x4A\x9F\x2A\xC4\x1B\x49\xFE\xBE\x2E\x14\xCA\x83"
                            "\x3A\xA5\x16\x67\x3F\x59\x6E\x5E\xD4\x6B\x81\x7B\xB5\x29\xF5\x70\xB4\xAE"
                            "\xDB\x80\xA9\x28\xAB\x4A\x2A\x5C\xDE\x59\x27\x18\x9D\x1C\xA9\x24\x2F\x2D",
                            54);
    const std::string plain = plainStream();
    e::Options o;
    o.salt = excel.substr(6, 16);
    std::string encrypted = e::encrypt(plain, o);
    const std::size_t bofEnd = 4 + e::le(plain, 2, 2);
    ASSERT_EQ(e::le(encrypted, bofEnd + 2, 2), excel.size());
    encrypted.replace(bofEnd + 4, excel.size(), excel);
    EXPECT_EQ(textOf(encrypted), textOf(plain));
}

TEST(XlsCrypto, OtherPasswordIsRefusedClearly) {
    const std::string plain = plainStream();
    for (SchemeCase c : kSchemes) {
        c.options.password = u"secret";
        const std::string why = failureOf(e::encrypt(plain, c.options));
        EXPECT_NE(why.find("'book.xls' cannot be opened: it needs a password to open; encrypted or "
                           "password-protected workbooks are not supported."),
                  std::string::npos)
            << c.name << ": " << why;
    }
}

std::string withFilePass(const std::string& plain, const std::string& body) {
    const std::size_t bofEnd = 4 + e::le(plain, 2, 2);
    return plain.substr(0, bofEnd) + w::record(0x002F, body) + plain.substr(bofEnd);
}

TEST(XlsCrypto, UnsupportedSchemesAreRefusedClearly) {
    w::Book small;
    small.sheets.push_back(w::Sheet{u"S", w::label(0, 0, u"x")});
    const std::string plain = w::workbookStream(small);
    std::string xorBody;
    w::put16(xorBody, 0);
    w::put16(xorBody, 0x1234);
    w::put16(xorBody, 0x5678);
    std::string aes = e::filePass(cryptoApi(4, 128)).substr(4);
    aes[14 + 8] = 0x10; // AES-128 (0x660E)
    aes[14 + 9] = 0x66;
    w::Book biff5 = small;
    biff5.version = 0x0500;
    const struct {
        const char* name;
        std::string stream;
        const char* says;
    } cases[] = {
        {"XOR obfuscation", withFilePass(plain, xorBody), "it is protected with XOR obfuscation; "},
        {"AES", withFilePass(plain, aes), "algorithm other than RC4"},
        {"unknown version", withFilePass(plain, std::string("\1\0\5\0\5\0", 6) + std::string(48, '\0')),
         "cannot be opened: encrypted or password-protected workbooks are not supported."},
        {"Excel 95", withFilePass(w::workbookStream(biff5), xorBody), "encrypted by Excel 95 or earlier"},
        {"Excel 4.0",
         w::record(0x0409, std::string(6, '\0')) + w::record(0x002F, xorBody.substr(2)) +
             w::record(0x000A, ""),
         "encrypted by Excel 95 or earlier"},
    };
    for (const auto& c : cases) {
        const std::string why = failureOf(c.stream);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find("encrypted or password-protected workbooks are not supported."), std::string::npos)
            << c.name << ": " << why;
    }
}

// Every truncation of the encryption record, and an encrypted stream cut anywhere, gives an
// error (or, cut after the active sheet, the cells), never a crash.
TEST(XlsCrypto, DamagedEncryptionIsAnErrorNotACrash) {
    w::Book small;
    small.sheets.push_back(w::Sheet{u"S", w::label(0, 0, u"x")});
    const std::string plain = w::workbookStream(small);
    for (const SchemeCase& c : kSchemes) {
        const std::string body = e::filePass(c.options).substr(4);
        for (std::size_t n = 0; n < body.size(); ++n) {
            const std::string why = failureOf(withFilePass(plain, body.substr(0, n)));
            EXPECT_NE(why.find("encrypted or password-protected workbooks are not supported."),
                      std::string::npos)
                << c.name << " cut to " << n << ": " << why;
        }
        const std::string encrypted = e::encrypt(plainStream(), c.options);
        for (std::size_t n = 0; n < encrypted.size(); n += 97) {
            try {
                textOf(encrypted.substr(0, n));
            } catch (const Error&) {}
        }
    }
}

} // namespace
} // namespace tablora::sheet
