#pragma once

#include "../sales_summary/CenarioVendas.h"
#include "frame/FrameTest.h"

#include "core/Value.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <functional>

#include <memory>
#include <vector>

namespace erp::test {

/// Orders of a test's own company (with its sales parameters), written inside the test's
/// transaction, and the order list run as one of the scenario's users.
class PedidoTest : public FrameDbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    struct Pedido
    {
        QString situacao = QStringLiteral("A");
        int fechado = 1;
        QDateTime emissao = QDateTime(QDate(2031, 3, 14), QTime());
        qint64 regiao = 0;   ///< 0: the scenario's region
        Value equipe;        ///< id of the sales team; null: a region order
        QString digitadoPor; ///< USUARIO_DIGITACAO (empty: null)
        qint64 cliente = 0;  ///< 0: the scenario's customer
        qint64 empresa = 0;  ///< 0: the scenario's company
        qint64 representante = 0;
        qint64 categoria = 0;
    };
    /// An order without items; returns its key (its number is the key as well).
    qint64 pedido(const Pedido &p);
    qint64 pedido() { return pedido(Pedido{}); }
    /// Completes an order's agent links (species, category, customer) that the save checks need.
    void faturavel(qint64 pedido);
    /// An item sold by the unit ('U') or by weight ('P').
    qint64 item(qint64 pedido,
                double quantidade,
                double valorUnitario,
                int expedido = 0,
                const Value &quantidadeExpedido = {},
                const Value &quantidadePeso = {},
                const QString &tipo = QStringLiteral("U"),
                const Value &pesoMedio = {},
                qint64 produto = 0);

    /// Links a price table to the scenario's agent.
    void tabelaDoAgente(qint64 tabela);

    /// The orders the order statement returns to the session's user, for the company.
    QSet<qint64> visiveis(int consulta = 0, qint64 empresa = 0);
    /// One column of one order as the order statement returns it (as the scenario's user).
    Value coluna(qint64 pedido, const QString &nome);

    /// Creates the order list as `usuario` (the scenario's user when empty).
    TF_DigitacaoPedido &abreLista(const QString &usuario = {});
    /// Narrows the list's order query to one order the way the drill-down does and opens it.
    void estreita(TF_DigitacaoPedido &l, qint64 pedido, qint64 empresa, const Value &dia);
    /// The list as the scenario's user, narrowed to one order the way the drill-down narrows it,
    /// with the company's parameters read.
    TF_DigitacaoPedido &listaDoPedido(qint64 pedido, const QString &origem, qint64 empresa = 0);
    /// The keys of the rows of the list's order query, in its order.
    QList<qint64> listados();
    /// Runs an action that may refuse; the refusal's one message, or empty when it passed without
    /// any.
    QString recusa(const std::function<void()> &acao);
    /// The order window on one order of the list, never shown: the header in edit and the opening
    /// run, as the change command leaves it; `antes` runs before the opening. Its waits are kept
    /// in `esperas` instead of being waited.
    TF_DigitacaoPedidoDetalhe &janela(
        qint64 pedido,
        const QString &origem = QStringLiteral("CA"),
        const std::function<void(TF_DigitacaoPedidoDetalhe &)> &antes = {});

    std::unique_ptr<CenarioVendas> c;
    qint64 linha = 0;
    qint64 produtoUnidade = 0; ///< sold per kg, counted in boxes of 10 kg ("KG")
    qint64 produtoPeca = 0;    ///< sold per piece ("UN")
    qint64 especiePadrao = 0;  ///< the billing species of the orders made here
    qint64 tabelaPadrao = 0;   ///< the orders' price table: the agent's, for any condition
    std::unique_ptr<TF_DigitacaoPedido> lista;
    std::unique_ptr<TF_DigitacaoPedidoDetalhe> janelaAberta;
    std::vector<int> esperas;
};

} // namespace erp::test
