/*
 * Opens one of two load windows from the order list, chosen by a parameter, with one template
 * setting both up alike; the opener is handed over as a registered callback.
 */
#include "loads/JanelasRomaneio.h"

#include "core/Error.h"
#include "db/Query.h"
#include "frame/Rotinas.h"
#include "loads/U_Adiciona_Pedido_Romaneio.h"
#include "loads/U_Adiciona_Pedido_Romaneio_Carregamento.h"
#include "orders/AberturaRomaneio.h"
#include "orders/DialogoGlobal.h"
#include "orders/U_DigitacaoPedido.h"

#include <QCoreApplication>

namespace {

// As an SQL comment it leaves the statement valid when not replaced; its spelling must match the
// marker TextoPedidosRomaneio writes.
const QString MarcadorPedidos = QStringLiteral("/*FILTRO_PEDIDOS*/");
// Starts with AND because the marker follows the last WHERE condition; without CLAUSULA_IN rows
// under CHAVE 2 no order passes.
const QString FiltroPedidos = QStringLiteral(
    " AND EXISTS (SELECT 1 FROM NUVRA.CLAUSULA_IN WHERE CHAVE = 2 AND NUMERO = "
    "PEDIDO.SEQUENCIAL_PEDIDO) ");

template<typename Janela>
void abre(Janela *&global, TF_DigitacaoPedido &lista, bool selecao)
{
    DialogoGlobal<Janela> janela(QCoreApplication::instance(), global);
    janela.dialogo->vFiltro_digitacao_pedido = lista.vFiltro_digitacao_pedido;
    if (selecao) {
        SubstituiMarcadorSQL(*janela.dialogo->Q_PedidosRegiao, MarcadorPedidos, FiltroPedidos);
        SubstituiMarcadorSQL(*janela.dialogo->Q_PedidosEquipe, MarcadorPedidos, FiltroPedidos);
    }
    janela.dialogo->showModal();
}

} // namespace

void AbreJanelaRomaneio(TF_DigitacaoPedido &lista, bool selecao)
{
    if (lista.vFiltro_digitacao_pedido == QStringLiteral("R")) {
        bool ok = false;
        // Only the check counts, the number is dropped: ' 12 ' passes, '12a' and blank text fail.
        lista.RegVenda().trimmed().toLongLong(&ok);
        if (!ok)
            throw erp::Error(
                QStringLiteral("'%1' não é um valor inteiro válido").arg(lista.RegVenda()));
    }
    // With the parameters closed or empty the field is never read and F_AdicionaPedidoRomaneio is
    // used.
    const bool carregamento = lista.Q_Parametros->isActive() && !lista.Q_Parametros->isEmpty()
                              && lista.Q_Parametros
                                         ->fieldByName(QStringLiteral("utiliza_ordem_carregamento"))
                                         .asInteger()
                                     != 0;
    if (carregamento)
        abre(F_AdicionaPedidoRomaneioCarregamento, lista, selecao);
    else
        abre(F_AdicionaPedidoRomaneio, lista, selecao);
}

void RegistraJanelasRomaneio()
{
    RegistraAberturaRomaneio(AbreJanelaRomaneio);
}
