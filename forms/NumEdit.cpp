/*
 * Edits a number as plain text and paints it formatted while the control lacks the focus. The text
 * is the only store of the number: Value() parses it and rewrite() prints a double back into it,
 * rounded to the decimals in force. A typed character passes from keyPressEvent through OnKeyPress
 * and KeyPress and reaches the edit only if neither clears it. A filter on the application checks
 * the range on leaving and swallows the focus change when the check fails.
 */
#include "forms/NumEdit.h"

#include "core/Format.h"
#include "ui/Handlers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <cmath>

namespace {

const QChar kBackspace(0x08);
const QChar kCtrlC(0x03);
const QChar kCtrlV(0x16);
const QChar kCtrlX(0x18);

QChar decimalSeparator()
{
    return erp::formatSettings().decimalSeparator;
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Leaving checks the range before the window's exit check sees the focus go: application
    // filters run newest first, and the control is always made after its window.
    qApp->installEventFilter(this);
}

TNumEdit::~TNumEdit()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

double TNumEdit::Value() const
{
    const QString texto = text();
    // A text equal to the object's name counts as no number; otherwise the digit in a name such as
    // "NumEdit1" would read as 1.
    if (!objectName().isEmpty() && texto == objectName())
        return 0;
    // The leading zero makes an empty text give 0 and ",5" give "0.5".
    QString numero = QStringLiteral("0");
    bool separador = false;
    for (const QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            numero += c;
        } else if (c == decimalSeparator() && !separador) {
            numero += QLatin1Char('.');
            separador = true;
        }
    }
    if (numero.endsWith(QLatin1Char('.')))
        numero.chop(1);
    const double valor = numero.toDouble();
    if (valor != 0 && texto.startsWith(QLatin1Char('-')))
        return -valor;
    return valor;
}

void TNumEdit::rewrite(double value)
{
    if (value == 0)
        value = 0; // no "-0,00"
    QString texto = QString::number(value, 'f', m_decimals);
    texto.replace(QLatin1Char('.'), decimalSeparator());
    setText(texto);
}

void TNumEdit::setValue(double value)
{
    rewrite(value);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    // The number lives in the text, so dropped decimals don't return: "12,34" set to 0 decimals
    // becomes "12", and back at 2 it is "12,00".
    const double valor = Value();
    m_decimals = std::max(decimals, 0);
    rewrite(valor);
}

void TNumEdit::setShowSeparator(bool on)
{
    if (on == m_showSeparator)
        return;
    m_showSeparator = on;
    update();
}

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    if (alignment == this->alignment())
        return;
    QLineEdit::setAlignment(alignment);
    if (hasFocus())
        selectAll();
}

QString TNumEdit::PaintedText() const
{
    if (hasFocus())
        return text();
    const QString decimais = m_decimals > 0
                                 ? QStringLiteral(".") + QString(m_decimals, QLatin1Char('0'))
                                 : QString();
    const QString mascara = (m_showSeparator ? QStringLiteral("#,##0") : QStringLiteral("0"))
                            + decimais;
    return erp::formatFloat(mascara, Value());
}

bool TNumEdit::allSelected() const
{
    // Also true for an empty text, so a minus or a separator typed there goes in as if it replaced
    // everything.
    return selectedText().length() == text().length();
}

void TNumEdit::beep()
{
    QApplication::beep();
    emit beeped();
}

bool TNumEdit::inRange() const
{
    // Both limits at 0 mean no range. Setting one leaves the other at 0 in force: a maximum of 100
    // accepts 0 to 100.
    if (m_minValue == 0 && m_maxValue == 0)
        return true;
    const double valor = Value();
    return m_minValue <= valor && valor <= m_maxValue;
}

// --- keys ------------------------------------------------------------------------------------

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() != 1
        || (!typed.at(0).isPrint() && typed.at(0) != kBackspace && typed.at(0) != kCtrlC
            && typed.at(0) != kCtrlV && typed.at(0) != kCtrlX && typed.at(0) != QLatin1Char('\r'))) {
        // Keys that type nothing (arrows, Delete, Home) go to the edit as they are.
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = typed.at(0);
    erp::ui::guard([&] {
        if (OnKeyPress)
            OnKeyPress(key);
    });
    if (key.isNull())
        return;
    KeyPress(key);
    if (key.isNull())
        return;
    if (key == kBackspace || key == kCtrlC || key == kCtrlV || key == kCtrlX) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Inserts `key`, not the event's text, since either step above may have changed it: a typed
    // point becomes the configured separator.
    insert(QString(key));
}

// A null Key on return means the character was refused or already dealt with. Otherwise text and
// caret are ready for it, and the caller still has to insert it or let the edit act on it.
void TNumEdit::KeyPress(QChar &Key)
{
    const QChar separador = decimalSeparator();

    // 1. Only what a number is made of.
    if (Key == QLatin1Char(',') || Key == QLatin1Char('.'))
        Key = separador;
    const bool digito = Key >= QLatin1Char('0') && Key <= QLatin1Char('9');
    const bool aceito = digito || Key == kBackspace || Key == kCtrlC || Key == kCtrlV
                        || Key == kCtrlX || Key == QLatin1Char('-') || Key == separador;
    // A digit before the minus would give "5-12", which Value() reads as 512 because the sign is
    // no longer first.
    const bool antesDoSinal = Value() < 0 && cursorPosition() == 0 && !hasSelectedText();
    if (!aceito || (antesDoSinal && Key != QLatin1Char('-'))
        || (Key == separador && m_decimals == 0)) {
        beep();
        Key = QChar();
        return;
    }

    // 2. The minus sign turns the sign round, the caret keeping its place among the digits.
    if (Key == QLatin1Char('-')) {
        if (allSelected())
            return;
        const double valor = Value();
        const int caret = cursorPosition();
        // setText() moves the caret to the end, so it is put back, shifted by the sign. A value of
        // 0 has no sign to turn and just drops the key.
        if (valor > 0) {
            setText(QLatin1Char('-') + text());
            setCursorPosition(caret + 1);
        } else if (valor < 0) {
            setText(text().mid(1));
            setCursorPosition(std::max(caret - 1, 0));
        }
        Key = QChar();
        return;
    }

    // 3. One decimal separator, with at most `Decimals` digits behind it.
    const int posSeparador = int(text().indexOf(separador));
    if (Key == separador) {
        if (allSelected())
            return;
        if (posSeparador >= 0) {
            setCursorPosition(posSeparador + 1);
            Key = QChar();
            return;
        }
        // Leaves only as many characters behind the caret as fit as decimals: "12345" with the
        // caret after the 2 and two decimals becomes "1234", and the caller's insert makes it
        // "12,34".
        const int caret = cursorPosition();
        setText(text().left(caret + m_decimals));
        setCursorPosition(caret);
        return;
    }

    // 4. A full decimal part takes a digit typed inside it by dropping its last digit, and none
    //    at its end. Only digits: other keys (Backspace, the clipboard keys) act as usual.
    if (digito && posSeparador >= 0 && cursorPosition() > posSeparador && !hasSelectedText()
        && text().length() - posSeparador - 1 >= m_decimals) {
        // With two decimals, a 9 typed right behind the separator of "12,34" shortens the text to
        // "12,3", and the insert then gives "12,93".
        if (cursorPosition() < text().length()) {
            const int caret = cursorPosition();
            setText(text().left(text().length() - 1));
            setCursorPosition(caret);
        } else {
            beep();
            Key = QChar();
        }
    }
}

// --- focus, mouse and painting ------------------------------------------------------------------

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    // Turns a text set from outside, such as "1.234,5", into the plain "1234,50". Selecting has to
    // come later, because setText() clears the selection.
    rewrite(Value());
    QLineEdit::focusInEvent(event);
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    const bool tinhaFoco = hasFocus();
    QLineEdit::mousePressEvent(event);
    if (!tinhaFoco)
        selectAll();
}

bool TNumEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of the whole application, so all but this control's FocusOut are
    // passed on. The flag keeps setFocus() below from starting a second check.
    if (watched != this || event->type() != QEvent::FocusOut || m_restoringFocus)
        return QLineEdit::eventFilter(watched, event);
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    // Switching windows or opening a popup is not treated as leaving. update() is needed because
    // the text stays the same while its painted form changes.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || inRange()) {
        update();
        return QLineEdit::eventFilter(watched, event);
    }
    // Out of range: the focus comes back and nothing of the exit runs.
    if (OnOutOfRange)
        erp::ui::guard([this] { OnOutOfRange(this); });
    else
        beep();
    // The focus returns even if OnOutOfRange has corrected the value, as the range is not tested
    // again. Returning true keeps the FocusOut from the control and from filters installed
    // earlier.
    m_restoringFocus = true;
    setFocus(Qt::OtherFocusReason);
    m_restoringFocus = false;
    selectAll();
    return true;
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    const QRect area
        = style()->subElementRect(QStyle::SE_LineEditContents, &frame, this).adjusted(2, 0, -2, 0);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.setClipRect(area);
    painter.drawText(area, int(alignment()), PaintedText());
}
