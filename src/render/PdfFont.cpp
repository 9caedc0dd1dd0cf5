/*
 * Reads a font's tables through QRawFont and makes from them a font program a PDF can embed. The
 * constructor checks the tables and the embedding permission, reads the metrics a font descriptor
 * needs in thousandths of an em, and sets usable_ only when all of it holds. For TrueType outlines
 * fontProgram cuts glyf and loca down to the glyphs used, glyph 0 and the parts of composites,
 * while every glyph keeps its number; CFF outlines go whole. The helpers read and write big-endian
 * numbers and build the font file with its table directory and checksums.
 */
#include "render/PdfFont.h"

#include <algorithm>
#include <cmath>

namespace {

// Big-endian reads that give 0 past the end of the table.
std::uint32_t u16(const QByteArray& t, qsizetype at) {
    // A read that would start before the table or run past its end gives 0, so a short or missing
    // table reads as zeros.
    if (at < 0 || at + 2 > t.size()) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(t.constData()) + at;
    return (std::uint32_t{b[0]} << 8) | b[1];
}

// The same two bytes as a signed number: 0xFFFF gives -1.
int s16(const QByteArray& t, qsizetype at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(t, at)));
}

std::uint32_t u32(const QByteArray& t, qsizetype at) {
    return (u16(t, at) << 16) | u16(t, at + 2);
}

// No bounds check: the caller must have sized t to hold both bytes.
void put16(QByteArray& t, qsizetype at, std::uint32_t v) {
    t[at] = static_cast<char>((v >> 8) & 0xFF);
    t[at + 1] = static_cast<char>(v & 0xFF);
}

void put32(QByteArray& t, qsizetype at, std::uint32_t v) {
    put16(t, at, v >> 16);
    put16(t, at + 2, v & 0xFFFF);
}

void append32(QByteArray& t, std::uint32_t v) {
    const qsizetype at = t.size();
    t.resize(at + 4);
    put32(t, at, v);
}

// The sum of a table as big-endian words, the last padded with zeros.
std::uint32_t checksum(const QByteArray& t) {
    // The sum wraps modulo 2^32. Five bytes 01 02 03 04 05 add 0x01020304 and 0x05000000.
    std::uint32_t sum = 0;
    for (qsizetype at = 0; at < t.size(); at += 4) {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = at + i < t.size() ? static_cast<unsigned char>(t[at + i]) : 0u;
            word = (word << 8) | byte;
        }
        sum += word;
    }
    return sum;
}

// For example, 1434 units at 2048 per em gives 700.2, rounded to 700.
int thousandths(int units, int unitsPerEm) {
    return static_cast<int>(std::lround(units * 1000.0 / unitsPerEm));
}

// Whether a CFF font program is CID-keyed: its top dictionary starts with
// the ROS operator (12 30). Such a program numbers its glyphs by CIDs of
// its own, which a PDF reader would take for glyph numbers. Also true when
// the program cannot be read that far.
bool cidKeyed(const QByteArray& cff) {
    // The header, then the Name INDEX, then the Top DICT INDEX, whose first
    // entry is the font's top dictionary.
    qsizetype at = static_cast<qsizetype>(u16(cff, 2) >> 8);
    // Byte 2 of the CFF header is its size, where the Name INDEX begins. An INDEX is a 2-byte
    // count, a 1-byte offSize and count + 1 offsets of offSize bytes each, then its data; an empty
    // INDEX is the count alone.
    const auto skipIndex = [&cff](qsizetype from, qsizetype* data, qsizetype* end) {
        const std::uint32_t count = u16(cff, from);
        if (count == 0) {
            *data = *end = from + 2;
            return true;
        }
        // One-byte fields are read as the high half of a 16-bit read.
        const int offSize = static_cast<int>(u16(cff, from + 2) >> 8);
        if (offSize < 1 || offSize > 4) return false;
        const auto offset = [&](std::uint32_t i) {
            std::uint32_t v = 0;
            for (int k = 0; k < offSize; ++k)
                v = (v << 8) | (u16(cff, from + 3 + i * offSize + k) >> 8);
            return static_cast<qsizetype>(v);
        };
        // Offsets count from 1 at the byte before the data. With from 4, count 1 and offSize 1,
        // the offsets sit at 7 and 8, base is 8, and an offset(0) of 1 puts the data at 9.
        const qsizetype base = from + 3 + static_cast<qsizetype>(count + 1) * offSize - 1;
        *data = base + offset(0);
        *end = base + offset(count);
        // Only the end is checked against the program's size.
        return *end <= cff.size();
    };
    qsizetype data = 0;
    qsizetype end = 0;
    // A program that cannot be read this far counts as CID-keyed, so the constructor refuses it.
    if (!skipIndex(at, &data, &end)) return true;  // the Name INDEX
    at = end;
    if (!skipIndex(at, &data, &end)) return true;  // the Top DICT INDEX
    // Operands come before their operator; only the first operator matters.
    for (qsizetype i = data; i < end;) {
        // Bytes 0 to 21 are operators, 12 leading a two-byte one. Operands are 28 with 2 bytes, 29
        // with 4, 30 a real in nibbles, 32 to 246 one byte and 247 to 254 two bytes; any other
        // byte counts as CID-keyed.
        const auto b = static_cast<unsigned char>(cff[i]);
        if (b <= 21) return b == 12 && i + 1 < end && static_cast<unsigned char>(cff[i + 1]) == 30;
        if (b == 28)
            i += 3;
        else if (b == 29)
            i += 5;
        else if (b == 30) {
            // A real: nibbles up to the one that ends it.
            for (++i; i < end; ++i)
                if ((static_cast<unsigned char>(cff[i]) & 0x0F) == 0x0F ||
                    (static_cast<unsigned char>(cff[i]) & 0xF0) == 0xF0)
                    break;
            // Steps past the byte that holds the ending nibble.
            ++i;
        } else if (b >= 32 && b <= 246)
            i += 1;
        else if (b >= 247 && b <= 254)
            i += 2;
        else
            return true;
    }
    // No operator before the dictionary's end: not CID-keyed.
    return false;
}

// A font file of the given tables, which must come in the order of their
// tags; version tells TrueType outlines (0x00010000) from CFF ('OTTO').
QByteArray fontFile(const std::vector<std::pair<const char*, QByteArray>>& tables,
                    std::uint32_t version) {
    // power is the largest power of two not above n. Nine tables give power 8 and log2 3, so
    // searchRange 128, entrySelector 3 and rangeShift 16.
    const auto n = static_cast<std::uint32_t>(tables.size());
    std::uint32_t power = 1;
    std::uint32_t log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    append32(file, version);
    append32(file, (n << 16) | (power * 16));
    append32(file, (log2 << 16) | (n * 16 - power * 16));
    // Data starts after the 12-byte header and a 16-byte record per table. Each offset moves on by
    // the size rounded up to 4, while the record keeps the size unpadded.
    std::uint32_t offset = 12 + 16 * n;
    for (const auto& [tag, data] : tables) {
        file.append(tag, 4);
        append32(file, checksum(data));
        append32(file, offset);
        append32(file, static_cast<std::uint32_t>(data.size()));
        offset += (static_cast<std::uint32_t>(data.size()) + 3) & ~3u;
    }
    qsizetype headAt = -1;
    for (const auto& [tag, data] : tables) {
        // The head table's place is noted to patch its checksumAdjustment once the whole file
        // exists.
        if (qstrncmp(tag, "head", 4) == 0) headAt = file.size();
        file.append(data);
        file.append(QByteArray((4 - data.size() % 4) % 4, '\0'));
    }
    // The caller zeroed checksumAdjustment, at byte 8 of head, so the file's sum is taken with it
    // at 0; 0xB1B0AFBA minus that sum goes there.
    if (headAt >= 0) put32(file, headAt + 8, 0xB1B0AFBA - checksum(file));
    return file;
}

}  // namespace

// True for printable ASCII, and beyond ASCII for characters of the listed scripts that are neither
// marks nor format characters and whose direction is none of the right-to-left, embedding,
// override, isolate or nonspacing classes below.
bool DrawnAlone(char32_t c) {
    // Space through tilde; control characters and DEL are refused.
    if (c < 0x80) return c >= 0x20 && c != 0x7F;
    if (QChar::isMark(c) || QChar::category(c) == QChar::Other_Format) return false;
    switch (QChar::script(c)) {
        case QChar::Script_Common:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Armenian:
        case QChar::Script_Georgian:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            break;
        default:
            return false;
    }
    // Common holds the right-to-left marks and the like; only left-to-right
    // and neutral characters keep their order as stored.
    switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirPDF:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
        case QChar::DirNSM:
            return false;
        default:
            return true;
    }
}

PdfFontFace::PdfFontFace(const QRawFont& raw) : raw_(raw) {
    // usable_ is set true only at the end, and every early return skips it.
    if (!raw_.isValid()) return;
    head_ = raw_.fontTable("head");
    hhea_ = raw_.fontTable("hhea");
    maxp_ = raw_.fontTable("maxp");
    loca_ = raw_.fontTable("loca");
    glyf_ = raw_.fontTable("glyf");
    hmtx_ = raw_.fontTable("hmtx");
    cvt_ = raw_.fontTable("cvt ");
    fpgm_ = raw_.fontTable("fpgm");
    prep_ = raw_.fontTable("prep");
    name_ = raw_.fontTable("name");
    os2_ = raw_.fontTable("OS/2");
    post_ = raw_.fontTable("post");
    // No glyf table means CFF outlines, which need cmap for the OpenType file; a missing or
    // CID-keyed CFF program stops here.
    if (glyf_.isEmpty()) {
        cff_ = raw_.fontTable("CFF ");
        cmap_ = raw_.fontTable("cmap");
        if (cff_.isEmpty() || cidKeyed(cff_)) return;
    }
    const QByteArray& os2 = os2_;
    const QByteArray& post = post_;
    // The sizes cover the fields read below: numGlyphs at byte 4 of maxp, numberOfHMetrics at 34
    // of hhea. A font with an fvar table is refused.
    if (head_.size() < 54 || hhea_.size() < 36 || maxp_.size() < 6 || hmtx_.isEmpty() ||
        !raw_.fontTable("fvar").isEmpty())
        return;
    // Embedding the maker forbids: a restricted licence, or bitmaps only.
    const std::uint32_t fsType = u16(os2, 8);
    // An fsType low nibble of 2 is restricted licence embedding and bit 0x0200 allows bitmaps
    // only; a missing OS/2 table reads as 0 and passes.
    if ((fsType & 0x000F) == 0x0002 || (fsType & 0x0200) != 0) return;
    glyphs_ = static_cast<int>(u16(maxp_, 4));
    unitsPerEm_ = static_cast<int>(u16(head_, 18));
    // indexToLocFormat 1 means 32-bit loca offsets, anything else 16-bit halved offsets.
    longLoca_ = s16(head_, 50) == 1;
    hMetrics_ = static_cast<int>(u16(hhea_, 34));
    // loca needs one entry per glyph plus one to end the last outline, checked only when compact()
    // is false.
    if (glyphs_ == 0 || unitsPerEm_ < 16 || hMetrics_ == 0 || hmtx_.size() < 4LL * hMetrics_ ||
        (!compact() && loca_.size() < (longLoca_ ? 4LL : 2LL) * (glyphs_ + 1)))
        return;
    // head's xMin, yMin, xMax and yMax sit at bytes 36 to 42.
    for (int i = 0; i < 4; ++i) bbox_[i] = thousandths(s16(head_, 36 + 2 * i), unitsPerEm_);
    ascent_ = thousandths(s16(hhea_, 4), unitsPerEm_);
    descent_ = thousandths(s16(hhea_, 6), unitsPerEm_);
    // The cap height is in OS/2 from version 2, at byte 88; before that the ascent is used.
    capHeight_ =
        u16(os2, 0) >= 2 && os2.size() >= 90 ? thousandths(s16(os2, 88), unitsPerEm_) : ascent_;
    // italicAngle is 16.16 fixed point: 0xFFF40000 gives -12.0.
    italicAngle_ = static_cast<std::int32_t>(u32(post, 4)) / 65536.0;
    fixedPitch_ = u32(post, 12) != 0;
    // Every outline where loca says, and every composite whole, so that
    // whatever a document draws can be cut out.
    if (!compact()) {
        // One glyph with a bad loca range or a bad composite record leaves the whole face
        // unusable.
        std::vector<std::uint32_t> scratch;
        for (std::uint32_t g = 0; g < static_cast<std::uint32_t>(glyphs_); ++g) {
            scratch.clear();
            if (!components(g, &scratch)) return;
        }
    }
    usable_ = true;
}

// A character beyond the BMP is passed as its surrogate pair and must map to a single glyph; an
// unmapped character or a glyph number past numGlyphs gives glyph 0.
std::uint32_t PdfFontFace::glyphOf(char32_t c) const {
    QChar chars[2];
    int count = 1;
    if (c > 0xFFFF) {
        chars[0] = QChar::highSurrogate(c);
        chars[1] = QChar::lowSurrogate(c);
        count = 2;
    } else {
        chars[0] = QChar(static_cast<char16_t>(c));
    }
    quint32 glyphs[2] = {0, 0};
    int found = 2;
    // found goes in as the room in glyphs and comes back as the count filled.
    if (!raw_.glyphIndexesForChars(chars, count, glyphs, &found) || found != 1) return 0;
    return glyphs[0] < static_cast<quint32>(glyphs_) ? glyphs[0] : 0;
}

// Glyphs past numberOfHMetrics share the last advance: with 100 metrics, glyph 250 reads entry 99.
// The width is in font units.
int PdfFontFace::advance(std::uint32_t glyph) const {
    const auto at = std::min<qsizetype>(glyph, hMetrics_ - 1);
    return static_cast<int>(u16(hmtx_, 4 * at));
}

// The first record with name ID 6 that fits the table is taken; failing that, the family and style
// names joined by a hyphen.
QByteArray PdfFontFace::postScriptName() const {
    // The name table's records: platform, encoding, language, name id,
    // length, offset; name 6 is the PostScript name.
    const std::uint32_t count = u16(name_, 2);
    const std::uint32_t strings = u16(name_, 4);
    QByteArray name;
    for (std::uint32_t i = 0; i < count && name.isEmpty(); ++i) {
        const qsizetype rec = 6 + 12 * static_cast<qsizetype>(i);
        if (u16(name_, rec + 6) != 6) continue;
        const std::uint32_t platform = u16(name_, rec);
        const qsizetype at = strings + u16(name_, rec + 10);
        const qsizetype length = u16(name_, rec + 8);
        if (at + length > name_.size()) continue;
        if (platform == 1) {
            name = name_.mid(at, length);
        } else if (platform == 3 || platform == 0) {
            // Windows and Unicode records are UTF-16BE: the low byte of each unit is kept, which
            // holds for ASCII names.
            for (qsizetype k = 0; k + 1 < length; k += 2) name.append(name_[at + k + 1]);
        }
    }
    if (name.isEmpty()) name = (raw_.familyName() + '-' + raw_.styleName()).toLatin1();
    // What a PDF name may hold without escapes.
    QByteArray clean;
    for (const char ch : name)
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
            ch == '-' || ch == '_')
            clean.append(ch);
    // Only letters, digits, hyphens and underscores remain: "My Font-Bold" becomes "MyFont-Bold",
    // and a name with none of them becomes "Font".
    return clean.isEmpty() ? QByteArray("Font") : clean;
}

// Short loca stores offsets halved, so 0x0120 means byte 0x240. The range must lie inside glyf;
// begin equal to end is a glyph with no outline.
bool PdfFontFace::outline(std::uint32_t glyph, std::uint32_t* begin, std::uint32_t* end) const {
    if (longLoca_) {
        *begin = u32(loca_, 4 * static_cast<qsizetype>(glyph));
        *end = u32(loca_, 4 * static_cast<qsizetype>(glyph) + 4);
    } else {
        *begin = 2 * u16(loca_, 2 * static_cast<qsizetype>(glyph));
        *end = 2 * u16(loca_, 2 * static_cast<qsizetype>(glyph) + 2);
    }
    return *begin <= *end && *end <= static_cast<std::uint32_t>(glyf_.size());
}

bool PdfFontFace::components(std::uint32_t glyph, std::vector<std::uint32_t>* into) const {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    if (!outline(glyph, &begin, &end)) return false;
    // Fewer than the 10 header bytes, or a contour count of 0 or more, is a glyph with no
    // components.
    if (end - begin < 10 || s16(glyf_, begin) >= 0) return true;
    // A composite: each component's flags and glyph, its offsets (bytes or
    // words) and its scale (none, one, two or four numbers).
    qsizetype at = begin + 10;
    std::uint32_t flags = 0;
    do {
        if (at + 4 > end) return false;
        flags = u16(glyf_, at);
        const std::uint32_t component = u16(glyf_, at + 2);
        // A component numbered past numGlyphs fails the glyph, and with it the face.
        if (component >= static_cast<std::uint32_t>(glyphs_)) return false;
        into->push_back(component);
        at += 4 + ((flags & 0x0001) != 0 ? 4 : 2);
        if ((flags & 0x0008) != 0)
            at += 2;
        else if ((flags & 0x0040) != 0)
            at += 4;
        else if ((flags & 0x0080) != 0)
            at += 8;
    } while ((flags & 0x0020) != 0);
    // The last component record must end inside the glyph's outline.
    return at <= end;
}

QByteArray PdfFontFace::fontProgram(const std::vector<bool>& used) const {
    if (!usable_) return {};
    // The tables go in tag order, the capitals of CFF and OS/2 sorting before cmap;
    // checksumAdjustment is zeroed so fontFile can work it out again.
    if (compact()) {
        // CFF outlines go whole, in the OpenType file they came in.
        QByteArray head = head_;
        put32(head, 8, 0);
        std::vector<std::pair<const char*, QByteArray>> tables;
        for (const auto& [tag, table] : {std::pair<const char*, const QByteArray&>("CFF ", cff_),
                                         {"OS/2", os2_},
                                         {"cmap", cmap_},
                                         {"head", head},
                                         {"hhea", hhea_},
                                         {"hmtx", hmtx_},
                                         {"maxp", maxp_},
                                         {"name", name_},
                                         {"post", post_}})
            if (!table.isEmpty()) tables.emplace_back(tag, table);
        return fontFile(tables, 0x4F54544F);
    }
    const auto n = static_cast<std::uint32_t>(glyphs_);
    std::vector<bool> keep(n, false);
    // Glyph 0, the missing glyph, is always kept; entries of used past numGlyphs are ignored.
    std::vector<std::uint32_t> todo{0};
    for (std::uint32_t g = 0; g < n && g < used.size(); ++g)
        if (used[g]) todo.push_back(g);
    // A composite glyph is drawn from others: they come along.
    while (!todo.empty()) {
        const std::uint32_t g = todo.back();
        todo.pop_back();
        if (g >= n || keep[g]) continue;
        keep[g] = true;
        // A glyph that fails gives an empty program.
        if (!components(g, &todo)) return {};
    }
    QByteArray glyf;
    QByteArray loca;
    // Every glyph keeps its loca entry, a dropped one as an empty range, so the glyph numbers the
    // document uses still point at the right outlines. Each kept outline is padded to 4 bytes.
    for (std::uint32_t g = 0; g < n; ++g) {
        append32(loca, static_cast<std::uint32_t>(glyf.size()));
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
        if (!keep[g] || !outline(g, &begin, &end)) continue;
        glyf.append(glyf_.constData() + begin, end - begin);
        glyf.append(QByteArray((4 - glyf.size() % 4) % 4, '\0'));
    }
    append32(loca, static_cast<std::uint32_t>(glyf.size()));
    QByteArray head = head_;
    put32(head, 8, 0);
    // The new loca holds 32-bit offsets, so head must say so.
    put16(head, 50, 1);  // long offsets in loca
    std::vector<std::pair<const char*, QByteArray>> tables;
    // In tag order: cvt, fpgm, glyf, head, hhea, hmtx, loca, maxp, prep.
    if (!cvt_.isEmpty()) tables.emplace_back("cvt ", cvt_);
    if (!fpgm_.isEmpty()) tables.emplace_back("fpgm", fpgm_);
    tables.emplace_back("glyf", glyf);
    tables.emplace_back("head", head);
    tables.emplace_back("hhea", hhea_);
    tables.emplace_back("hmtx", hmtx_);
    tables.emplace_back("loca", loca);
    tables.emplace_back("maxp", maxp_);
    if (!prep_.isEmpty()) tables.emplace_back("prep", prep_);
    return fontFile(tables, 0x00010000);
}
