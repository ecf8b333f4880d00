/*
 * Reserves marked pallets for the current order item until the quantity still missing is covered.
 * The shared dialog searches and marks; B_GravaClick works out the missing quantity from the item
 * window, walks the rows in query order and inserts one reservation per marked pallet. The last
 * pallet may be reserved in part, and marked pallets after it are left alone. The item window is
 * refreshed at the end.
 */
#include "orders/U_DigitacaoPedidoDetalheReservaPallet.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/ItemPedidoCalculo.h"
#include "orders/ItemPedidoSql.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"
#include "ui/Dialogs.h"

using erp::Value;
using erp::db::Query;

TF_DigitacaoPedidoDetalheReservaPallet *F_DigitacaoPedidoDetalheReservaPallet = nullptr;

TF_DigitacaoPedidoDetalheReservaPallet::TF_DigitacaoPedidoDetalheReservaPallet(QObject *owner)
    : TF_DigitacaoPedidoDetalheReserva(owner,
                                       QStringLiteral("F_DigitacaoPedidoDetalheReservaPallet"),
                                       QStringLiteral("Detalhe - Seleção de Pallet"),
                                       QStringLiteral("&Pesquisar Pallet"),
                                       TextoSelecaoPallet(),
                                       QStringLiteral("TMP.ID_PALLET"),
                                       QStringLiteral("ID_PALLET"),
                                       QStringLiteral("TMP.DATA_PRODUCAO, TMP.ENDERECO_DESCRICAO"),
                                       {{"ID_PALLET", "Pallet"},
                                        {"CAMARA_DESCRICAO", "Câmara"},
                                        {"ENDERECO_DESCRICAO", "Endereço"},
                                        {"DATA_PRODUCAO", "Menor Data Produção"},
                                        {"DATA_VALIDADE", "Menor Data Validade"},
                                        {"QUANTIDADE", "Disponível"}})
{
    B_Grava->OnClick = [this] { B_GravaClick(); };
    runCreate();
}

// Clears the global only if it still refers to this dialog.
TF_DigitacaoPedidoDetalheReservaPallet::~TF_DigitacaoPedidoDetalheReservaPallet()
{
    if (F_DigitacaoPedidoDetalheReservaPallet == this)
        F_DigitacaoPedidoDetalheReservaPallet = nullptr;
}

void TF_DigitacaoPedidoDetalheReservaPallet::B_GravaClick()
{
    if (erp::ui::messageDlg(QStringLiteral("Deseja incluir os Pallet's selecionados na reserva?"),
                            erp::ui::Icon::Confirmation,
                            {erp::ui::Result::Yes, erp::ui::Result::No})
        != erp::ui::Result::Yes)
        return;
    TF_DigitacaoPedidoDetalheProduto *item = F_DigitacaoPedidoDetalheProduto;
    // Null quantities count as zero, so an item without a quantity has nothing missing and a row
    // with a null mark is skipped.
    const auto numero = [](const Value &v) { return v.isNull() ? 0.0 : v.toDouble(); };
    // Stays zero without an item window, and the loop below then reserves nothing.
    double faltam = 0;
    if (item) {
        // The reserved total is read only from an open result with a row; in any other case
        // nothing is reserved yet. An item of 100 with 30 reserved leaves 70 missing.
        const double reservado
            = item->Q_Reserva->isActive() && !item->Q_Reserva->isEmpty()
                  ? numero(item->Q_Reserva->fieldByName(QStringLiteral("TOTAL_RESERVA")).value())
                  : 0;
        faltam = ArredondaValor(0, numero(item->CampoItem("QUANTIDADE")))
                 - ArredondaValor(0, reservado);
    }
    const int pallet = Q_Selecao->fieldByName(QStringLiteral("ID_PALLET")).index();
    const int quantidade = Q_Selecao->fieldByName(QStringLiteral("QUANTIDADE")).index();
    const int selecionado = Q_Selecao->fieldByName(QStringLiteral("SELECIONADO")).index();
    QStringList tomados; // reserved by another user since the list was read
    // With 70 missing and marked pallets of 40, 50 and 20, the first gives 40, the second gives 30
    // of its 50, and the third is not reached.
    for (int r = 0; r < Q_Selecao->recordCount() && faltam > 0; ++r) {
        if (numero(Q_Selecao->valueAt(r, selecionado)) != 1)
            continue;
        const double disponivel = numero(Q_Selecao->valueAt(r, quantidade));
        Query q(&DataBase());
        q.setSqlText(QStringLiteral(
            "INSERT /*PRG#270*/ INTO NUVRA_VEN.ITEM_RESERVA_PALLET (SEQUENCIAL_ITEM_PEDIDO, "
            "ID_PALLET, DATA_RESERVA, USUARIO_RESERVA, QUANTIDADE_RESERVADA)\n"
            "VALUES (:SEQUENCIAL_ITEM_PEDIDO, :ID_PALLET, LOCALTIMESTAMP, :USUARIO, :QUANTIDADE)\n"
            "    ON CONFLICT (ID_PALLET) DO NOTHING"));
        q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item ? item->ChaveItem() : Value());
        q.setParam(QStringLiteral("ID_PALLET"), Q_Selecao->valueAt(r, pallet));
        q.setParam(QStringLiteral("USUARIO"), Value(UsuarioBanco()));
        q.setParam(QStringLiteral("QUANTIDADE"), Value(disponivel <= faltam ? disponivel : faltam));
        // A pallet reserved meanwhile inserts no row. It is listed for the warning and leaves
        // faltam as it was, so a later marked pallet can still cover that quantity.
        if (q.execSql() == 0) {
            tomados << Q_Selecao->valueAt(r, pallet).toString();
            continue;
        }
        // The pallet's full quantity is taken off even when only part was reserved: 30 missing
        // less a pallet of 50 gives -20, which ends the loop just as zero would.
        faltam -= ArredondaValor(0, disponivel);
    }
    if (item)
        item->AtualizaDadosReserva();
    if (!tomados.isEmpty())
        erp::ui::messageDlg(QStringLiteral("Pallet(s) reservado(s) por outro usuário e não "
                                           "incluído(s) na reserva: ")
                                + tomados.join(QStringLiteral(", ")),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
    close();
}
