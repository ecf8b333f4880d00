#pragma once

#include "forms/PesquisaGlobalBase.h"

#include <QList>

#include <optional>

class QCheckBox;

/// What the caller sets before `TF_PesquisaGlobal5Report::Open`.
struct TParametrosPesquisa
{
    /// The statement; with multiple selection its first column is the 0/1 column SEL.
    QString Sql;
    /// With multiple selection the field number counted from 0 (field 0 is SEL), else 1-based.
    erp::Value ResultField = erp::Value(1);
    erp::Value DefaultField = erp::Value(2);
    erp::Value DefaultOperator = erp::Value(3);
    /// A 0/1 column marking active rows; empty for none ("ATIVO" when the statement names it).
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    /// Pick many rows with check marks.
    bool utilizaMultiplasSelecao = false;
};

/// The lookup dialog for report parameters: returns one value, or with multiple selection the
/// values of every marked row, as text. Rows may be narrowed to active or inactive ones. Marks
/// live only in the dialog's cache and are never written to the database.
class TF_PesquisaGlobal5Report : public TPesquisaGlobalBusca
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QObject *owner = nullptr);

    /// Filled by the caller before Open; reset when the dialog is created, after Open and when a
    /// run ends without OK.
    TParametrosPesquisa parametrosPesquisa;

    QFrame *pnlAtivo;                         // owned (child)
    QCheckBox *chkAtivo;                      // owned (child): "Ativos"
    QCheckBox *chkInativo;                    // owned (child): "Inativos"
    QFrame *pnlMultiplasSelecao;              // owned (child)
    QToolButton *btnSelecionarTodos;          // owned (child)
    QToolButton *btnDesmarcarTodos;           // owned (child)
    QToolButton *btnInverterSelecao;          // owned (child)
    erp::ui::GridColumn *grdColunSelecionado; // owned by DBGrid1
    QList<erp::ui::GridColumn *> grdColunas;  // owned by DBGrid1: the nine data columns
    erp::ui::GridColumn *grdAtivo;            // owned by DBGrid1

    /// Runs the dialog with `parametrosPesquisa`. OK gives a new list (with multiple selection the
    /// values of the marked rows, or of the only row; else the current row's value); anything
    /// else gives nothing. A failure is shown in the error window and gives nothing.
    std::optional<QStringList> Open();

    /// Puts the focus in the search edit, checks "Ativos" alone and searches.
    void FormShow();
    /// Reopens the statement narrowed by the search and the active/inactive choice (marks are
    /// lost); asks for a situation when the active panel shows with neither box checked.
    void B_LocalizaClick();
    /// With multiple selection, marks the row; then closes with OK.
    void DBGrid1DblClick();
    void btnSelecionarTodosClick();
    void btnDesmarcarTodosClick();
    void btnInverterSelecaoClick();
    /// The selected row white on dark blue; inactive rows red while the active panel shows.
    void DBGrid1CustomDrawCell(int row, erp::ui::GridColumn *column, erp::ui::CellStyle &style);

    /// Puts the reset values back into `parametrosPesquisa`.
    void LimpaParametros();

private:
    std::optional<QStringList> Executa();
    void VinculaColunas();
    /// Sets SEL of every row: `marca` gives the new mark from the old one.
    void Marca(const std::function<int(int)> &marca);
    QStringList Resultado();

    QString m_sql;
    QString m_campoAtivo; // as the dataset reports it
    bool m_ativo = false; // the active panel shows
    bool m_multipla = false;
};

/// Created at load, freed by LibExit.
extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
