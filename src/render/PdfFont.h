// A TrueType face as a PDF file carries it: the glyph of each character, the
// advances and the face's measures in its own units, and the font file cut
// down to the glyphs a document drew.
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <vector>

// Whether a character is drawn by its glyph alone, without shaping, marks
// placed on it or right-to-left reordering: text of such characters can be
// drawn glyph after glyph.
bool DrawnAlone(char32_t c);

class PdfFontFace {
  public:
    // The face behind raw. Not usable when its outlines are neither
    // TrueType nor CFF with glyph numbers of its own (a CID-keyed CFF, or
    // bitmaps), it is a variable font, its maker allows no embedding, or its
    // tables do not hold together.
    explicit PdfFontFace(const QRawFont& raw);

    bool usable() const { return usable_; }
    // Outlines in CFF (an OpenType font program) rather than TrueType.
    bool compact() const { return !cff_.isEmpty(); }
    const QRawFont& raw() const { return raw_; }

    // The glyph of a character, 0 when the face has none.
    std::uint32_t glyphOf(char32_t c) const;
    int glyphCount() const { return glyphs_; }
    int unitsPerEm() const { return unitsPerEm_; }
    // The advance of a glyph, in the face's units.
    int advance(std::uint32_t glyph) const;

    // The name a PDF gives the face: its PostScript name, or its family and
    // style with the spaces taken out.
    QByteArray postScriptName() const;
    // The bounding box of all glyphs, and ascent, descent and cap height,
    // in thousandths of the em, as a font descriptor states them.
    int bbox(int i) const { return bbox_[i]; }
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }
    int capHeight() const { return capHeight_; }
    double italicAngle() const { return italicAngle_; }
    bool fixedPitch() const { return fixedPitch_; }

    // The font file a PDF embeds. TrueType: the outlines of the glyphs
    // marked in used (and of the glyphs they are built from, and glyph 0)
    // and no others, the glyphs keeping their numbers; empty when the
    // outlines do not hold together, which a usable face's never are. CFF:
    // the whole OpenType font.
    QByteArray fontProgram(const std::vector<bool>& used) const;

  private:
    // The span of a glyph's outline in glyf; false when loca points outside it.
    bool outline(std::uint32_t glyph, std::uint32_t* begin, std::uint32_t* end) const;
    // Adds the glyphs a composite glyph is drawn from to into (none for a
    // simple glyph); false when the outline or its list of components does
    // not hold together.
    bool components(std::uint32_t glyph, std::vector<std::uint32_t>* into) const;

    QRawFont raw_;
    bool usable_ = false;
    QByteArray head_, hhea_, maxp_, loca_, glyf_, hmtx_, cvt_, fpgm_, prep_, name_, os2_, post_;
    QByteArray cff_, cmap_;
    int glyphs_ = 0;
    int unitsPerEm_ = 1000;
    bool longLoca_ = false;
    int hMetrics_ = 0;
    int bbox_[4] = {0, 0, 0, 0};
    int ascent_ = 0;
    int descent_ = 0;
    int capHeight_ = 0;
    double italicAngle_ = 0;
    bool fixedPitch_ = false;
};
