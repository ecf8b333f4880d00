#pragma once

#include "forms/C_Form5.h"

class QFrame;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

namespace erp::ui {
class Grid;
class GridColumn;
struct CellStyle;
} // namespace erp::ui

/// "Redes Lojas": picks the stores of the customer's retail chain among which the order of the
/// order window (F_DigitacaoPedidoDetalhe) is distributed, at most 50.
class TF_DigitacaoPedidoDetalhesRedeLojas : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoDetalhesRedeLojas(QObject *owner = nullptr);

    QFrame *ToolButton1;                  // owned (child)
    erp::forms::SpeedButton *B_Adicionar; // owned (child): "&Confirmar"
    erp::ui::Grid *cxGridRedesLojas;      // owned (child)
    erp::db::Query *Q_RedesLojas;         // owned; cached updates, never applied
    erp::db::Query *Q_LocalizaColuna;     // owned

    void FormShow();
    void cxGridRedesLojasDBTVSELECIONADOPropertiesChange();
    void B_AdicionarClick();
    void cxGridRedesLojasDBTVCustomDrawCell(int record,
                                            erp::ui::GridColumn *column,
                                            erp::ui::CellStyle &style);

    /// Stores ticked at this moment.
    int quantidadeAdicionada() const { return qtdeAdicionada; }

private:
    int qtdeAdicionada = 0;
    /// Writes what was ticked and unticked into the order's distribution rows.
    void GravaLojasSelecionadas();
};

/// The store picker while it is shown; nullptr otherwise.
extern TF_DigitacaoPedidoDetalhesRedeLojas *F_DigitacaoPedidoDetalhesRedeLojas;
