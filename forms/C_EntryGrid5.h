#pragma once

#include "ui/Form.h"

#include <QVBoxLayout>

#include <functional>

class QFrame;
class QMenu;
class TF_FiltroGlobal2;

namespace erp::db {
class Query;
class UpdateSql;
} // namespace erp::db

namespace erp::i18n {
class TranslationTable;
} // namespace erp::i18n

namespace erp::ui {
class Grid;
class GridColumn;
} // namespace erp::ui

namespace erp::forms {
class MenuItem;
class SpeedButton;

/// Builds, titles and previews the listing of a grid; called by the browse windows' print
/// command.
using ListagemGrid = std::function<void(erp::ui::Grid &grid, const QString &title)>;
/// The listing the browse windows print with: VisualizaListagem unless replaced (empty: printing
/// does nothing).
ListagemGrid &listagemGrid();
} // namespace erp::forms

/// The browse window over `MainTable`: new, change, delete, search, filter, print and close
/// commands enabled by the session's rights and by whether there is a record.
class TF_EntryGrid5 : public erp::ui::Form
{
    Q_OBJECT
public:
    explicit TF_EntryGrid5(QObject *owner = nullptr);
    ~TF_EntryGrid5() override;

    QFrame *Panel_ToolBar; // owned (child)
    QWidget *ToolBar1;     // owned (child)
    QVBoxLayout *Cliente;  // owned (child layout)
    erp::forms::SpeedButton *B_Novo;
    erp::forms::SpeedButton *B_Altera;
    erp::forms::SpeedButton *B_Exclui;
    erp::forms::SpeedButton *B_Localiza;
    erp::forms::SpeedButton *B_Pesquisa_Principal;
    erp::forms::SpeedButton *B_Filtro;
    erp::forms::SpeedButton *B_Print;
    erp::forms::SpeedButton *B_Sair;
    QMenu *PopupMenu1;
    erp::forms::MenuItem *Novo1;
    erp::forms::MenuItem *Altera1;
    erp::forms::MenuItem *Exclui1;
    erp::forms::MenuItem *Filtro1;
    erp::forms::MenuItem *Imprime1;
    erp::forms::MenuItem *Sair1;

    erp::db::Query *MainTable;          // owned (child); derived windows give it its text
    erp::db::UpdateSql *UPD_MainTable;  // owned (child of MainTable)
    erp::db::Query *Q_Criterio_Filtro2; // owned (child)
    erp::i18n::TranslationTable *siLang_F_EntryGrid5; // owned (child)

    TF_FiltroGlobal2 *F_FiltroGlobal2 = nullptr; // the filter dialog while it is open
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    /// The grid a derived window names for printing (at most one of the three is set).
    erp::ui::Grid *Grid = nullptr;         // not owned
    erp::ui::Grid *cxGridTV = nullptr;     // not owned
    erp::ui::Grid *cxGridBandTV = nullptr; // not owned
    QString Log_Nuvra;

    void FormCreate();
    /// Opens the criteria rows, reads the rights, opens `MainTable`, sets the commands.
    void FormShow();
    void FormDestroy();
    /// Drops the criteria rows.
    void FormClose(erp::ui::CloseAction &Action);
    /// Enter handling, variant B.
    void FormKeyPress(QChar &Key);
    void B_AlteraClick();
    void B_ExcluiClick();
    void B_LocalizaClick();
    void B_FiltroClick();
    void B_PrintClick();
    void B_SairClick();
    void Novo1Click();
    void Altera1Click();
    void Exclui1Click();
    void Filtro1Click();
    void Imprime1Click();
    void Sair1Click();
    void MainTableAfterOpen();
    void MainTableAfterPost();
    void MainTableAfterDelete();
    void Ativa_Desativa_Botoes();
    /// Title-click sort of the column's dataset.
    void CliqueTitulo(erp::ui::GridColumn *Column);
    /// Title-click sort of the window's view named like pGrid, by its focused column, turning
    /// the direction from ascending to descending and back.
    void CliqueTituloCxGrid(erp::ui::Grid *pGrid, erp::ui::GridColumn *Column);
};
