/*
 * Drives the numeric edit through simulated keys, direct setters and focus changes, and checks the
 * text, the caret, the value and the beeps that result. Key cases go through a helper that turns a
 * string into key presses, each on a fresh edit, so one case cannot affect the next. Expected
 * texts use a decimal comma and a thousands point, taken from the module's global format settings,
 * which one test changes and must put back. The focus test needs a shown and active window, since
 * leaving the field is what triggers the range check.
 */
#include "forms/NumEdit.h"

#include "core/Format.h"
#include "ui/Form.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Sends the string one key at a time: \b stands for Backspace and \r for Return. Other characters
// go through toLatin1, so keys outside Latin-1 cannot be used in a case.
void type(TNumEdit &edit, const QString &keys)
{
    for (const QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else if (c == QLatin1Char('\r'))
            QTest::keyClick(&edit, Qt::Key_Return);
        else
            QTest::keyClick(&edit, c.toLatin1());
    }
}

// A starting text and caret, the keys typed, and the text, caret and number of beeps expected
// afterwards.
struct KeyCase
{
    const char *name;
    int decimals;
    const char *text;
    int caret; ///< -1: the whole text selected
    const char *keys;
    const char *expected;
    int expectedCaret; ///< -1: not checked
    int beeps;
};

TEST(NumEditTest, KeySequences)
{
    // Once the decimals are full, a digit typed among them replaces the one after the caret: 5 at
    // caret 4 turns 12,34 into 12,35. At the very end there is nothing to replace, so it beeps. A
    // separator typed into 12345 after the 1 leaves 2345 behind it, which is cut to two decimals:
    // 1,23. The minus moves the caret with the text, from 1 to 2 and back.
    const KeyCase cases[] = {
        {"full decimals, digit at the end", 2, "12,34", 5, "5", "12,34", 5, 1},
        {"full decimals, digit inside", 2, "12,34", 4, "5", "12,35", 5, 0},
        {"point is the decimal separator", 2, "12", 2, ".", "12,", 3, 0},
        {"second separator jumps behind the first", 2, "12,3", 1, ",", "12,3", 3, 0},
        {"separator cuts the decimals", 2, "12345", 1, ",", "1,23", 2, 0},
        {"minus turns the sign", 2, "25", 1, "-", "-25", 2, 0},
        {"minus twice", 2, "25", 1, "--", "25", 1, 0},
        {"minus on zero", 2, "0", 1, "-", "0", -1, 0},
        {"minus replaces a whole selection", 2, "25", -1, "-", "-", -1, 0},
        {"nothing before the sign", 2, "-25", 0, "5", "-25", 0, 1},
        {"but the sign itself", 2, "-25", 0, "-", "25", 0, 0},
        {"letters beep", 2, "1", 1, "a", "1", 1, 1},
        {"Enter beeps", 2, "1", 1, "\r", "1", 1, 1},
        {"no separator without decimals", 0, "12", 2, ",", "12", 2, 1},
        {"typing a number", 2, "", 0, "1234,5", "1234,5", -1, 0},
        {"backspace inside a full decimal part takes one digit", 2, "12,34", 4, "\b", "12,4", 3, 0},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        TNumEdit edit;
        edit.setDecimals(c.decimals);
        // Decimals, then text, then caret: a caret position only has meaning in the text it
        // belongs to.
        edit.setText(QString::fromUtf8(c.text));
        if (c.caret < 0)
            edit.selectAll();
        else
            edit.setCursorPosition(c.caret);
        // Attached after the setup, so only the beeps of the typed keys are counted.
        QSignalSpy beeps(&edit, &TNumEdit::beeped);
        type(edit, QString::fromUtf8(c.keys));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected));
        if (c.expectedCaret >= 0) {
            EXPECT_EQ(edit.cursorPosition(), c.expectedCaret);
        }
        EXPECT_EQ(beeps.size(), c.beeps);
    }
}

TEST(NumEditTest, ValueIsReadFromTheText)
{
    // Thousands points and stray characters are skipped, so 12a3 reads as 123. A minus counts only
    // in front: 1-2 is 12. Only the first comma separates, which makes 1,2,3 read as 1.23. A text
    // without digits is 0.
    const struct
    {
        const char *text;
        double value;
    } cases[] = {{"-1.234,5", -1234.5},
                 {"12a3", 123},
                 {"-", 0},
                 {"1-2", 12},
                 {"", 0},
                 {",5", 0.5},
                 {"5,", 5},
                 {"1,2,3", 1.23}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TNumEdit edit;
        edit.setText(QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(edit.Value(), c.value);
    }
    // A text equal to the object's name counts as empty. By the rule for stray characters it would
    // read as 1.
    TNumEdit named;
    named.setObjectName(QStringLiteral("NumEdit1"));
    named.setText(QStringLiteral("NumEdit1"));
    EXPECT_EQ(named.Value(), 0);
}

TEST(NumEditTest, ShowsSeparatorsOnlyWithoutTheFocus)
{
    TNumEdit edit;
    // The edit never has the focus here, so the painted text may carry the thousands separator
    // while the text itself does not.
    edit.setValue(1234.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit.PaintedText(), QStringLiteral("1.234,50"));
    edit.setShowSeparator(false);
    EXPECT_EQ(edit.PaintedText(), QStringLiteral("1234,50"));
    // Fewer decimals reformat the present text, with halves rounded away from zero: 1234,50
    // becomes 1235, where rounding to even would give 1234.
    edit.setDecimals(0);
    EXPECT_EQ(edit.text(), QStringLiteral("1235"));
    // Negative zero must not show a sign.
    edit.setValue(-0.0);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));

    // The module's settings, not the system's locale.
    erp::FormatSettings saved = erp::formatSettings();
    erp::formatSettings().decimalSeparator = QLatin1Char('.');
    erp::formatSettings().thousandSeparator = QLatin1Char(',');
    edit.setDecimals(2);
    edit.setShowSeparator(true);
    edit.setValue(1234.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1234.50"));
    EXPECT_EQ(edit.PaintedText(), QStringLiteral("1,234.50"));
    erp::formatSettings() = saved;
}

TEST(NumEditTest, LeavingOutOfRangeKeepsTheFocusAndSkipsTheExit)
{
    erp::ui::Form window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new TNumEdit(&window);
    auto *other = new TNumEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    int exits = 0;
    // Counts the exits of the first edit only; a refused exit must not reach the handler.
    window.setExitHandler(edit, [&] { ++exits; });
    int outOfRange = 0;
    edit->OnOutOfRange = [&](QObject *sender) {
        EXPECT_EQ(sender, edit);
        ++outOfRange;
    };
    edit->setMinValue(1); // with MaxValue 0 no value is in range
    window.show();
    window.activateWindow();
    // Focus changes are delivered only in an active window, so it is activated and pending events
    // are processed before the first setFocus.
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();

    edit->setFocus();
    edit->setValue(5);
    // Trying to leave with 5 against minimum 1 and maximum 0: the focus returns, OnOutOfRange
    // fires once and the text ends up selected.
    other->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(edit->selectedText(), edit->text());

    // The range is now 1 to 10, so the same 5 may leave and the exit handler runs for the first
    // time.
    edit->setMaxValue(10);
    other->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), other);
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 1);

    // No range at all: anything leaves.
    other->setMinValue(0);
    // With minimum and maximum both 0 there is no limit, so even this value lets the focus go.
    other->setValue(-99999);
    edit->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

} // namespace
