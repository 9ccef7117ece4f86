#pragma once
// Encrypts a plain BIFF8 workbook stream (from xls_writer.h) the way Excel does when a workbook
// is saved with a password to open: a FILEPASS record after the first BOF, then every record
// body RC4-encrypted in 1024-byte blocks of the stream, each block with its own key. Record
// headers, a few records and BOUNDSHEET's sheet offsets stay in the clear, but the key stream
// runs over them too. Used by the tests and to write the fuzz seeds.
#include "xls_writer.h"

#include <algorithm>
#include <cstdint>
#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <string>
#include <string_view>

namespace tablora::sheet::xlsencrypt {

namespace w = xlswriter;

enum class Scheme {
    Rc4,       // version 1.1: MD5-based keys
    CryptoApi, // versions 2.2-4.2: SHA-1-based keys
};

struct Options {
    Scheme scheme = Scheme::Rc4;
    std::u16string password = u"VelvetSweatshop";
    std::uint32_t keyBits = 40;            // CryptoAPI only; 40 is written as 0 (as Excel does)
    std::uint16_t cryptoApiMajor = 2;      // 2, 3 or 4
    std::string salt = "0123456789abcdef"; // 16 bytes
    std::string verifier = "fedcba9876543210";
};

inline std::string md5Of(std::string_view in) {
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, in.size(), reinterpret_cast<const std::uint8_t*>(in.data()));
    std::string out(MD5_DIGEST_SIZE, '\0');
    md5_digest(&c, out.size(), reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}
inline std::string sha1Of(std::string_view in) {
    sha1_ctx c;
    sha1_init(&c);
    sha1_update(&c, in.size(), reinterpret_cast<const std::uint8_t*>(in.data()));
    std::string out(SHA1_DIGEST_SIZE, '\0');
    sha1_digest(&c, out.size(), reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}
inline std::string utf16le(std::u16string_view s) {
    std::string out;
    for (const char16_t c : s) w::put16(out, c);
    return out;
}

// The RC4 key of one block of the stream.
inline std::string blockKey(const Options& o, std::uint32_t block) {
    std::string in;
    if (o.scheme == Scheme::Rc4) {
        const std::string h0 = md5Of(utf16le(o.password)).substr(0, 5);
        std::string stretched;
        for (int i = 0; i < 16; ++i) stretched += h0 + o.salt;
        in = md5Of(stretched).substr(0, 5);
        w::put32(in, block);
        return md5Of(in);
    }
    in = sha1Of(sha1Of(o.salt + utf16le(o.password)) + [&] {
        std::string b;
        w::put32(b, block);
        return b;
    }());
    std::string key = in.substr(0, o.keyBits / 8);
    if (key.size() == 5) key.resize(16, '\0');
    return key;
}

inline void rc4(const std::string& key, std::string& data) {
    arcfour_ctx c;
    arcfour_set_key(&c, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
    auto* p = reinterpret_cast<std::uint8_t*>(data.data());
    arcfour_crypt(&c, data.size(), p, p);
}

inline std::string filePass(const Options& o) {
    std::string verifier = o.verifier;
    std::string hash = o.scheme == Scheme::Rc4 ? md5Of(verifier) : sha1Of(verifier);
    std::string both = verifier + hash;
    rc4(blockKey(o, 0), both);
    std::string b;
    w::put16(b, 1); // RC4
    if (o.scheme == Scheme::Rc4) {
        w::put16(b, 1);
        w::put16(b, 1);
        return w::record(0x002F, b + o.salt + both);
    }
    w::put16(b, o.cryptoApiMajor);
    w::put16(b, 2);
    w::put32(b, 0x04); // fCryptoAPI
    std::string header;
    w::put32(header, 0x04);
    w::put32(header, 0);
    w::put32(header, 0x6801); // RC4
    w::put32(header, 0x8004); // SHA-1
    w::put32(header, o.keyBits == 40 ? 0 : o.keyBits);
    w::put32(header, 1); // PROV_RSA_FULL
    w::put32(header, 0);
    w::put32(header, 0);
    header += utf16le(u"Microsoft Base Cryptographic Provider v1.0");
    w::put16(header, 0);
    w::put32(b, static_cast<std::uint32_t>(header.size()));
    b += header;
    w::put32(b, 16);
    b += o.salt + both.substr(0, 16);
    w::put32(b, 20);
    b += both.substr(16);
    return w::record(0x002F, b);
}

inline bool inClear(std::uint16_t type) {
    switch (type) {
    case 0x0809:              // BOF
    case 0x002F:              // FILEPASS
    case 0x0194:              // USREXCL
    case 0x0195:              // FILELOCK
    case 0x00E1:              // INTERFACEHDR
    case 0x0196:              // RRDINFO
    case 0x0138: return true; // RRDHEAD
    default: return false;
    }
}

inline std::uint32_t le(const std::string& s, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The encrypted copy of `plain`, whose first record is its BOF.
inline std::string encrypt(const std::string& plain, const Options& o = {}) {
    const std::size_t bofEnd = 4 + le(plain, 2, 2);
    const std::string fp = filePass(o);
    std::string s = plain.substr(0, bofEnd) + fp + plain.substr(bofEnd);
    std::string mask(s.size(), '\0'); // 1 where a byte is encrypted
    for (std::size_t pos = 0; pos + 4 <= s.size();) {
        const std::uint16_t type = static_cast<std::uint16_t>(le(s, pos, 2));
        const std::size_t len = le(s, pos + 2, 2), body = pos + 4;
        if (type == 0x0085) { // the sheets moved by the FILEPASS record's length
            const std::uint32_t moved = le(s, body, 4) + static_cast<std::uint32_t>(fp.size());
            for (int k = 0; k < 4; ++k) s[body + k] = static_cast<char>(moved >> (8 * k));
        }
        if (pos > bofEnd && !inClear(type)) {
            const std::size_t from = type == 0x0085 ? std::min<std::size_t>(len, 4) : 0;
            std::fill(mask.begin() + body + from, mask.begin() + body + len, '\1');
        }
        pos = body + len;
    }
    for (std::size_t block = 0; block * 1024 < s.size(); ++block) {
        std::string keys(std::min<std::size_t>(1024, s.size() - block * 1024), '\0');
        rc4(blockKey(o, static_cast<std::uint32_t>(block)), keys);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (mask[block * 1024 + i]) s[block * 1024 + i] ^= keys[i];
        }
    }
    return s;
}

} // namespace tablora::sheet::xlsencrypt
