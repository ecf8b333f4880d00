#include "report/CharacterPages.h"

#include "core/Error.h"
#include "report/RenderSupport.h"
#include "report/Report.h"
#include "report/Units.h"

#include <QFontMetricsF>

namespace erp::report {

namespace {

// A character cell of a 10 cpi, 6 lpi printer, in report units.
constexpr double cellWidth = unitsPerInch / 10;
constexpr double cellHeight = unitsPerInch / 6;
// The longest form a page stands for (66 lines, 11 inches), centred on the sheet.
constexpr int formLines = 66;

// The cells of a value: composed characters, one cell each, control characters blank (an ESC or a
// form feed in a customer's name would reach the printer as a command).
std::u32string cellsOf(const QString &text)
{
    std::u32string cells;
    for (const char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
        cells.push_back(control ? U' ' : c);
    }
    return cells;
}

QString lineText(const std::u32string &cells)
{
    size_t end = cells.size();
    while (end > 0 && cells[end - 1] == U' ')
        --end;
    return QString::fromUcs4(cells.data(), qsizetype(end));
}

// The printer's character for a cell: ASCII as it is, a letter with diacritics its base letter,
// the ordinal indicators their letters, anything else "?".
char asciiOf(char32_t c)
{
    if (c < 0x80)
        return char(c);
    if (c == U'º')
        return 'o';
    if (c == U'ª')
        return 'a';
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    if (decomposed.size() < 2 || decomposed.at(0).unicode() >= 0x80 || !decomposed.at(0).isLetter())
        return '?';
    for (qsizetype i = 1; i < decomposed.size(); ++i) {
        if (decomposed.at(i).category() != QChar::Mark_NonSpacing)
            return '?';
    }
    return char(decomposed.at(0).unicode());
}

// "Courier New", or whatever fixed-pitch family fontconfig gives for it, at the size whose advance
// is one cell: 12 points for the usual 0.6 em advance. The size is fitted rather than the letters
// spaced, as the PDF and print engines place letter-spaced glyphs off their cells.
QFont cellFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(12);
    const double advance = QFontMetricsF(scaledFont(font)).horizontalAdvance(QLatin1Char('M'))
                           / textScale;
    if (advance > 0)
        font.setPointSizeF(12 * cellWidth / advance);
    return font;
}

} // namespace

CharacterPages::CharacterPages(int linesPerPage)
    : m_linesPerPage(linesPerPage)
{
    // The printer takes the page length in one byte, up to 127 lines.
    if (linesPerPage < 1 || linesPerPage > 127)
        throw Error(QStringLiteral("Página de %1 linhas não é possível.").arg(linesPerPage));
    newPage();
}

CharacterPages::PageCells &CharacterPages::current()
{
    if (m_closed)
        throw Error(QStringLiteral("A impressão já foi encerrada."));
    return m_pages.back();
}

void CharacterPages::checkLine(int line) const
{
    if (line < 1 || line > m_linesPerPage) {
        throw Error(
            QStringLiteral("Linha %1 fora da página de %2 linhas.").arg(line).arg(m_linesPerPage));
    }
}

void CharacterPages::place(int line, int firstColumn, const std::u32string &cells)
{
    checkLine(line);
    PageCells &page = current();
    std::u32string &row = page.lines[size_t(line - 1)];
    bool placed = false;
    for (size_t i = 0; i < cells.size(); ++i) {
        const long long column = firstColumn + static_cast<long long>(i);
        if (column < 1 || column > columns)
            continue;
        row[size_t(column - 1)] = cells[i];
        placed = true;
    }
    if (placed)
        page.lastLine = std::max(page.lastLine, line);
}

void CharacterPages::text(int line, int column, const QString &text)
{
    place(line, column, cellsOf(text));
}

void CharacterPages::textRight(int line, int column, const QString &text)
{
    const std::u32string cells = cellsOf(text);
    place(line, column - static_cast<int>(cells.size()) + 1, cells);
}

void CharacterPages::rule(int line)
{
    place(line, 1, std::u32string(columns, U'-'));
}

void CharacterPages::newPage()
{
    if (m_closed)
        throw Error(QStringLiteral("A impressão já foi encerrada."));
    PageCells page;
    page.lines.assign(size_t(m_linesPerPage), std::u32string(columns, U' '));
    m_pages.push_back(std::move(page));
}

void CharacterPages::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_pages.back().lastLine == 0)
        m_pages.pop_back();
}

QStringList CharacterPages::lines(int index) const
{
    QStringList out;
    for (const std::u32string &row : m_pages.at(size_t(index)).lines)
        out << lineText(row);
    return out;
}

Document CharacterPages::document() const
{
    const QSizeF sheet = PageSetup::paperSize(QPageLayout::Portrait);
    const double left = (sheet.width() - columns * cellWidth) / 2;
    const double top = (sheet.height() - formLines * cellHeight) / 2;
    const QFont font = cellFont();
    std::vector<Page> pages;
    for (int p = 0; p < pageCount(); ++p) {
        Page page;
        const QStringList text = lines(p);
        for (int l = 0; l < text.size(); ++l) {
            if (text[l].isEmpty())
                continue;
            DrawOp op;
            op.kind = DrawOp::Kind::Text;
            // One cell wider than the line, so that no rounding of the advances clips its end.
            op.rect = QRectF(left, top + l * cellHeight, (columns + 1) * cellWidth, cellHeight);
            op.text = text[l];
            op.font = font;
            op.textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
            op.color = Qt::black;
            page.ops.push_back(std::move(op));
        }
        pages.push_back(std::move(page));
    }
    return Document(QPageLayout::Portrait, std::move(pages));
}

QByteArray CharacterPages::escp() const
{
    QByteArray out("\x1b@" // reset
                   "\x1bP" // 10 characters per inch
                   "\x1b"
                   "2" // 6 lines per inch
                   "\x1b"
                   "C"); // page length in lines
    out.append(char(m_linesPerPage));
    for (const PageCells &page : m_pages) {
        for (int l = 0; l < page.lastLine; ++l) {
            const std::u32string &row = page.lines[size_t(l)];
            size_t end = row.size();
            while (end > 0 && row[end - 1] == U' ')
                --end;
            for (size_t i = 0; i < end; ++i)
                out.append(asciiOf(row[i]));
            out.append("\r\n");
        }
        out.append('\f');
    }
    return out;
}

} // namespace erp::report
