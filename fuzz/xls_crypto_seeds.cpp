// Writes the encrypted seeds of fuzz/corpus/xls_fuzz (workbooks encrypted with the built-in
// password in each RC4 scheme, and one that needs another password):
//   g++ -std=c++20 -Itests/sheet fuzz/xls_crypto_seeds.cpp -lnettle -o /tmp/xls_crypto_seeds &&
//   /tmp/xls_crypto_seeds
// (run from the repository's root). Not part of the build.
#include "xls_encrypt.h"

#include <fstream>
using namespace tablora::sheet;
namespace w = xlswriter;
namespace e = xlsencrypt;

int main() {
    w::Book b;
    std::string sst;
    w::put32(sst, 1);
    w::put32(sst, 1);
    sst += w::unicodeString(u"shared");
    b.globals = w::record(0x00E1, std::string("\xB0\x04", 2)) + w::record(0x00FC, sst);
    std::string cells;
    for (std::uint32_t r = 0; r < 40; ++r) cells += w::number(r, 0, r + 0.5) + w::labelSst(r, 1, 0);
    b.sheets = {w::Sheet{u"A", cells}, w::Sheet{u"B", w::label(0, 0, u"b")}};
    const std::string plain = w::workbookStream(b);
    e::Options rc4;
    e::Options api;
    api.scheme = e::Scheme::CryptoApi;
    e::Options api128 = api;
    api128.cryptoApiMajor = 4;
    api128.keyBits = 128;
    e::Options other;
    other.password = u"secret";
    const struct {
        const char* name;
        const e::Options& o;
    } seeds[] = {{"encrypted_rc4", rc4},
                 {"encrypted_cryptoapi", api},
                 {"encrypted_cryptoapi_128", api128},
                 {"encrypted_other_password", other}};
    for (const auto& s : seeds) {
        std::ofstream(std::string("fuzz/corpus/xls_fuzz/") + s.name + ".xls", std::ios::binary)
            << w::compoundFile(e::encrypt(plain, s.o));
    }
}
