#pragma once

#include "forms/C_Form5.h"

#include <QString>

#include <memory>

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

namespace erp::report {
class Image;
class Report;
} // namespace erp::report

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
    ~TF_DigitacaoPedidoConsultaSaldo() override;

    /// "R" by sales region, "E" by sales team: the list's company setting.
    QString vFiltro_digitacao_pedido;

    erp::ui::Grid *DBGrid1;                // owned (child)
    erp::forms::SpeedButton *SpeedButton1; // owned (child): "&Imprime"
    erp::db::Query *Q_ConsultaEstoqueR;    // owned (child)
    erp::db::Query *Q_ConsultaEstoqueE;    // owned (child)
    /// "Saldo Estoque" by region and by team, with their logo images.
    std::unique_ptr<erp::report::Report> RB_RelatorioR;
    std::unique_ptr<erp::report::Report> RB_RelatorioE;
    erp::report::Image *imageR; // owned by RB_RelatorioR
    erp::report::Image *imageE; // owned by RB_RelatorioE

    void FormShow();
    /// Previews the report of the variant shown; nothing when neither is.
    void SpeedButton1Click();

private:
    bool m_logotipo = false; ///< the company logo was put into the reports
};

/// The dialog while it exists; nullptr otherwise.
extern TF_DigitacaoPedidoConsultaSaldo *F_DigitacaoPedidoConsultaSaldo;
