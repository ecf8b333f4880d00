#pragma once

#include "ui/Form.h"

#include <QVBoxLayout>

#include <QPointer>

#include <functional>
#include <vector>

class QFrame;
class QMenu;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::i18n {
class TranslationTable;
} // namespace erp::i18n

namespace erp::ui {
class GridColumn;
} // namespace erp::ui

namespace erp::forms {
class MenuItem;
class SpeedButton;
} // namespace erp::forms

/// A component's state kept while a record editor is read-only.
struct TSavedObject
{
    QPointer<QObject> SavedObject;
    QString SavedClass; ///< "TSpeedButton", "TMenuItem" or "TDBGrid"
    bool Enabled = false;
    bool ReadOnly = false;
    std::function<void()> OnShow; ///< slot 0: the editor's own show handler
};

/// The base of every record editor. It edits the current record of its caller's cached-updates
/// query (never owned): new, change (read-only without the update right), delete and view, and
/// saves by posting, applying the cached updates, letting the derived editor write its dependent
/// rows (`OnCommit`) and committing, all in one transaction that any failure rolls back.
class TF_DetailGrid5 : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QObject *owner = nullptr);

    QFrame *Panel_ToolBar; // owned (child)
    QWidget *ToolBar1;     // owned (child)
    QVBoxLayout *Cliente;  // owned (child layout)
    erp::forms::SpeedButton *B_Novo;
    erp::forms::SpeedButton *B_Grava;
    erp::forms::SpeedButton *B_Sair;
    QMenu *PopupMenu1;
    erp::forms::MenuItem *Novo1;
    erp::forms::MenuItem *Grava1;
    erp::forms::MenuItem *Sair1;
    /// Menu of derived editors' item grids (they add it to their grid); no base handlers.
    QMenu *PopupMenu2;
    erp::forms::MenuItem *Adiciona1;
    erp::forms::MenuItem *Modifica1;
    erp::forms::MenuItem *Exclui1;
    erp::i18n::TranslationTable *siLang_F_DetailGrid5; // owned (child)

    QString LogNuvra;
    /// Saved states of read-only mode: slot 0 the show handler, then one slot per component.
    std::vector<TSavedObject> SavedObjects;
    /// Used slots of SavedObjects (slot 0 included); 0 when read-only mode is not in force.
    int SavedObjectsCount = 0;
    /// The next activation enters read-only mode.
    bool SaveObjectsNow = false;
    erp::db::Query *MainTable = nullptr; // not owned: the caller's query
    erp::ui::Result ButtonResult = erp::ui::Result::None;
    QWidget *FirstTabField = nullptr; // not owned
    /// Runs inside the save (0) and delete (1) transactions after the cached updates are applied.
    std::function<void(short)> OnCommit;
    std::function<void()> OnCancel;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    // --- operations for callers -----------------------------------------------------------
    /// New record, modal.
    void NovoRegistro(erp::db::Query &MTable);
    /// Change the current record, modal; read-only without the update right.
    void AlteraRegistro(erp::db::Query &MTable);
    /// Delete the current record without showing the editor. Pergunta: ask; otherwise Retorno
    /// is the answer (6 = Yes).
    void ExcluiRegistro(erp::db::Query &MTable, bool Pergunta, int Retorno);
    /// View the current record, modal, with saving disabled.
    void ConsultaRegistro(erp::db::Query &MTable);
    void Novo();
    void Altera();
    /// Posts, applies the cached updates, runs OnCommit(0) and commits in one transaction (inside
    /// the caller's when one is open); any failure rolls back, leaves the record in edit and
    /// raises again.
    void Grava();
    /// Runs a save or delete in a transaction of its own that it commits, or, when the caller has
    /// one open, inside it under a savepoint, leaving commit and rollback to the caller.
    void EmTransacao(const std::function<void()> &Trabalho);
    /// Drops every cached change of MainTable.
    void Cancela();
    /// Runs the exit check of the focused field exactly once; it keeps the focus.
    void ExecutaOnExit();

    // --- handlers -------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    /// Enters read-only mode when the change operation asked for it.
    void FormActivate();
    /// Asks to save changed data: Cancel keeps the editor open.
    void FormClose(erp::ui::CloseAction &Action);
    /// Enter handling, variant A.
    void FormKeyPress(QChar &Key);
    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void Sair1Click();
    void CliqueTitulo(erp::ui::GridColumn *Column);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void leDireitos();
    void saiDoModoSomenteLeitura();
    void restauraOnShow();
    void editaModal(const std::function<void()> &poeEmEdicao);
};
