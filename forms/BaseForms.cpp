/*
 * Supplies the shared behaviour of the application's forms: the toolbar frame and its controls,
 * Enter as a focus key, user rights, sorting by column and criteria rows kept in memory.
 * CriaBarraFerramentas must run before controls are added, because buttons and dividers place
 * themselves in the row layout it creates. The query helpers get their connection from DataBase().
 * Sorting works on marker lines inside the SQL text, which let a later sort find and replace what
 * an earlier one added.
 */
#include "forms/BaseForms.h"

#include "db/Query.h"
#include "frame/U_Datamodule_Library.h"
#include "ui/Form.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include <memory>

namespace erp::forms {

using erp::db::Query;

// --- components ----------------------------------------------------------------------------

namespace {

// Adds a control at the end of a toolbar row, in front of the row's closing stretch.
void adicionaNaBarra(QWidget *toolBar, QWidget *control)
{
    // With a null toolbar, or one whose layout is not a box layout, the control is left unplaced
    // and no error is raised.
    auto *row = toolBar ? qobject_cast<QBoxLayout *>(toolBar->layout()) : nullptr;
    if (!row)
        return;
    // With two buttons and the stretch, count is 3 and last is 2: the control goes in at 2 and the
    // stretch moves to 3. An empty row gives last = -1, which must be tested before itemAt.
    const int last = row->count() - 1;
    if (last >= 0 && row->itemAt(last)->spacerItem())
        row->insertWidget(last, control);
    else
        row->addWidget(control);
}

} // namespace

// The form must not have a layout yet, since Qt does not replace an existing one. The pointers
// returned do not own anything: the form's object tree deletes the widgets. Callers put their
// content into Cliente.
BarraFerramentas CriaBarraFerramentas(QWidget *form)
{
    BarraFerramentas b;
    auto *outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    b.Panel_ToolBar = new QFrame(form);
    b.Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    // A child widget does not paint its palette's Window colour by itself; without this the white
    // set below would not show.
    b.Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = b.Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    b.Panel_ToolBar->setPalette(white);
    b.Panel_ToolBar->setMinimumHeight(37);
    // The fixed vertical policy keeps the panel at its hint, at least 37 pixels, so spare height
    // goes to Cliente, which is added with stretch 1.
    b.Panel_ToolBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *panel = new QVBoxLayout(b.Panel_ToolBar);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    b.Panel_TopToolBar = new QWidget(b.Panel_ToolBar);
    b.Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    b.Panel_TopToolBar->setFixedHeight(5);
    panel->addWidget(b.Panel_TopToolBar);

    b.ToolBar1 = new QWidget(b.Panel_ToolBar);
    b.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto *row = new QHBoxLayout(b.ToolBar1);
    row->setContentsMargins(2, 0, 2, 2);
    row->setSpacing(0);
    // This is the closing stretch adicionaNaBarra looks for; it keeps the controls packed to the
    // left.
    row->addStretch(1);
    panel->addWidget(b.ToolBar1);
    outer->addWidget(b.Panel_ToolBar);

    b.Bevel_Panel = new QFrame(form);
    b.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    b.Bevel_Panel->setFrameShape(QFrame::HLine);
    b.Bevel_Panel->setFrameShadow(QFrame::Sunken);
    outer->addWidget(b.Bevel_Panel);

    b.Cliente = new QVBoxLayout;
    b.Cliente->setContentsMargins(0, 0, 0, 0);
    // The client area's layouts keep the usual room between their controls (they would take
    // the toolbar column's none, and captions would touch their edits).
    b.Cliente->setSpacing(6);
    outer->addLayout(b.Cliente, 1);
    return b;
}

QFrame *CriaDivisor(QWidget *toolBar, const QString &name)
{
    auto *divider = new QFrame(toolBar);
    divider->setObjectName(name);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedWidth(8);
    adicionaNaBarra(toolBar, divider);
    return divider;
}

void MoveParaFimDaBarra(QWidget *control)
{
    QWidget *toolBar = control ? control->parentWidget() : nullptr;
    auto *row = toolBar ? qobject_cast<QBoxLayout *>(toolBar->layout()) : nullptr;
    if (!row)
        return;
    // Removal comes first so that the new position is counted without the control. For A, B, C,
    // stretch, moving A leaves three items, and A goes in at 2: B, C, A, stretch.
    row->removeWidget(control);
    adicionaNaBarra(toolBar, control);
}

SpeedButton::SpeedButton(QWidget *toolBar,
                         const QString &name,
                         const QString &caption,
                         const QString &hint)
    : QToolButton(toolBar)
{
    setObjectName(name);
    setText(caption);
    setToolTip(hint);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A click leaves the focus where it is, so the field being edited does not lose it when a
    // button is pressed.
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(70, 26);
    adicionaNaBarra(toolBar, this);
    erp::ui::bind(this, &QToolButton::clicked, this, &SpeedButton::Click);
}

// OnClick is read at the moment of the click, so a form can set or replace it after construction;
// while unset, a click does nothing.
void SpeedButton::Click()
{
    if (OnClick)
        OnClick();
}

MenuItem::MenuItem(QMenu *menu,
                   const QString &name,
                   const QString &caption,
                   const QKeySequence &shortcut)
    : QAction(caption, menu)
{
    setObjectName(name);
    setShortcut(shortcut);
    // Being the parent only gives the menu ownership; addAction is what makes the item appear.
    // With a null menu the action has no parent, and the caller must delete it.
    if (menu)
        menu->addAction(this);
    erp::ui::bind(this, &QAction::triggered, this, &MenuItem::Click);
}

void MenuItem::Click()
{
    if (OnClick)
        OnClick();
}

// --- Enter as Tab ---------------------------------------------------------------------------

namespace {

// The DB grid the control belongs to (the grid itself or its cell editor); nullptr otherwise.
erp::ui::Grid *dbGridOf(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        // The nearest grid decides: one of another kind ends the search with nullptr.
        if (auto *grid = qobject_cast<erp::ui::Grid *>(w))
            return grid->kind() == erp::ui::Grid::Kind::DbGrid ? grid : nullptr;
        // A dialog can have another form as its parent, so the walk stops at the window and does
        // not reach that form's grid.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool isMemo(QWidget *control)
{
    return qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QTextEdit *>(control);
}

// The radio group a focused option belongs to (its group box); nullptr for any other control.
QGroupBox *radioGroupOf(QWidget *control)
{
    if (!qobject_cast<QRadioButton *>(control))
        return nullptr;
    return qobject_cast<QGroupBox *>(control->parentWidget());
}

// The next control, a radio group counting as one: its other options are passed over. False
// when the exit check of the control left refused.
bool selectNextControl(erp::ui::Form &form)
{
    // Read before the move, as the active control changes with it. In a group of three with the
    // first option focused, selectNext reaches the second, and the loop then passes the third and
    // leaves the group.
    QGroupBox *group = radioGroupOf(form.activeControl());
    if (!form.selectNext())
        return false;
    // Bounded by the group's options, so a group that holds every focusable control ends.
    for (qsizetype n = group ? group->findChildren<QRadioButton *>().size() : 0;
         n > 0 && group && radioGroupOf(form.activeControl()) == group;
         --n) {
        if (!form.selectNext())
            return false;
    }
    return true;
}

} // namespace

void TeclaEnter(erp::ui::Form &form, QChar &Key, EnterVariant variant)
{
    if (Key != QLatin1Char('\r'))
        return;
    QWidget *active = form.activeControl();
    // The grid test comes before the memo test, so a multi-line cell editor inside a DB grid
    // counts as the grid. Key keeps its value in this branch.
    if (erp::ui::Grid *grid = dbGridOf(active)) {
        if (variant == EnterVariant::C)
            grid->selectNextCell();
        else
            grid->selectNextColumn();
    } else if (variant != EnterVariant::B && isMemo(active)) {
        return;
    } else {
        // Cleared before the move, so Enter is used up even when the exit check refuses to let the
        // focus go. Variant B also gets here from a memo; the others leave Enter to the memo.
        Key = QChar();
        if (!selectNextControl(form))
            return;
    }
    if (variant != EnterVariant::C)
        return;
    // Variant C looks at where the focus is now and moves on once more from a DB grid at end of
    // data or from a radio group. This is also its way out of a grid after selectNextCell. The
    // control reached next is not tested again.
    QWidget *now = form.activeControl();
    const erp::ui::Grid *grid = dbGridOf(now);
    if ((grid && grid->dataSet() && grid->dataSet()->eof()) || radioGroupOf(now))
        selectNextControl(form);
}

void DefineCaixa(QLineEdit *edit, Caixa caixa)
{
    // Makes repeated calls replace the case rule instead of stacking handlers. It drops every
    // textEdited connection whose receiver is the edit itself, so other handlers need a different
    // context object.
    QObject::disconnect(edit, &QLineEdit::textEdited, edit, nullptr);
    if (caixa == Caixa::Normal)
        return;
    // textEdited fires for user input and not for setText, so the handler does not call itself,
    // and text set by the program keeps its case. setText moves the cursor to the end: typing b
    // between A and C would leave it at 3 without restoring 2.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, caixa](const QString &texto) {
        const int posicao = edit->cursorPosition();
        edit->setText(caixa == Caixa::Maiusculas ? texto.toUpper() : texto.toLower());
        edit->setCursorPosition(posicao);
    });
}

// --- rights ---------------------------------------------------------------------------------

Direitos LeDireitos()
{
    // The unique_ptr frees the query on an exception too. COALESCE turns a null into 0, so a flag
    // is true when its function returns 1 and false for null.
    auto query = std::make_unique<Query>(&DataBase());
    query->setSql(
        {QStringLiteral("SELECT COALESCE(nuvra.pkg_nuvra__get_no_insert(),0) NO_INSERT,"),
         QStringLiteral("       COALESCE(nuvra.pkg_nuvra__get_no_update(),0) NO_UPDATE,"),
         QStringLiteral("       COALESCE(nuvra.pkg_nuvra__get_no_delete(),0) NO_DELETE")});
    query->open();
    Direitos d;
    d.NO_Insert = query->fieldByName(QStringLiteral("NO_INSERT")).asFloat() == 1;
    d.NO_Update = query->fieldByName(QStringLiteral("NO_UPDATE")).asFloat() == 1;
    d.NO_Delete = query->fieldByName(QStringLiteral("NO_DELETE")).asFloat() == 1;
    return d;
}

// --- title-click sort -----------------------------------------------------------------------

QString IdentificadorEntreAspas(const QString &name)
{
    // Inner quotes are doubled so that the name stays one identifier: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

int UltimaLinhaCom(const QStringList &lines, const QString &text)
{
    for (int i = int(lines.size()) - 1; i > 0; --i)
        if (lines.at(i).contains(text))
            return i;
    return -1;
}

namespace {

// Ties the wait cursor to a scope, so an exception from the query also restores it. Copying is
// disabled because a second destructor would pop one override too many.
struct CursorAmpulheta
{
    CursorAmpulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorAmpulheta() { QApplication::restoreOverrideCursor(); }
    CursorAmpulheta(const CursorAmpulheta &) = delete;
    CursorAmpulheta &operator=(const CursorAmpulheta &) = delete;
};

} // namespace

void OrdenaPorCampo(Query &query,
                    const QString &fieldName,
                    VarianteOrdenacao variante,
                    const QString &direcao)
{
    CursorAmpulheta ampulheta;
    // The statement is ordered by its output column as the server names it (an unquoted name is
    // lower-case there); an unknown field raises the field-not-found error.
    const QString campo = query.fieldByName(fieldName).columnName();
    QStringList lines = query.sql();
    // Taken before the cut below, so it describes the statement as it came in.
    const bool tinhaWhere = lines.join(QLatin1Char('\n')).contains(MarcadorWhere);
    const int orderBy = UltimaLinhaCom(lines, MarcadorOrderBy);
    if (orderBy >= 0)
        lines.erase(lines.begin() + orderBy, lines.end());
    // For Consulta with two lines, the first sort adds both markers and the ORDER BY, making five.
    // The next finds the order marker at 3, cuts back to three lines, keeps the WHERE marker and
    // ends at five again.
    const bool addWhere = variante == VarianteOrdenacao::Consulta ? orderBy < 0 : !tinhaWhere;
    if (addWhere)
        lines.append(MarcadorWhere);
    lines.append(MarcadorOrderBy);
    QString order = QStringLiteral("ORDER BY ") + IdentificadorEntreAspas(campo);
    // Appended unquoted, so it must be a valid SQL direction such as DESC; when empty, the server
    // sorts ascending.
    if (!direcao.isEmpty())
        order += QLatin1Char(' ') + direcao;
    lines.append(order);
    query.close();
    query.setSql(lines);
    query.open();
}

// --- criteria rows --------------------------------------------------------------------------

Query *CriaQueryCriterio(QObject *owner, const QString &name, const QString &updateName)
{
    // The owner deletes the query; it is returned unopened. The false condition yields typed
    // columns without rows, and their order matters because CopiaCriterios copies by position.
    auto *query = new Query(&DataBase(), owner);
    query->setObjectName(name);
    query->setSql({QStringLiteral("select cast(null as varchar(2)) conector,"),
                   QStringLiteral("       cast(null as varchar(30)) campo,"),
                   QStringLiteral("       cast(null as varchar(15)) operador,"),
                   QStringLiteral("       cast(null as varchar(40)) valor1,"),
                   QStringLiteral("       cast(null as varchar(40)) valor2"),
                   QStringLiteral("where 1 = 0")});
    MantemEmMemoria(*query, updateName);
    return query;
}

void MantemEmMemoria(Query &query, const QString &updateName)
{
    query.setCachedUpdates(true);
    auto *update = new erp::db::UpdateSql(&query);
    update->setObjectName(updateName);
    // The rows live only in the cache; nothing is ever written.
    update->modifySql = {QStringLiteral("/* rows kept in memory only */")};
    update->insertSql = update->modifySql;
    update->deleteSql = update->modifySql;
    query.setUpdateObject(update);
}

} // namespace erp::forms

// Reopening a criteria query empties it, so the copy replaces earlier rows. The two queries must
// be different objects, or the rows are dropped before being read. Origem must be open and is left
// at its end.
void CopiaCriterios(erp::db::Query &Destino, erp::db::Query &Origem)
{
    Destino.close();
    Destino.open();
    Origem.first();
    while (!Origem.eof()) {
        Destino.append();
        // Fields are paired by index, not by name, up to the shorter count; extra fields in
        // Destino stay as append left them.
        for (int i = 0; i < Destino.fieldCount() && i < Origem.fieldCount(); ++i)
            Destino.field(i).setValue(Origem.field(i).value());
        Origem.next();
        Destino.post();
    }
}
