#pragma once

#include "report/Document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace erp::report {

/// A print job of pages of characters for dot-matrix printers: 80 columns by a fixed number of
/// lines, filled by line and column (both counted from 1). What a printer would misread is kept
/// out: control characters become blanks and nothing goes past column 80, where the printer would
/// wrap and shift every later line. A later text overwrites the cells it covers.
class CharacterPages
{
public:
    static constexpr int columns = 80;

    /// A job whose pages have linesPerPage lines (1 to 127; erp::Error otherwise), starting on its
    /// first page.
    explicit CharacterPages(int linesPerPage);

    int linesPerPage() const { return m_linesPerPage; }

    /// Text from column on; line must lie on the page (erp::Error otherwise).
    void text(int line, int column, const QString &text);
    /// Text right-aligned, its last character in column.
    void textRight(int line, int column, const QString &text);
    /// A rule of "-" over columns 1 to 80.
    void rule(int line);
    /// Starts a new page; further texts go on it.
    void newPage();
    /// Ends the job: a page started last and left empty is dropped. Nothing can be added after.
    void close();

    /// Pages of the job; after close, without an empty last page.
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    /// The lines of page index (0-based), all of them, trailing blanks dropped.
    QStringList lines(int index) const;

    /// The pages drawn for a preview or a graphic printer: A4 portrait, one page a sheet, each
    /// character in its cell of 1/10 in by 1/6 in in a fixed-pitch font.
    Document document() const;
    /// The job in Epson ESC/P: reset, 10 cpi, 6 lpi, the page length, then each page's lines up to
    /// its last written one, ended by CR LF, and a form feed. Letters with diacritics become their
    /// base letter, º and ª o and a, anything else outside ASCII "?".
    QByteArray escp() const;

private:
    struct PageCells
    {
        std::vector<std::u32string> lines;
        int lastLine = 0; ///< last line written to (0: none)
    };

    PageCells &current();
    void place(int line, int firstColumn, const std::u32string &cells);
    void checkLine(int line) const;

    int m_linesPerPage;
    std::vector<PageCells> m_pages;
    bool m_closed = false;
};

} // namespace erp::report
