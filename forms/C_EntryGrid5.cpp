/*
 * Builds a browse window entirely in its constructor: toolbar buttons, a popup menu that mirrors
 * them, a main query, a criteria query and the handlers that join them. Showing the window opens
 * the criteria, reads the session's rights and then opens the main query. Opening, posting and
 * deleting on that query call back into one routine that recomputes which commands are enabled.
 * Menu items act by clicking their button, so a command has a single handler. Filtering works on a
 * copy of the criteria, and title clicks reorder the query behind a grid.
 */
#include "forms/C_EntryGrid5.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_FiltroGlobal2.h"
#include "forms/U_Listagem5.h"
#include "frame/U_Datamodule_Library.h"
#include "i18n/Translation.h"
#include "ui/Grid.h"

#include <QCoreApplication>
#include <QFrame>
#include <QMenu>

#include <memory>

using erp::db::Query;
using erp::forms::MenuItem;
using erp::forms::SpeedButton;

namespace erp::forms {

// The static is created on the first call, so it is ready whichever code asks first. The reference
// leads to that one object, so an assignment through it changes what later prints use in the
// browse windows.
ListagemGrid &listagemGrid()
{
    static ListagemGrid listagem = VisualizaListagem;
    return listagem;
}

} // namespace erp::forms

TF_EntryGrid5::TF_EntryGrid5(QObject *owner)
    : erp::ui::Form(owner)
{
    setName(QStringLiteral("F_EntryGrid5"));
    setCaption(QStringLiteral("EntryGrid5"));

    // Must come before the buttons: the lambda below reads ToolBar1 as their parent.
    const erp::forms::BarraFerramentas barra = erp::forms::CriaBarraFerramentas(this);
    Panel_ToolBar = barra.Panel_ToolBar;
    ToolBar1 = barra.ToolBar1;
    Cliente = barra.Cliente;
    auto button = [this](const char *name, const char *caption, const char *hint) {
        return new SpeedButton(ToolBar1,
                               QString::fromUtf8(name),
                               QString::fromUtf8(caption),
                               QString::fromUtf8(hint));
    };
    B_Novo = button("B_Novo", "&Novo", "Cria um novo registro");
    B_Altera = button("B_Altera", "&Altera", "Altera o registro corrente");
    B_Exclui = button("B_Exclui", "&Exclui", "Exclui o registro corrente");
    erp::forms::CriaDivisor(ToolBar1, QStringLiteral("ToolButton1"));
    B_Localiza = button("B_Localiza", "&Localiza", "Localiza um registro");
    B_Pesquisa_Principal = button("B_Pesquisa_Principal", "&Pesquisa", "");
    B_Pesquisa_Principal->hide();
    B_Filtro = button("B_Filtro", "&Filtro", "Filtra os dados");
    B_Print = button("B_Print", "&Imprime", "Imprime relatório de conferência");
    erp::forms::CriaDivisor(ToolBar1, QStringLiteral("ToolButton2"));
    B_Sair = button("B_Sair", "&Sair", "Fechar a janela");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *name, const char *caption, const QKeySequence &key) {
        return new MenuItem(PopupMenu1, QString::fromUtf8(name), QString::fromUtf8(caption), key);
    };
    Novo1 = item("Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
    Altera1 = item("Altera1", "&Altera", QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = item("Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    PopupMenu1->addSeparator();
    Filtro1 = item("Filtro1", "&Filtro", QKeySequence(Qt::CTRL | Qt::Key_F));
    Imprime1 = item("Imprime1", "&Imprime", QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Sair1 = item("Sair1", "&Sair", QKeySequence(Qt::ALT | Qt::Key_F4));
    // The actions are added to the window as well, because a popup menu's shortcuts would
    // otherwise not fire while the menu is closed.
    addActions(PopupMenu1->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in the window's own coordinates, while popup() expects screen
    // coordinates, hence the mapping.
    connect(this, &QWidget::customContextMenuRequested, PopupMenu1, [this](const QPoint &at) {
        PopupMenu1->popup(mapToGlobal(at));
    });

    MainTable = new Query(&DataBase(), this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    MainTable->setCachedUpdates(true);
    UPD_MainTable = new erp::db::UpdateSql(MainTable);
    UPD_MainTable->setObjectName(QStringLiteral("UPD_MainTable"));
    MainTable->setUpdateObject(UPD_MainTable);
    // These hooks keep the buttons in step with the data. Assigning another function to one of
    // them replaces the refresh, so a replacement has to call Ativa_Desativa_Botoes itself.
    MainTable->afterOpen = [this](Query &) { MainTableAfterOpen(); };
    MainTable->afterPost = [this](Query &) { MainTableAfterPost(); };
    MainTable->afterDelete = [this](Query &) { MainTableAfterDelete(); };

    Q_Criterio_Filtro2 = erp::forms::CriaQueryCriterio(this,
                                                       QStringLiteral("Q_Criterio_Filtro2"),
                                                       QStringLiteral("Upd_Criterio"));

    siLang_F_EntryGrid5 = new erp::i18n::TranslationTable(this,
                                                          QStringLiteral("siLang_F_EntryGrid5"));
    // B_PrintClick reads this row by its index, 0, so the two must change together.
    siLang_F_EntryGrid5->addString(0,
                                   {QStringLiteral("Listagem "),
                                    QStringLiteral("Listado"),
                                    QStringLiteral("Report")});

    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onClose = [this](erp::ui::CloseAction &action) { FormClose(action); };
    onKeyPress = [this](QChar &key) { FormKeyPress(key); };
    B_Altera->OnClick = [this] { B_AlteraClick(); };
    B_Exclui->OnClick = [this] { B_ExcluiClick(); };
    B_Localiza->OnClick = [this] { B_LocalizaClick(); };
    B_Filtro->OnClick = [this] { B_FiltroClick(); };
    B_Print->OnClick = [this] { B_PrintClick(); };
    B_Sair->OnClick = [this] { B_SairClick(); };
    // The menu handlers forward to the buttons, so a function assigned later to a button's OnClick
    // also serves its menu item.
    Novo1->OnClick = [this] { Novo1Click(); };
    Altera1->OnClick = [this] { Altera1Click(); };
    Exclui1->OnClick = [this] { Exclui1Click(); };
    Filtro1->OnClick = [this] { Filtro1Click(); };
    Imprime1->OnClick = [this] { Imprime1Click(); };
    Sair1->OnClick = [this] { Sair1Click(); };
}

// FormDestroy is called directly rather than through a hook. MainTable is still alive here, since
// child objects are deleted later, by the base destructor.
TF_EntryGrid5::~TF_EntryGrid5()
{
    FormDestroy();
}

void TF_EntryGrid5::FormCreate() {}

void TF_EntryGrid5::FormShow()
{
    Q_Criterio_Filtro2->open();
    // Lets waiting events such as painting run before the main query is opened.
    QCoreApplication::processEvents();
    // The rights must be stored before MainTable opens, because its afterOpen hook already uses
    // them to set the buttons.
    const erp::forms::Direitos direitos = erp::forms::LeDireitos();
    NO_Insert = direitos.NO_Insert;
    NO_Update = direitos.NO_Update;
    NO_Delete = direitos.NO_Delete;
    MainTable->open();
    // Repeats the refresh so the buttons are right even if the afterOpen hook was replaced.
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormDestroy()
{
    MainTable->close();
}

// Closes only the criteria; MainTable stays open until FormDestroy.
void TF_EntryGrid5::FormClose(erp::ui::CloseAction &)
{
    Q_Criterio_Filtro2->close();
}

void TF_EntryGrid5::FormKeyPress(QChar &Key)
{
    erp::forms::TeclaEnter(*this, Key, erp::forms::EnterVariant::B);
}

void TF_EntryGrid5::B_AlteraClick() {}

void TF_EntryGrid5::B_ExcluiClick() {}

void TF_EntryGrid5::B_LocalizaClick()
{
    clearActiveControl();
}

void TF_EntryGrid5::B_FiltroClick()
{
    // The window is the dialog's parent, but the unique_ptr deletes it when this method ends, so
    // dialogs don't pile up until the window goes.
    std::unique_ptr<TF_FiltroGlobal2> dialog(new TF_FiltroGlobal2(this));
    F_FiltroGlobal2 = dialog.get();
    // Declared after the dialog and so destroyed before it: the member is null again before the
    // dialog is deleted, even when an exception leaves the method.
    struct Release
    {
        TF_FiltroGlobal2 *&global;
        ~Release() { global = nullptr; }
    } release{F_FiltroGlobal2};
    // The destination is the first argument. The dialog edits its own copy, and the window's
    // criteria are overwritten only after OK, so a cancelled dialog leaves them as they were.
    CopiaCriterios(*dialog->Q_Criterio, *Q_Criterio_Filtro2);
    dialog->Filtro(*MainTable);
    if (dialog->OK)
        CopiaCriterios(*Q_Criterio_Filtro2, *dialog->Q_Criterio);
}

void TF_EntryGrid5::B_PrintClick()
{
    // The first grid that is set wins; with none set the result is null and nothing is printed.
    erp::ui::Grid *grid = Grid ? Grid : cxGridTV ? cxGridTV : cxGridBandTV;
    if (!grid)
        return;
    const erp::forms::ListagemGrid &listagem = erp::forms::listagemGrid();
    // An empty std::function throws when called, so it is tested first. With the first wording and
    // the default caption the title is "Listagem EntryGrid5".
    if (listagem)
        listagem(*grid, siLang_F_EntryGrid5->string(0) + caption());
}

void TF_EntryGrid5::B_SairClick()
{
    close();
}

void TF_EntryGrid5::Novo1Click()
{
    B_Novo->Click();
}

void TF_EntryGrid5::Altera1Click()
{
    B_Altera->Click();
}

void TF_EntryGrid5::Exclui1Click()
{
    B_Exclui->Click();
}

void TF_EntryGrid5::Filtro1Click()
{
    B_Filtro->Click();
}

void TF_EntryGrid5::Imprime1Click()
{
    B_Print->Click();
}

void TF_EntryGrid5::Sair1Click()
{
    B_Sair->Click();
}

void TF_EntryGrid5::MainTableAfterOpen()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterPost()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterDelete()
{
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    B_Novo->setEnabled(!NO_Insert);
    // An inactive query counts as having no record. With an open but empty table, change, print
    // and delete go off, while new depends on NO_Insert alone.
    const bool temRegistro = MainTable->isActive() && !MainTable->isEmpty();
    // isHidden() is true only for a button hidden on its own account, not for one whose window is
    // not yet visible, so this also works before the window appears. A hidden button keeps its
    // last enabled state.
    if (!B_Altera->isHidden())
        B_Altera->setEnabled(temRegistro);
    if (!B_Print->isHidden())
        B_Print->setEnabled(temRegistro);
    if (!B_Exclui->isHidden())
        B_Exclui->setEnabled(temRegistro && !NO_Delete);
    // Runs last because the menu items copy the states just set on the buttons.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

// A null column or a grid without a dataset is ignored. No direction is passed, so OrdenaPorCampo
// settles it.
void TF_EntryGrid5::CliqueTitulo(erp::ui::GridColumn *Column)
{
    Query *query = Column ? Column->grid()->dataSet() : nullptr;
    if (!query)
        return;
    erp::forms::OrdenaPorCampo(*query,
                               Column->fieldName(),
                               erp::forms::VarianteOrdenacao::EntryGrid);
}

void TF_EntryGrid5::CliqueTituloCxGrid(erp::ui::Grid *pGrid, erp::ui::GridColumn *)
{
    if (!pGrid)
        return;
    // The grid is looked up by name among the window's children, and everything below uses that
    // one, not pGrid. The clicked column is ignored in favour of the focused one.
    auto *view = findChild<erp::ui::Grid *>(pGrid->objectName());
    erp::ui::GridColumn *focused = view ? view->focusedColumn() : nullptr;
    Query *query = view ? view->dataSet() : nullptr;
    if (!focused || !query)
        return;
    // Only an ascending column turns descending. An unsorted column therefore goes ASC, then DESC,
    // then ASC again on repeated clicks.
    const bool descending = focused->sortOrder() == erp::ui::ColumnSort::Ascending;
    erp::forms::OrdenaPorCampo(*query,
                               focused->fieldName(),
                               erp::forms::VarianteOrdenacao::EntryGrid,
                               descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    // The view shows the order the statement now has, so the next click turns it round.
    for (erp::ui::GridColumn *column : view->columns())
        column->setSortOrder(column == focused ? (descending ? erp::ui::ColumnSort::Descending
                                                             : erp::ui::ColumnSort::Ascending)
                                               : erp::ui::ColumnSort::None);
}
