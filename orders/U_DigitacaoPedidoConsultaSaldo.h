#pragma once

#include "forms/C_Form5.h"

#include <QString>

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// "Consulta Saldo Estoque": what each product has allocated, sold and left for sale on the order
/// list's day, for the region or the sales team the list is searching.
class TF_DigitacaoPedidoConsultaSaldo : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoConsultaSaldo(QObject *owner = nullptr);

    /// "R" by sales region, "E" by sales team: the list's company setting.
    QString vFiltro_digitacao_pedido;

    erp::ui::Grid *DBGrid1;                // owned (child)
    erp::forms::SpeedButton *SpeedButton1; // owned (child): "&Imprime"
    erp::db::Query *Q_ConsultaEstoqueR;    // owned (child)
    erp::db::Query *Q_ConsultaEstoqueE;    // owned (child)

    void FormShow();
    void SpeedButton1Click();
};

/// The dialog while it exists; nullptr otherwise.
extern TF_DigitacaoPedidoConsultaSaldo *F_DigitacaoPedidoConsultaSaldo;
