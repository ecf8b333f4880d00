#pragma once

#include "../orders/PedidoFixture.h"

#include "loads/C_AdicionaPedidoRomaneio.h"

#include <QList>

#include <memory>

namespace erp::test {

/// The order list of PedidoTest searched on the scenario's day, the load windows' opener
/// registered as the module registers it, and the global lookup on the test's database.
class RomaneioTest : public PedidoTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// The order list as the scenario's user, searched on the scenario's day.
    TF_DigitacaoPedido &listaPesquisada(const QString &usuario = {});
    /// A load window on the searched list, set up as the load button leaves it and shown to its
    /// handlers (FormShow run) without being put on screen.
    TCF_AdicionaPedidoRomaneio &janela(JanelaRomaneio tipo,
                                       const QString &filtro = QStringLiteral("E"));
    /// The keys of the candidate list's rows, in its order.
    static QList<qint64> candidatos(TCF_AdicionaPedidoRomaneio &j);
    /// The keys of the load list's rows, in its order.
    static QList<qint64> pedidosDaCarga(TCF_AdicionaPedidoRomaneio &j);
    /// A load of the company, owned by `usuario` (the scenario's user when empty).
    qint64 romaneio(int expedido = 0, const QString &usuario = {});
    /// Puts an order on a load at a position.
    void carrega(qint64 pedido, qint64 romaneio, int ordem);
    /// An order with one item of 10 units at 2.00, closed, on no load.
    qint64 candidato(const Pedido &p = {});

    std::unique_ptr<TCF_AdicionaPedidoRomaneio> aberta;
};

} // namespace erp::test
