/*
 * Runs one modal editing session on a query owned by the caller. An operation such as NovoRegistro
 * or AlteraRegistro stores the query in MainTable, which the other methods then work on, so it
 * must be set before them. Saving goes from the focused field through ExecutaOnExit into the
 * record, then Grava posts and applies it inside EmTransacao. A change without the update right
 * arms SaveObjectsNow; the next activation saves the component states and disables them, and the
 * following new or change operation gives them back.
 */
#include "forms/C_DetailGrid5.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "i18n/Translation.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QEvent>
#include <QFrame>
#include <QMenu>

using erp::db::DataSetState;
using erp::db::Query;
using erp::forms::MenuItem;
using erp::forms::SpeedButton;
using erp::ui::Result;

namespace {

// True only while a record is open for typing; a posted record whose changes still wait in the
// cache does not count.
bool editando(const Query *query)
{
    return query
           && (query->state() == DataSetState::Edit || query->state() == DataSetState::Insert);
}

const QString kSpeedButton = QStringLiteral("TSpeedButton");
const QString kMenuItem = QStringLiteral("TMenuItem");
const QString kDBGrid = QStringLiteral("TDBGrid");

// The class a component counts as in read-only mode: exact classes only, so other buttons and
// grids, and every edit, are left alone.
QString classeSalva(QObject *object)
{
    // Comparing the meta-objects leaves out derived classes, which qobject_cast would accept. The
    // names returned here later decide which static_cast the restore uses, so both places must
    // agree.
    if (object->metaObject() == &SpeedButton::staticMetaObject)
        return kSpeedButton;
    if (object->metaObject() == &MenuItem::staticMetaObject)
        return kMenuItem;
    // The class alone is not enough here, because one Grid class serves several kinds.
    if (object->metaObject() == &erp::ui::Grid::staticMetaObject
        && static_cast<erp::ui::Grid *>(object)->kind() == erp::ui::Grid::Kind::DbGrid)
        return kDBGrid;
    return {};
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(QObject *owner)
    : erp::ui::Form(owner)
{
    setName(QStringLiteral("F_DetailGrid5"));
    setCaption(QStringLiteral("F_DetailGrid5"));
    setKeyPreview(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    const erp::forms::BarraFerramentas barra = erp::forms::CriaBarraFerramentas(this);
    Panel_ToolBar = barra.Panel_ToolBar;
    ToolBar1 = barra.ToolBar1;
    Cliente = barra.Cliente;
    B_Novo = new SpeedButton(ToolBar1,
                             QStringLiteral("B_Novo"),
                             QStringLiteral("&Novo"),
                             QStringLiteral("Gravar e inserir um registro"));
    B_Grava = new SpeedButton(ToolBar1,
                              QStringLiteral("B_Grava"),
                              QStringLiteral("&Grava"),
                              QStringLiteral("Gravar e fechar a tela"));
    erp::forms::CriaDivisor(ToolBar1, QStringLiteral("ToolButton1"));
    B_Sair = new SpeedButton(ToolBar1,
                             QStringLiteral("B_Sair"),
                             QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a janela"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = new MenuItem(PopupMenu1,
                         QStringLiteral("Novo1"),
                         QStringLiteral("&Novo"),
                         QKeySequence(Qt::Key_Insert));
    Grava1 = new MenuItem(PopupMenu1,
                          QStringLiteral("Grava1"),
                          QStringLiteral("&Grava"),
                          QKeySequence(Qt::CTRL | Qt::Key_S));
    PopupMenu1->addSeparator();
    Sair1 = new MenuItem(PopupMenu1,
                         QStringLiteral("Sair1"),
                         QStringLiteral("&Sair"),
                         QKeySequence(Qt::Key_Escape));
    // Adding the actions to the window itself makes their shortcuts work without the menu being
    // open.
    addActions(PopupMenu1->actions());
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, PopupMenu1, [this](const QPoint &at) {
        PopupMenu1->popup(mapToGlobal(at));
    });

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 = new MenuItem(PopupMenu2,
                             QStringLiteral("Adiciona1"),
                             QStringLiteral("&Adiciona"),
                             QKeySequence(Qt::Key_Insert));
    Modifica1 = new MenuItem(PopupMenu2,
                             QStringLiteral("Modifica1"),
                             QStringLiteral("&Modifica"),
                             QKeySequence(Qt::Key_Return));
    Exclui1 = new MenuItem(PopupMenu2,
                           QStringLiteral("Exclui1"),
                           QStringLiteral("&Exclui"),
                           QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Adiciona1 shares the Insert key with Novo1, and Modifica1 takes Return. Limiting the context
    // keeps these shortcuts to the widget the actions are added to and its children, instead of
    // the whole window.
    for (QAction *action : PopupMenu2->actions())
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    siLang_F_DetailGrid5 = new erp::i18n::TranslationTable(this,
                                                           QStringLiteral("siLang_F_DetailGrid5"));
    siLang_F_DetailGrid5->addString(0,
                                    {QStringLiteral("Deseja excluir registro?"),
                                     QStringLiteral("Desea borrar el registro?"),
                                     QStringLiteral("Do you delete record?")});
    siLang_F_DetailGrid5->addString(1,
                                    {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                                     QStringLiteral("Desea gravar el registro?"),
                                     QStringLiteral("Do you save record?")});

    // FormCreate assigns these two again, so a handler set before it runs is lost.
    OnCommit = [](short) {};
    OnCancel = [] {};
    onCreate = [this] { FormCreate(); };
    onShow = [this] { FormShow(); };
    onClose = [this](erp::ui::CloseAction &action) { FormClose(action); };
    onKeyPress = [this](QChar &key) { FormKeyPress(key); };
    B_Novo->OnClick = [this] { B_NovoClick(); };
    B_Grava->OnClick = [this] { B_GravaClick(); };
    B_Sair->OnClick = [this] { B_SairClick(); };
    Novo1->OnClick = [this] { Novo1Click(); };
    Grava1->OnClick = [this] { Grava1Click(); };
    Sair1->OnClick = [this] { Sair1Click(); };
}

// --- rights and read-only mode -----------------------------------------------------------------

void TF_DetailGrid5::leDireitos()
{
    const erp::forms::Direitos direitos = erp::forms::LeDireitos();
    NO_Insert = direitos.NO_Insert;
    NO_Update = direitos.NO_Update;
    NO_Delete = direitos.NO_Delete;
}

void TF_DetailGrid5::restauraOnShow()
{
    // Slot 0 outlives the end of read-only mode because the vector is not emptied there, so the
    // show handler can still be recovered from it.
    if (!onShow && !SavedObjects.empty())
        onShow = SavedObjects.front().OnShow;
}

void TF_DetailGrid5::saiDoModoSomenteLeitura()
{
    // With a count of 3, slot 0 returns the show handler and slots 1 and 2 return component
    // states. A count of 0 makes the loop do nothing, so calling this outside read-only mode
    // changes no component.
    for (int i = 0; i < SavedObjectsCount && i < static_cast<int>(SavedObjects.size()); ++i) {
        TSavedObject &slot = SavedObjects[static_cast<size_t>(i)];
        if (i == 0) {
            onShow = slot.OnShow;
            continue;
        }
        // The QPointer turns null when the component was destroyed after its state was saved.
        if (!slot.SavedObject)
            continue;
        if (slot.SavedClass == kSpeedButton)
            static_cast<SpeedButton *>(slot.SavedObject.data())->setEnabled(slot.Enabled);
        else if (slot.SavedClass == kMenuItem)
            static_cast<MenuItem *>(slot.SavedObject.data())->setEnabled(slot.Enabled);
        else if (slot.SavedClass == kDBGrid)
            static_cast<erp::ui::Grid *>(slot.SavedObject.data())->setReadOnly(slot.ReadOnly);
    }
    // The slots stay in the vector; the zero count alone marks them as no longer in force.
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
}

void TF_DetailGrid5::FormActivate()
{
    // Both showEvent and changeEvent lead here, so the flag lets only the first call after arming
    // do the work.
    if (!SaveObjectsNow)
        return;
    if (isVisible())
        raise();
    SavedObjects.clear();
    SavedObjects.push_back(TSavedObject{nullptr, QString(), false, false, onShow});
    // With the handler emptied, the onShow test in B_NovoClick fails until the handler is
    // restored.
    onShow = nullptr;
    SavedObjectsCount = 1;
    // The search is recursive, so components added by a derived editor are included.
    for (QObject *object : findChildren<QObject *>()) {
        const QString classe = classeSalva(object);
        if (classe.isEmpty())
            continue;
        TSavedObject slot;
        slot.SavedObject = object;
        slot.SavedClass = classe;
        if (classe == kSpeedButton) {
            auto *button = static_cast<SpeedButton *>(object);
            // B_Sair, and Sair1 below, stay usable so that the user can leave the read-only
            // window. They get no slot, since nothing about them changes.
            if (button == B_Sair)
                continue;
            slot.Enabled = button->isEnabled();
            button->setEnabled(false);
        } else if (classe == kMenuItem) {
            auto *item = static_cast<MenuItem *>(object);
            if (item == Sair1)
                continue;
            slot.Enabled = item->isEnabled();
            item->setEnabled(false);
        } else {
            auto *grid = static_cast<erp::ui::Grid *>(object);
            slot.ReadOnly = grid->isReadOnly();
            grid->setReadOnly(true);
        }
        SavedObjects.push_back(std::move(slot));
        ++SavedObjectsCount;
    }
    // Disarmed at once: a second pass would store the disabled states over the real ones.
    SaveObjectsNow = false;
}

void TF_DetailGrid5::showEvent(QShowEvent *event)
{
    erp::ui::Form::showEvent(event);
    // Qt does not support exceptions leaving an event handler, so the call runs inside guard.
    erp::ui::guard([this] { FormActivate(); });
}

void TF_DetailGrid5::changeEvent(QEvent *event)
{
    erp::ui::Form::changeEvent(event);
    // Qt sends this event on losing activation too; the second test keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        erp::ui::guard([this] { FormActivate(); });
}

// --- operations ------------------------------------------------------------------------------

void TF_DetailGrid5::NovoRegistro(Query &MTable)
{
    MainTable = &MTable;
    leDireitos();
    // A new record needs the controls enabled, even when the previous run was read-only.
    saiDoModoSomenteLeitura();
    editaModal([this] { Novo(); });
}

void TF_DetailGrid5::AlteraRegistro(Query &MTable)
{
    MainTable = &MTable;
    leDireitos();
    restauraOnShow();
    // A read-only run left its states saved: give them back before arming again, so that a
    // second read-only run saves the real states and not the disabled ones.
    saiDoModoSomenteLeitura();
    // Must be armed before the window is shown, because showing it is what triggers FormActivate.
    SaveObjectsNow = NO_Update;
    editaModal([this] { Altera(); });
}

void TF_DetailGrid5::editaModal(const std::function<void()> &poeEmEdicao)
{
    // The record the editor leaves unsaved is dropped, whichever way the run ends.
    try {
        poeEmEdicao();
        showModal();
    } catch (...) {
        // The cancel runs under guard so that a failure in it does not replace the exception being
        // raised again.
        if (editando(MainTable))
            erp::ui::guard([this] { MainTable->cancel(); });
        throw;
    }
    // After a successful save the record is no longer in edit, so this touches only what was left
    // unsaved.
    if (editando(MainTable))
        MainTable->cancel();
}

void TF_DetailGrid5::ExcluiRegistro(Query &MTable, bool Pergunta, int Retorno)
{
    // The answer to the question overwrites the Retorno passed in. With Pergunta false and Retorno
    // 6 the record is deleted unasked; any other value returns before MainTable is changed.
    if (Pergunta)
        Retorno = static_cast<int>(erp::ui::messageDlg(siLang_F_DetailGrid5->string(0),
                                                       erp::ui::Icon::Confirmation,
                                                       {Result::Yes, Result::No}));
    if (Retorno != static_cast<int>(Result::Yes))
        return;
    MainTable = &MTable;
    try {
        // The deletion goes into the cache first and applyUpdates sends it; OnCommit(1) then runs
        // in the same transaction, so a failure in dependent rows undoes the deletion as well.
        EmTransacao([this] {
            MainTable->deleteRecord();
            MainTable->applyUpdates();
            if (OnCommit)
                OnCommit(1);
        });
    } catch (...) {
        // The rollback covers the database only; the cached deletion has to be dropped separately,
        // together with any other cached change.
        Cancela();
        throw;
    }
    // Reached only after the work succeeded. Clearing the cache earlier would lose the changes if
    // the transaction failed.
    MainTable->commitUpdates();
}

void TF_DetailGrid5::ConsultaRegistro(Query &MTable)
{
    MainTable = &MTable;
    // The current states are kept rather than assumed true, since a read-only run may have left
    // these components disabled.
    const bool grava = B_Grava->isEnabled();
    const bool novo = B_Novo->isEnabled();
    const bool grava1 = Grava1->isEnabled();
    const bool novo1 = Novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    struct Devolve
    {
        TF_DetailGrid5 *f;
        bool grava, novo, grava1, novo1;
        // Being a destructor, this gives the states back also when showModal throws.
        ~Devolve()
        {
            f->B_Grava->setEnabled(grava);
            f->B_Novo->setEnabled(novo);
            f->Grava1->setEnabled(grava1);
            f->Novo1->setEnabled(novo1);
        }
    } devolve{this, grava, novo, grava1, novo1};
    showModal();
}

void TF_DetailGrid5::Novo()
{
    MainTable->insert();
}

void TF_DetailGrid5::Altera()
{
    MainTable->edit();
}

void TF_DetailGrid5::Grava()
{
    try {
        EmTransacao([this] {
            // A record posted earlier may still have cached changes, so posting is conditional
            // while applying is not.
            if (editando(MainTable))
                MainTable->post();
            MainTable->applyUpdates();
            if (OnCommit)
                OnCommit(0);
        });
    } catch (...) {
        // The failed save may have already posted the record; returning it to edit lets the user
        // correct it and save again.
        Altera();
        throw;
    }
    MainTable->commitUpdates();
}

void TF_DetailGrid5::EmTransacao(const std::function<void()> &Trabalho)
{
    erp::db::Database &db = *MainTable->database();
    if (db.inTransaction()) {
        // Inside another action's transaction: that action commits or rolls back everything
        // together; a failure here undoes only what this save sent.
        db.transact(Trabalho);
        return;
    }
    db.startTransaction();
    try {
        Trabalho();
        // The work may have ended the transaction itself, in which case there is nothing left to
        // commit.
        if (db.inTransaction())
            db.commit();
    } catch (...) {
        db.rollbackAfterFailure();
        throw;
    }
}

void TF_DetailGrid5::Cancela()
{
    MainTable->cancelUpdates();
}

void TF_DetailGrid5::ExecutaOnExit()
{
    // A QPointer, because the exit check run below could destroy the control.
    QPointer<QWidget> ativo = activeControl();
    auto devolveFoco = [&] {
        if (ativo && ativo->isEnabled() && ativo->isVisibleTo(this) && activeControl() != ativo)
            setActiveControl(ativo);
    };
    try {
        // Taking the focus away is what runs the field's exit check. If the check throws, the
        // focus goes back and the exception continues, so the callers stop before saving.
        clearActiveControl();
    } catch (...) {
        devolveFoco();
        throw;
    }
    devolveFoco();
}

// --- handlers ----------------------------------------------------------------------------------

void TF_DetailGrid5::FormCreate()
{
    OnCommit = [](short) {};
    OnCancel = [] {};
    // Remembers the control active at creation; FormShow returns the focus to it on each showing
    // and after B_NovoClick inserts a record.
    FirstTabField = activeControl();
}

void TF_DetailGrid5::FormShow()
{
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisibleTo(this))
        setActiveControl(FirstTabField);
}

void TF_DetailGrid5::FormClose(erp::ui::CloseAction &Action)
{
    if (!MainTable || NO_Update)
        return;
    // Brings text still being typed into the record first, so that the change test below can see
    // it.
    if (editando(MainTable))
        ExecutaOnExit();
    // updatesPending covers changes already posted to the cache, RegistroAlterado those in a
    // record not yet posted. After B_GravaClick has saved, neither should hold and the window
    // closes without a question.
    if (!MainTable->cachedUpdates() || !(MainTable->updatesPending() || RegistroAlterado(MainTable)))
        return;
    switch (erp::ui::messageDlg(siLang_F_DetailGrid5->string(1),
                                erp::ui::Icon::Confirmation,
                                {Result::Yes, Result::No, Result::Cancel})) {
    case Result::Yes:
        Grava();
        break;
    case Result::No:
        Cancela();
        break;
    // Covers Cancel and any other result, so a dialog dismissed without an answer loses no data.
    default:
        Action = erp::ui::CloseAction::None;
        break;
    }
}

void TF_DetailGrid5::FormKeyPress(QChar &Key)
{
    erp::forms::TeclaEnter(*this, Key, erp::forms::EnterVariant::A);
}

void TF_DetailGrid5::B_NovoClick()
{
    // The order matters: the exit check completes the record, Grava saves it, and only then is a
    // new one inserted. An exception in either of the first two steps leaves the user on the
    // current record.
    ExecutaOnExit();
    Grava();
    Novo();
    if (onShow)
        onShow();
}

void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    Grava();
    // Not reached when saving fails, so the editor stays open with the data.
    close();
}

void TF_DetailGrid5::B_SairClick()
{
    close();
}

void TF_DetailGrid5::Novo1Click()
{
    // Click ignores whether the button is enabled, so disabling the button alone would not stop
    // this path. That is why ConsultaRegistro and FormActivate disable the menu items too.
    B_Novo->Click();
}

void TF_DetailGrid5::Grava1Click()
{
    B_Grava->Click();
}

void TF_DetailGrid5::Sair1Click()
{
    B_Sair->Click();
}

void TF_DetailGrid5::CliqueTitulo(erp::ui::GridColumn *Column)
{
    Query *query = Column ? Column->grid()->dataSet() : nullptr;
    // A missing column or dataset leaves nothing to sort.
    if (!query)
        return;
    erp::forms::OrdenaPorCampo(*query, Column->fieldName(), erp::forms::VarianteOrdenacao::Consulta);
}
