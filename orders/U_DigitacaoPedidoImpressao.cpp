// The order list's print command: the marked orders shown, or the current order, go to the print
// dialog under IN-list key 2.

#include "orders/U_DigitacaoPedido.h"

#include "db/Query.h"
#include "frame/Rotinas.h"
#include "orders/U_DigitacaoPedidoParametroRelatorio.h"
#include "ui/Form.h"
#include "ui/Grid.h"

#include <QApplication>

#include <memory>

using erp::Value;

void TF_DigitacaoPedido::B_PrintClick()
{
    // The base form's listing is not this list's print-out: it prints nothing here.
    if (!MainTable->isActive() || MainTable->isEmpty())
        return;
    MainTable->disableControls();
    struct Fim
    {
        erp::db::Query *pedidos;
        ~Fim() { pedidos->enableControls(); }
    } fim{MainTable};

    LimpaClausulaIn(2);
    view_Pedido->collapseAll();
    // Only the orders the grid shows count: marks hidden by the grid's filter do not print.
    const int chave = MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).index();
    const int marca = MainTable->fieldByName(QStringLiteral("SELECIONA")).index();
    QList<Value> marcados;
    for (const int r : view_Pedido->shownRecords()) {
        if (MainTable->valueAt(r, marca).toInt() == 1)
            marcados.append(MainTable->valueAt(r, chave));
    }

    std::unique_ptr<TF_DigitacaoPedidoParametroRelatorio> dialogo(
        erp::ui::create<TF_DigitacaoPedidoParametroRelatorio>(qApp));
    F_DigitacaoPedidoParametroRelatorio = dialogo.get();
    if (marcados.isEmpty())
        marcados.append(MainTable->fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
    for (const Value &pedido : marcados)
        InsereClausulaIn(2, pedido);
    SubstituiMarcadorSQL(*dialogo->Q_Pedidos,
                         QStringLiteral("/*FILTRO*/"),
                         QStringLiteral(
                             " AND EXISTS (SELECT 1 FROM NUVRA.CLAUSULA_IN WHERE CHAVE = "
                             "2 AND NUMERO = PEDIDO.SEQUENCIAL_PEDIDO) "));
    dialogo->showModal();
}
