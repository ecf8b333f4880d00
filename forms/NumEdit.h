#pragma once

#include <QLineEdit>

#include <functional>

/// A single-line edit for numbers with a fixed number of decimals. Focused it shows the plain
/// number ("1234,50") and lets only a well-formed number be typed; unfocused it shows the number
/// with thousands separators when wanted ("1.234,50"). Leaving it checks an optional range.
/// Separators are the module's format settings, never the operating system's.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *parent = nullptr);
    ~TNumEdit() override;

    /// The number the text holds: digits and the first decimal separator count, everything else
    /// is skipped, a leading minus makes it negative ("-1.234,5" is -1234.5, "12a3" is 123).
    double Value() const;
    /// Writes the number in fixed notation with `Decimals` decimals; selects all when focused.
    void setValue(double value);

    int Decimals() const { return m_decimals; }
    /// Rewrites the text from the current value with the new number of decimals.
    void setDecimals(int decimals);
    double MinValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    double MaxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }
    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool on);
    /// Text alignment (right-justified by default); selects all when focused.
    void setAlignment(Qt::Alignment alignment);

    /// The text the control shows now: the plain text while focused, else the formatted value.
    QString PaintedText() const;

    /// Fired when the value is out of range on leaving (instead of the beep).
    std::function<void(QObject *Sender)> OnOutOfRange;
    /// The control's own key-press event, run before its key filtering; clearing Key drops it.
    std::function<void(QChar &Key)> OnKeyPress;

    /// Handles one typed character as the control's key filtering does.
    void KeyPress(QChar &Key);

signals:
    /// A key was refused, or a range check failed without OnOutOfRange (the control beeped).
    void beeped();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beep();
    void rewrite(double value);
    bool allSelected() const;
    bool inRange() const;

    int m_decimals = 2;
    double m_minValue = 0;
    double m_maxValue = 0;
    bool m_showSeparator = true;
    bool m_restoringFocus = false;
};
