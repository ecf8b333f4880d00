#pragma once

#include <QAction>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <functional>

class QFrame;
class QLineEdit;
class QMenu;
class QVBoxLayout;
class QWidget;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::ui {
class Form;
} // namespace erp::ui

namespace erp::forms {

/// A flat toolbar button with its click handler held as a property, so a derived window replaces
/// the base's handler by assigning its own (which calls the base's first where it has one).
class SpeedButton : public QToolButton
{
    Q_OBJECT
public:
    /// A button named `name`, captioned and hinted, added to the end of `toolBar`'s row.
    SpeedButton(QWidget *toolBar, const QString &name, const QString &caption, const QString &hint);

    /// Runs the click handler, also while the button is disabled (a menu item that clicks its
    /// button does so whatever the button's state).
    void Click();

    std::function<void()> OnClick;
};

/// A menu item with its click handler held as a property (see SpeedButton). Its shortcut works
/// while the window it is added to is active, and only while the item is enabled.
class MenuItem : public QAction
{
    Q_OBJECT
public:
    MenuItem(QMenu *menu,
             const QString &name,
             const QString &caption,
             const QKeySequence &shortcut = {});

    void Click();

    std::function<void()> OnClick;
};

/// The top toolbar area of the base forms: `Panel_ToolBar` (white, 37 pixels, at the top) holding
/// `Panel_TopToolBar` (5 pixels) and the button row `ToolBar1`, then the line `Bevel_Panel`; the
/// window's own controls go into `Cliente`, under it.
struct BarraFerramentas
{
    QFrame *Panel_ToolBar = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QVBoxLayout *Cliente = nullptr;
};

/// Lays the toolbar area out at the top of a window (which must not have a layout yet).
BarraFerramentas CriaBarraFerramentas(QWidget *form);

/// A divider between groups of toolbar buttons, added to the end of the row.
QFrame *CriaDivisor(QWidget *toolBar, const QString &name);

/// Moves a toolbar control to the end of its row (behind the buttons a derived form added).
void MoveParaFimDaBarra(QWidget *control);

/// How Enter moves on in a window with key preview: variant A leaves memos their new line,
/// variant B moves on from memos as well; variant C (the order item window) leaves memos their
/// new line, walks a DB grid cell by cell through its records, and passes over radio groups and
/// over a grid at its end.
enum class EnterVariant { A, B, C };

/// Enter as Tab: consumes Enter and moves the focus to the next control, except in a DB grid
/// (its focused column moves one to the right, wrapping to the first; in variant C the wrap also
/// moves to the next record; the key goes on to the grid) and, in variants A and C, in a memo
/// (which gets its line break). A radio group counts as one control. In variant C the focus then
/// moves on once more when it is in a radio group or in a DB grid whose dataset is at its end.
void TeclaEnter(erp::ui::Form &form, QChar &Key, EnterVariant variant);

/// The letters an edit takes: as typed, or turned to capitals or to small letters as they are
/// typed (the cursor stays where it was).
enum class Caixa { Normal, Maiusculas, Minusculas };
void DefineCaixa(QLineEdit *edit, Caixa caixa);

/// The three rights of the session, true = forbidden.
struct Direitos
{
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

/// Reads the session's insert, update and delete rights on "Data_Base" (null read as 0; each
/// right is forbidden exactly when its value is 1).
Direitos LeDireitos();

/// Which marker rule a title-click sort follows for "/* Clausula WHERE */": the consult and detail
/// forms add it when no ORDER BY marker was found; the entry-grid form adds it when the text
/// does not contain it at all.
enum class VarianteOrdenacao { Consulta, EntryGrid };

/// Sorts a query by one of its fields by rewriting its text at the markers: drops the lines from
/// the last "/* Clausula ORDER BY */" (not on the first line) to the end, adds "/* Clausula WHERE */"
/// by the variant's rule, then the ORDER BY marker and the ORDER BY line for the field (its name
/// as the dataset reports it, in double quotes, with an optional direction), and reopens the
/// query. The hourglass cursor shows meanwhile and is restored on every path.
void OrdenaPorCampo(erp::db::Query &query,
                    const QString &fieldName,
                    VarianteOrdenacao variante,
                    const QString &direcao = {});

/// The comment markers of query texts that code rewrites.
inline const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");

/// Index of the last line holding the text; a marker on the first line counts as not found (-1).
int UltimaLinhaCom(const QStringList &lines, const QString &text);

/// The text of an identifier in double quotes, inner double quotes doubled.
QString IdentificadorEntreAspas(const QString &name);

/// Keeps a query's rows in its cache only: cached updates on, and an update object (named
/// `updateName`, owned by the query) that writes nothing.
void MantemEmMemoria(erp::db::Query &query, const QString &updateName);

/// Creates the criteria rows of the filter dialog: a cached-updates query on "Data_Base" whose
/// text returns no row but defines the five text columns `conector`, `campo`, `operador`,
/// `valor1`, `valor2`, with an update object that writes nothing.
erp::db::Query *CriaQueryCriterio(QObject *owner, const QString &name, const QString &updateName);

} // namespace erp::forms

/// Copies every row of one criteria query into another, field by field by position; Destino is
/// closed and re-opened first, which drops its cached rows.
void CopiaCriterios(erp::db::Query &Destino, erp::db::Query &Origem);
