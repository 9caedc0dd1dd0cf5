// MaskEdit driven through real key, mouse and focus events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <iterator>
#include <vector>

#include "gui/platform/MaskEdit.h"

namespace {

// As the cases below show, this field holds nine characters with the point kept in text(), blanks
// shown as '_', and a value given to setText aligned right in the integer part.
const QString kAmount = "!######.99;1;_";

// sendEvent delivers both events at once to the widget itself, so they arrive whether or not it
// has the keyboard focus.
void sendKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

void typeChar(QWidget* w, QChar c) {
    // Qt's key codes for Latin-1 characters are their upper-case codes.
    sendKey(w, static_cast<Qt::Key>(c.toUpper().unicode()), Qt::NoModifier, QString(c));
}

// Moves right from the left edge until the pixel maps to the wanted cursor position; if none does,
// the click lands at the right edge.
void mouseClick(QLineEdit* w, int position) {
    const int y = w->height() / 2;
    int x = 0;
    while (x < w->width() && w->cursorPositionAt(QPoint(x, y)) < position) ++x;
    const QPointF at(x, y);
    // On press the left button is both the cause and held; on release it is the cause while no
    // button is held any more.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

struct NamedKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
// The names scripts may use; the Control shortcuts are sent with no text, so the widget sees them
// as commands, not characters.
const NamedKey kNamedKeys[] = {
    {"BS", Qt::Key_Backspace, Qt::NoModifier},     {"Del", Qt::Key_Delete, Qt::NoModifier},
    {"Home", Qt::Key_Home, Qt::NoModifier},        {"End", Qt::Key_End, Qt::NoModifier},
    {"Right", Qt::Key_Right, Qt::NoModifier},      {"ShiftRight", Qt::Key_Right, Qt::ShiftModifier},
    {"SelectAll", Qt::Key_A, Qt::ControlModifier}, {"Copy", Qt::Key_C, Qt::ControlModifier},
    {"Cut", Qt::Key_X, Qt::ControlModifier},       {"Paste", Qt::Key_V, Qt::ControlModifier},
};

// Plays a script on the widget: characters are typed; {Name} is a key or a
// click ({Click6} clicks the cursor to position 6); a count repeats it
// ({Right3}).
void play(MaskEdit* w, const QString& script) {
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (script[i] != u'{') {
            typeChar(w, script[i]);
            continue;
        }
        // indexOf returns -1 without a closing brace, so the assertion fails and, being fatal,
        // ends play() with the rest of the script unplayed.
        const qsizetype close = script.indexOf(u'}', i);
        ASSERT_GT(close, i) << script.toStdString();
        QString token = script.mid(i + 1, close - i - 1);
        i = close;
        // Trailing digits are the count: "Right6" gives token "Right" and count 6, "BS" gives
        // count 1.
        qsizetype digits = token.size();
        while (digits > 0 && token[digits - 1].isDigit()) --digits;
        const int count = digits < token.size() ? token.mid(digits).toInt() : 1;
        token.truncate(digits);
        // For a click the count is the cursor position to click at, not a repeat.
        if (token == "Click") {
            mouseClick(w, count);
            continue;
        }
        const auto named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                        [&token](const NamedKey& k) { return token == k.name; });
        ASSERT_NE(named, std::end(kNamedKeys)) << "unknown key " << token.toStdString();
        for (int k = 0; k < count; ++k) sendKey(w, named->key, named->modifiers);
    }
}

// Shown, and wide enough for a click to land on any position.
void prepare(QWidget* w) {
    w->resize(240, 30);
    w->show();
}

struct EditCase {
    const char* name;
    QString mask;
    QString start;      // set with setText before the script
    QString clipboard;  // before the script
    QString script;
    QString text;       // text() afterwards
    int cursor;         // -1: not checked
    // The empty braces leave these null when a case omits them, which is what marks them as not
    // checked.
    QString display{};  // null: not checked
    QString copied{};   // clipboard afterwards; null: not checked
};

TEST(MaskEditTest, EditingByKeysMouseAndClipboard) {
    const std::vector<EditCase> cases = {
        {"typing overwrites from the left", kAmount, "", "", "123", "123   .  ", 3, "123___.__"},
        {"the separator moves past the literal", kAmount, "", "", "123.45", "123   .45", 9},
        {"digits flow over the literal", kAmount, "", "", "1234567", "123456.7 ", 8},
        {"letters are refused; a space blanks", kAmount, "", "", "a1b 2", "1 2   .  ", 3},
        {"signs only where '#'", "!##.9999;1;_", "", "", "-5.-25", "-5.25  ", 5},
        {"nothing is typed past the end", "!99;1;_", " 5", "", "{Home}123", "12", 2},
        {"typing on a literal fills the position after it", kAmount, "  1234.50", "",
         "{Home}{Right6}9", "  1234.90", 8},
        {"a click on the literal, then typing", kAmount, "  1234.50", "", "{Click6}1", "  1234.10",
         8},
        {"the separator from the decimals goes back to their start", kAmount, "  1234.50", "",
         "{End}.7", "  1234.70", 8},
        {"backspace skips the literal", kAmount, "  1234.50", "", "{End}{BS3}", "  123 .  ", 5,
         "__123_.__"},
        {"backspace at the start does nothing", "!99;1;_", " 5", "", "{Home}{BS}", " 5", 0},
        {"delete blanks the position under the cursor", kAmount, "  1234.50", "",
         "{Home}{Right2}{Del}", "   234.50", 2},
        {"delete on the literal blanks the position after it", kAmount, "  1234.50", "",
         "{Home}{Right6}{Del}", "  1234. 0", 7},
        {"typing over a selection blanks it, literal kept", kAmount, "  1234.50", "",
         "{Home}{Right4}{ShiftRight4}9", "  129 . 0", 5},
        {"a refused key keeps the selection", kAmount, "  1234.50", "", "{SelectAll}x5",
         "5     .  ", 1},
        {"the separator over a selection only moves", kAmount, "  1234.50", "", "{SelectAll}.7",
         "  1234.70", 8},
        {"delete blanks a selection", kAmount, "  1234.50", "", "{SelectAll}{Del}", "      .  ", 0,
         "______.__"},
        {"comma as separator", "!######,99;1;_", "", "", "12,5", "12    ,5 ", 8, "12____,5_"},
        {"a point is no literal under a comma mask", "!##,9999;1;_", "", "", "1.5", "15,    ", 3},
        {"a required position refuses a blank", "000;1;_", "", "", "1 2", "12 ", 2, "12_"},
        {"paste lays a whole text from the start", kAmount, "", "  1234.50", "{Paste}", "  1234.50",
         9},
        {"paste from the cursor", kAmount, "", "5.25", "{Home}{Right3}{Paste}", "   5  .25", 9},
        {"paste over a selection ignores a trailing line break", kAmount, "  1234.50", "7\n",
         "{SelectAll}{Paste}", "7     .  ", 1},
        {"paste with a letter is refused", kAmount, "  1234.50", "12a", "{Home}{Paste}",
         "  1234.50", 0},
        {"paste that would drop a digit is refused", kAmount, "", "123.456", "{Paste}", "      .  ",
         0},
        {"cut copies and blanks, paste elsewhere", kAmount, "  1234.50", "",
         "{Home}{Right2}{ShiftRight3}{Cut}{Home}{Paste}", "123  4.50", 3, "123__4.50", "123"},
        {"copy gives blanks, not the blank character", kAmount, "    12.50", "",
         "{SelectAll}{Copy}", "    12.50", -1, "____12.50", "    12.50"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new widget for each case keeps cursor, selection and modified state from carrying
        // over.
        MaskEdit edit(c.mask);
        prepare(&edit);
        edit.setText(c.start);
        // The clipboard is shared by the whole application, so each case sets it; an empty string
        // gives nothing to paste.
        QApplication::clipboard()->setText(c.clipboard);
        play(&edit, c.script);
        EXPECT_EQ(edit.text(), c.text);
        if (c.cursor >= 0) EXPECT_EQ(edit.cursorPosition(), c.cursor);
        // displayText() shows blanks as the mask's blank character while text() holds spaces, as
        // in "123___.__" against "123   .  ".
        if (!c.display.isNull()) EXPECT_EQ(edit.displayText(), c.display);
        if (!c.copied.isNull()) EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
    }
}

struct LayCase {
    const char* name;
    QString mask;
    QString before;
    QString given;
    bool taken;
    QString text;
    QString display{};  // null: not checked
};

TEST(MaskEditTest, SetTextLaysTheText) {
    const std::vector<LayCase> cases = {
        {"the field's own form", kAmount, "", "  1234.50", true, "  1234.50", "__1234.50"},
        {"a minus kept", kAmount, "", "    -0.00", true, "    -0.00"},
        {"typed form kept as is", kAmount, "", "123   .45", true, "123   .45"},
        {"short integer part right-aligned, decimals left", kAmount, "", "1234.5", true,
         "  1234.5 "},
        {"no separator: all integer part", kAmount, "", "1234", true, "  1234.  "},
        {"empty", kAmount, "  1234.50", "", true, "      .  ", "______.__"},
        {"the displayed form", kAmount, "", "___123.45", true, "   123.45"},
        {"one blank too many", kAmount, "", "     12.50", true, "    12.50"},
        {"garbage characters become blanks", kAmount, "", "12ab.5x", true, "  12  .5 "},
        {"all garbage", kAmount, "  1234.50", "abc", true, "      .  "},
        {"too long is refused", kAmount, "  1234.50", "-1234567.00", false, "  1234.50"},
        {"too many digits without separator", kAmount, "  1234.50", "1234567", false, "  1234.50"},
        {"too many decimals", kAmount, "  1234.50", "1.505", false, "  1234.50"},
        {"as long as the field, separator elsewhere", kAmount, "  1234.50", "1234567.0", false,
         "  1234.50"},
        {"two separators", kAmount, "  1234.50", "1.2.3", false, "  1234.50"},
        {"a huge text", kAmount, "  1234.50", QString(200000, u'9'), false, "  1234.50"},
        {"a huge blank text is no value", kAmount, "  1234.50", QString(200000, u' '), true,
         "      .  "},
        {"two positions", "!99;1;_", "", " 5", true, " 5", "_5"},
        {"'!' right-aligns", "!99;1;_", "", "7", true, " 7"},
        {"two positions, three digits", "!99;1;_", " 5", "123", false, " 5"},
        {"without '!' left-aligned", "99.99;1;_", "", "5.5", true, "5 .5 ", "5_.5_"},
        {"comma mask", "!##,9999;1;_", "", "-1,5", true, "-1,5   "},
        {"comma mask, point given", "!##,9999;1;_", "", "1.5", false, "  ,    "},
        {"literals not saved", "!##.99;0;_", "", "-1.50", true, "-150", "-1.50"},
        {"literals not saved, read back", "!##.99;0;_", "", " 150", true, " 150", "_1.50"},
        {"a leading literal need not be given", "!$999;1;_", "", "12", true, "$ 12"},
        {"another blank character", "!999;1;*", "", "5", true, "  5", "**5"},
        {"required positions", "000;1;_", "", "12", true, "12 ", "12_"},
    };
    for (const LayCase& c : cases) {
        SCOPED_TRACE(c.name);
        MaskEdit edit(c.mask);
        // Laying a prior value first lets a refused text be seen to leave the field as it was.
        edit.setText(c.before);
        // A refused text changes nothing: "1.505" has three decimals for two places, so "
        // 1234.50" stays.
        EXPECT_EQ(edit.trySetText(c.given), c.taken);
        EXPECT_EQ(edit.text(), c.text);
        if (!c.display.isNull()) EXPECT_EQ(edit.displayText(), c.display);
    }

    // The same text reached through QLineEdit and through the property system.
    MaskEdit edit(kAmount);
    // The cast calls the base-class setText; the field is expected to lay the text just as its own
    // setText does.
    static_cast<QLineEdit&>(edit).setText("1234.5");
    EXPECT_EQ(edit.text(), "  1234.5 ");
    EXPECT_EQ(edit.property("text").toString(), "  1234.5 ");
    // The property system reaches the same laying: "7.25" becomes "     7.25".
    edit.setProperty("text", "7.25");
    EXPECT_EQ(edit.text(), "     7.25");
    // Nine, the length of every kAmount text above.
    EXPECT_EQ(edit.maxLength(), 9);

    // With '0' positions the field counts as complete only once all three are filled.
    MaskEdit required("000;1;_");
    EXPECT_FALSE(required.isComplete());
    required.setText("123");
    EXPECT_TRUE(required.isComplete());
}

// What the windows do on the separator key: lay the value anew as "%9.2f".
TEST(MaskEditTest, KeyHandlerSeesTheKeyBeforeItApplies) {
    // The same script is played with each separator, with the mask, the handler and the expected
    // texts built from it.
    for (const QChar sep : {QChar(u'.'), QChar(u',')}) {
        SCOPED_TRACE(QString(sep).toStdString());
        MaskEdit edit("!######" + QString(sep) + "99;1;_");
        prepare(&edit);
        QStringList seen;
        // The handler runs before the key takes effect, so seen holds the text as it was before
        // each of the five keys.
        edit.setKeyHandler([&seen, sep](MaskEdit& e, const QKeyEvent& key) {
            seen << e.text();
            if (key.text() == QString(sep)) {
                QString value = e.text();
                value.replace(sep, u'.').remove(u' ');
                // "%9.2f" turns 123 into "   123.00", nine wide; the separator key then applies to
                // this new text and the cursor goes to the decimals, so "4" gives "   123.40" with
                // the cursor at 8.
                e.setText(QString::asprintf("%9.2f", value.toDouble()).replace(u'.', sep));
            }
            // Apply lets every key, the separator included, go on to the field.
            return MaskEdit::KeyAction::Apply;
        });
        play(&edit, "123" + QString(sep) + "4");
        const QStringList expected = {"      .  ", "1     .  ", "12    .  ", "123   .  ",
                                      "   123.00"};
        EXPECT_EQ(seen, QStringList(expected).replaceInStrings(".", QString(sep)));
        EXPECT_EQ(edit.text(), QString("   123.40").replace(u'.', sep));
        EXPECT_EQ(edit.cursorPosition(), 8);
    }

    MaskEdit edit(kAmount);
    prepare(&edit);
    edit.setKeyHandler([](MaskEdit&, const QKeyEvent& key) {
        // Swallow drops the key: "1", "5" dropped, "1" gives "11", and backspace leaves "1".
        return key.text() == "5" ? MaskEdit::KeyAction::Swallow : MaskEdit::KeyAction::Apply;
    });
    play(&edit, "151{BS}");
    EXPECT_EQ(edit.text(), "1     .  ");
    // The first "1" changed the text, so the field stays modified although the swallowed key did
    // nothing.
    EXPECT_TRUE(edit.isModified());
}

TEST(MaskEditTest, LeavingTheFieldEmitsEditingLeft) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new MaskEdit(kAmount);
    auto* other = new QLineEdit;
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    // Focus events go only to the active window, and the window system may take a while to
    // activate it, so the test waits up to five seconds.
    while (QApplication::activeWindow() != &window && waited.elapsed() < 5000)
        QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);

    int left = 0;
    // Using edit as the context ties the connection to its life; the slot turns "12" into "
    // 12.00".
    QObject::connect(edit, &MaskEdit::editingLeft, edit, [&left, edit] {
        ++left;
        edit->setText(QString::asprintf("%9.2f", edit->text().remove(u' ').toDouble()));
    });
    edit->setFocus(Qt::MouseFocusReason);
    play(edit, "12");
    // Moving focus to the other field is the leaving that should emit editingLeft exactly once.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(edit->text(), "    12.00");

    // Opening a popup (the context menu) is no leaving.
    QFocusEvent toPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    // A focus-out for a popup is sent directly; the count must stay at one.
    QApplication::sendEvent(edit, &toPopup);
    EXPECT_EQ(left, 1);
}

TEST(MaskEditTest, TextColourComesFromThePalette) {
    // Counts pixels that are clearly red in a rendering of the widget.
    const auto redPixels = [](QWidget& w) {
        const QImage image = w.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 160 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
            }
        return count;
    };
    MaskEdit edit(kAmount);
    prepare(&edit);
    edit.setText("   -12.00");
    // A negative value is not drawn red with the default palette.
    EXPECT_EQ(redPixels(edit), 0);
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Text, Qt::red);
    edit.setPalette(palette);
    // Once the palette's text colour is red, the digits are drawn in it, giving more than ten red
    // pixels.
    EXPECT_GT(redPixels(edit), 10);
}

}  // namespace
