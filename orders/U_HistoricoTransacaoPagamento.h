#pragma once

#include "forms/C_Form5.h"

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// "Histórico Transação Pagamento": the card-payment events of one order, read-only.
class TF_HistoricoTransacaoPagamento : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_HistoricoTransacaoPagamento(QObject *owner = nullptr);
    ~TF_HistoricoTransacaoPagamento() override;

    erp::db::Query *Q_HistoricoTransacaoPagamento; // owned (child)
    erp::ui::Grid *cxGridTransacao;                // owned (child)

    /// The order whose events the window shows.
    void SetSequencialPedido(double ASequencialPedido);
    void FormShow();
    void Q_HistoricoTransacaoPagamentoAfterOpen();

private:
    double VSequencialPedido = 0;
};

/// The payment history while it is shown; nullptr otherwise.
extern TF_HistoricoTransacaoPagamento *F_HistoricoTransacaoPagamento;
