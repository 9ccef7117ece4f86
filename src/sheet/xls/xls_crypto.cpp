// Decryption of RC4-encrypted workbook streams. The stream is encrypted in 1024-byte blocks,
// each with its own key derived from the password and the block number. The key stream runs
// over every byte of the stream, but record headers, a few records and the sheet offsets of
// BOUNDSHEET records are stored in the clear.
#include "sheet/xls/xls_crypto.h"

#include "sheet/workbook.h"
#include "sheet/xls/xls_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <string_view>
#include <vector>

namespace tablora::sheet::xls {
namespace {

using namespace record;

constexpr std::size_t kBlockSize = 1024;
constexpr std::u16string_view kBuiltinPassword = u"VelvetSweatshop";
constexpr const char* kUnsupported = "encrypted or password-protected workbooks are not supported.";

using Bytes = std::vector<std::uint8_t>;

std::uint16_t u16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
Bytes bytes(std::string_view b, std::size_t at, std::size_t n) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data()) + at;
    return Bytes(p, p + n);
}
void putLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
Bytes utf16le(std::u16string_view text) {
    Bytes out;
    for (const char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

Bytes md5(const Bytes& in) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, in.size(), in.data());
    Bytes out(MD5_DIGEST_SIZE);
    md5_digest(&ctx, out.size(), out.data());
    return out;
}
Bytes sha1(const Bytes& in) {
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, in.size(), in.data());
    Bytes out(SHA1_DIGEST_SIZE);
    sha1_digest(&ctx, out.size(), out.data());
    return out;
}

// How one scheme derives the RC4 key of a block and hashes the password verifier.
class Scheme {
public:
    virtual ~Scheme() = default;
    virtual void rekey(std::uint32_t block, arcfour_ctx& rc4) const = 0;
    virtual Bytes hash(const Bytes& in) const = 0;
};

// RC4 encryption (version 1.1): MD5 of the password, stretched with the salt and truncated to
// 40 bits; each block's 128-bit key is the MD5 of that and the block number.
class Md5Scheme : public Scheme {
public:
    Md5Scheme(std::u16string_view password, const Bytes& salt) {
        const Bytes h0 = md5(utf16le(password));
        Bytes buffer;
        for (int i = 0; i < 16; ++i) {
            buffer.insert(buffer.end(), h0.begin(), h0.begin() + 5);
            buffer.insert(buffer.end(), salt.begin(), salt.end());
        }
        const Bytes h1 = md5(buffer);
        base_.assign(h1.begin(), h1.begin() + 5);
    }
    void rekey(std::uint32_t block, arcfour_ctx& rc4) const override {
        Bytes in = base_;
        putLe32(in, block);
        const Bytes key = md5(in);
        arcfour_set_key(&rc4, key.size(), key.data());
    }
    Bytes hash(const Bytes& in) const override { return md5(in); }

private:
    Bytes base_;
};

// RC4 CryptoAPI encryption (versions 2.2 to 4.2): SHA-1 of salt and password; each block's key
// is the first keyBits of the SHA-1 of that and the block number, a 40-bit key padded with
// zeros to 128 bits.
class Sha1Scheme : public Scheme {
public:
    Sha1Scheme(std::u16string_view password, const Bytes& salt, std::uint32_t keyBits)
        : keyBytes_(keyBits / 8) {
        Bytes in = salt;
        const Bytes pw = utf16le(password);
        in.insert(in.end(), pw.begin(), pw.end());
        base_ = sha1(in);
    }
    void rekey(std::uint32_t block, arcfour_ctx& rc4) const override {
        Bytes in = base_;
        putLe32(in, block);
        Bytes key = sha1(in);
        key.resize(keyBytes_);
        if (key.size() == 5) key.resize(16, 0);
        arcfour_set_key(&rc4, key.size(), key.data());
    }
    Bytes hash(const Bytes& in) const override { return sha1(in); }

private:
    Bytes base_;
    std::size_t keyBytes_;
};

// Whether the password opens the workbook: the verifier and its hash, decrypted with the key of
// block 0 as one run of the key stream, must agree.
bool verifies(const Scheme& scheme, Bytes verifier, Bytes verifierHash) {
    arcfour_ctx rc4;
    scheme.rekey(0, rc4);
    arcfour_crypt(&rc4, verifier.size(), verifier.data(), verifier.data());
    arcfour_crypt(&rc4, verifierHash.size(), verifierHash.data(), verifierHash.data());
    const Bytes expected = scheme.hash(verifier);
    return verifierHash.size() <= expected.size() &&
           std::equal(verifierHash.begin(), verifierHash.end(), expected.begin());
}

[[noreturn]] void needsPassword() {
    throw Error(std::string("it needs a password to open; ") + kUnsupported);
}
[[noreturn]] void unsupported(const std::string& how) {
    throw Error("it is " + how + "; " + kUnsupported);
}

// The scheme that the FILEPASS record's body names, checked against the built-in password.
std::unique_ptr<Scheme> schemeOf(std::string_view b) {
    if (b.size() < 2) throw Error(kUnsupported);
    const std::uint16_t type = u16(b, 0);
    if (type == 0) unsupported("protected with XOR obfuscation");
    if (type != 1 || b.size() < 6) throw Error(kUnsupported);
    const std::uint16_t major = u16(b, 2), minor = u16(b, 4);
    if (major == 1 && minor == 1) {
        if (b.size() < 6 + 48) throw Error(kUnsupported);
        auto scheme = std::make_unique<Md5Scheme>(kBuiltinPassword, bytes(b, 6, 16));
        if (!verifies(*scheme, bytes(b, 22, 16), bytes(b, 38, 16))) needsPassword();
        return scheme;
    }
    if (major < 2 || major > 4 || minor != 2 || b.size() < 14) throw Error(kUnsupported);
    // Version, flags, header size, the header (flags, size extra, algorithm, hash algorithm, key
    // size, ...), then the verifier (salt size, salt, verifier, hash size, hash).
    const std::uint32_t headerSize = u32(b, 10);
    if (headerSize < 20 || headerSize > b.size() || b.size() - headerSize < 14 + 60) {
        throw Error(kUnsupported);
    }
    const std::uint32_t alg = u32(b, 14 + 8), algHash = u32(b, 14 + 12);
    std::uint32_t keyBits = u32(b, 14 + 16);
    if (keyBits == 0) keyBits = 40;
    if ((alg != 0 && alg != 0x6801) || (algHash != 0 && algHash != 0x8004)) {
        unsupported("encrypted with an algorithm other than RC4 and SHA-1");
    }
    if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0) throw Error(kUnsupported);
    const std::size_t v = 14 + headerSize;
    const std::uint32_t saltSize = u32(b, v), hashSize = u32(b, v + 36);
    if (saltSize != 16 || hashSize != SHA1_DIGEST_SIZE) throw Error(kUnsupported);
    auto scheme = std::make_unique<Sha1Scheme>(kBuiltinPassword, bytes(b, v + 4, 16), keyBits);
    if (!verifies(*scheme, bytes(b, v + 20, 16), bytes(b, v + 40, hashSize))) needsPassword();
    return scheme;
}

// The key stream over the whole workbook stream, walked forward: each byte is either decrypted
// or, where it is stored in the clear, only passed over.
class KeyStream {
public:
    explicit KeyStream(const Scheme& scheme)
        : scheme_(scheme) {}
    void run(std::string& s, std::size_t from, std::size_t n, bool decrypt) {
        while (n > 0) {
            const auto block = static_cast<std::uint32_t>(from / kBlockSize);
            if (!keyed_ || block != block_) {
                scheme_.rekey(block, rc4_);
                block_ = block;
                keyed_ = true;
            }
            const std::size_t len = std::min(n, kBlockSize - from % kBlockSize);
            if (decrypt) {
                auto* p = reinterpret_cast<std::uint8_t*>(s.data()) + from;
                arcfour_crypt(&rc4_, len, p, p);
            } else {
                arcfour_crypt(&rc4_, len, scratch_.data(), scratch_.data());
            }
            from += len;
            n -= len;
        }
    }

private:
    const Scheme& scheme_;
    arcfour_ctx rc4_{};
    std::array<std::uint8_t, kBlockSize> scratch_{}; // the key stream of bytes in the clear
    std::uint32_t block_ = 0;
    bool keyed_ = false;
};

bool inClear(std::uint16_t type) {
    switch (type) {
    case kBof:
    case kFilePass:
    case kUsrExcl:
    case kFileLock:
    case kInterfaceHdr:
    case kRrdInfo:
    case kRrdHead: return true;
    default: return false;
    }
}

} // namespace

void decryptWorkbookStream(std::string& stream) {
    // The FILEPASS record, if any, among the globals (it follows the BOF record).
    // BOF records: BIFF2, BIFF3, BIFF4, then BIFF5 and later (version in the body).
    const std::uint16_t bof = stream.size() < 8 ? 0 : u16(stream, 0);
    if (bof != 0x0009 && bof != 0x0209 && bof != 0x0409 && bof != kBof) return;
    std::size_t pos = 0, filePass = 0;
    while (pos + 4 <= stream.size()) {
        const std::uint16_t type = u16(stream, pos), len = u16(stream, pos + 2);
        if (type == kEof) return;
        if (type == kFilePass) {
            filePass = pos;
            break;
        }
        pos += 4 + static_cast<std::size_t>(len);
    }
    if (pos + 4 > stream.size()) return;
    if (bof != kBof || u16(stream, 4) < 0x0600) unsupported("encrypted by Excel 95 or earlier");
    const std::uint16_t fpLen = u16(stream, filePass + 2);
    const std::string_view fp = std::string_view(stream).substr(
        filePass + 4, std::min<std::size_t>(fpLen, stream.size() - filePass - 4));
    const std::unique_ptr<Scheme> scheme = schemeOf(fp);

    KeyStream keys(*scheme);
    pos = 0;
    bool encrypted = false; // records after FILEPASS are
    while (pos + 4 <= stream.size()) {
        const std::uint16_t type = u16(stream, pos);
        const std::size_t len = std::min<std::size_t>(u16(stream, pos + 2), stream.size() - pos - 4);
        keys.run(stream, pos, 4, false);
        const std::size_t body = pos + 4;
        if (!encrypted || inClear(type)) {
            keys.run(stream, body, len, false);
        } else if (type == kBoundSheet) {
            const std::size_t offset = std::min<std::size_t>(len, 4); // the sheet's stream offset
            keys.run(stream, body, offset, false);
            keys.run(stream, body + offset, len - offset, true);
        } else {
            keys.run(stream, body, len, true);
        }
        if (type == kFilePass) encrypted = true;
        pos = body + len;
    }
}

} // namespace tablora::sheet::xls
