#pragma once

#include <QString>
#include <QStringList>

class QImage;
class QWidget;

namespace erp::report {
class Document;
} // namespace erp::report

namespace erp::test {

/// What a user would find wrong in a shown window: a label, button, check box, radio button,
/// group title, tab title, read-only edit, grid header, grid cell or grid footer that does not
/// show its whole text; two visible sibling controls over each other or a control cut by its
/// parent; a literal "&" meant as a mnemonic; a top-level window that opens (unless maximized)
/// or cannot be made smaller than a 1366 x 768 laptop screen leaves it (1350 x 690 of window
/// area, see LayoutCheck.cpp). One line per fault, naming the control.
///
/// `mayElide` names what is allowed to show a cut text (a long name in a cell): a control's
/// objectName, a grid column as "grid.FIELD", or every cell of a grid as "grid.*". Header
/// captions are never allowed to be cut.
QStringList layoutProblems(QWidget *window, const QStringList &mayElide = {});

/// Lets the window's pending events run until its geometry stops changing: true when a pass of
/// the event loop moved, resized or laid out none of its widgets within `passes` passes; false
/// when its layout keeps feeding itself.
bool layoutSettles(QWidget *window, int passes = 200);

/// The folder review pictures go to: $ERP_UI_PICTURES, or empty when pictures are not asked for.
QString picturesFolder();
/// Saves a picture of the window (or an image) as `<folder>/<name>.png` when pictures are asked
/// for; nothing otherwise.
void savePicture(QWidget *window, const QString &name);
void savePicture(const QImage &image, const QString &name);

/// What a reader would find wrong on the pages of a print-out: a text wider than its field (cut,
/// or run past the page's edge) and two texts of one line, headings or values, less than two
/// spaces apart (run together, as "R$ TOTAL1.224.698,60", or read as one, as "Valor Total Div").
/// One line per fault, naming the texts. `page` -1: every page.
QStringList printProblems(const erp::report::Document &document, int page = -1);
/// Saves a picture of the print-out's first page as `<folder>/<name>.png` when pictures are
/// asked for.
void savePicture(const erp::report::Document &document, const QString &name);

/// One row of a layout table: shows the window at its own size, lets its layout rest, saves its
/// picture as `name` and fails the running test on each fault layoutProblems finds.
void checkWindow(QWidget *window, const QString &name, const QStringList &mayElide = {});
/// As checkWindow for a print-out: every page checked, the first one's picture saved.
void checkPrint(const erp::report::Document &document, const QString &name);

} // namespace erp::test
