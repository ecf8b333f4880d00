/*
 * Reserves the marked boxes for the current order item, one inserted row per box. The constructor
 * hands the box query, search field, key, order and columns to the shared dialog, which does the
 * searching and marking; B_GravaClick then asks for confirmation, reads the marks and writes. The
 * item window, reached through its global pointer, supplies the item key and is refreshed after
 * the inserts.
 */
#include "orders/U_DigitacaoPedidoDetalheReservaCaixa.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/ItemPedidoSql.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"
#include "ui/Dialogs.h"

using erp::Value;
using erp::db::Query;

TF_DigitacaoPedidoDetalheReservaCaixa *F_DigitacaoPedidoDetalheReservaCaixa = nullptr;

TF_DigitacaoPedidoDetalheReservaCaixa::TF_DigitacaoPedidoDetalheReservaCaixa(QObject *owner)
    : TF_DigitacaoPedidoDetalheReserva(owner,
                                       QStringLiteral("F_DigitacaoPedidoDetalheReservaCaixa"),
                                       QStringLiteral("Detalhe - Seleção de Caixas"),
                                       QStringLiteral("&Pesquisar Caixa"),
                                       TextoSelecaoCaixa(),
                                       QStringLiteral("T.NUMERO_CAIXA"),
                                       QStringLiteral("ID_LOTE_ENTRADA"),
                                       QStringLiteral("T.DATA_PRODUCAO, T.ENDERECO_DESCRICAO"),
                                       {{"NUMERO_CAIXA", "Caixa"},
                                        {"ID_PALLET", "Pallet"},
                                        {"CAMARA_DESCRICAO", "Câmara"},
                                        {"ENDERECO_DESCRICAO", "Endereço"},
                                        {"DATA_PRODUCAO", "Data Produção"},
                                        {"DATA_VALIDADE", " Data Validade"}})
{
    B_Grava->OnClick = [this] { B_GravaClick(); };
    runCreate();
}

// The global is cleared only while it still points at this instance, so destroying one dialog does
// not unregister another.
TF_DigitacaoPedidoDetalheReservaCaixa::~TF_DigitacaoPedidoDetalheReservaCaixa()
{
    if (F_DigitacaoPedidoDetalheReservaCaixa == this)
        F_DigitacaoPedidoDetalheReservaCaixa = nullptr;
}

void TF_DigitacaoPedidoDetalheReservaCaixa::B_GravaClick()
{
    if (erp::ui::messageDlg(QStringLiteral("Deseja incluir as Caixas selecionados na reserva?"),
                            erp::ui::Icon::Confirmation,
                            {erp::ui::Result::Yes, erp::ui::Result::No})
        != erp::ui::Result::Yes)
        return;
    TF_DigitacaoPedidoDetalheProduto *item = F_DigitacaoPedidoDetalheProduto;
    // Positions are looked up once, before the loop, because valueAt reads by row and column
    // index.
    const int lote = Q_Selecao->fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).index();
    const int caixa = Q_Selecao->fieldByName(QStringLiteral("NUMERO_CAIXA")).index();
    QStringList tomadas; // reserved by another user since the list was read
    // Each box has its own statement, so that the row count tells whether that very box went in
    // and a conflict on one does not hold back the others.
    for (int r : marcados()) {
        Query q(&DataBase());
        q.setSqlText(QStringLiteral(
            "INSERT /*PRG#270*/ INTO NUVRA_VEN.ITEM_RESERVA_CAIXA (SEQUENCIAL_ITEM_PEDIDO, "
            "ID_LOTE_ENTRADA, DATA_RESERVA, USUARIO_RESERVA)\n"
            "VALUES (:SEQUENCIAL_ITEM_PEDIDO, :ID_LOTE_ENTRADA, LOCALTIMESTAMP, :USUARIO)\n"
            "    ON CONFLICT (ID_LOTE_ENTRADA) DO NOTHING"));
        q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item ? item->ChaveItem() : Value());
        q.setParam(QStringLiteral("ID_LOTE_ENTRADA"), Q_Selecao->valueAt(r, lote));
        q.setParam(QStringLiteral("USUARIO"), Value(UsuarioBanco()));
        // A lot that already has a reservation inserts zero rows instead of raising an error. With
        // boxes 101, 102 and 103 marked and 102 taken, two rows go in and the warning names 102.
        if (q.execSql() == 0)
            tomadas << Q_Selecao->valueAt(r, caixa).toString();
    }
    // The item window is refreshed before the warning, so it already shows the new reservations
    // while the message is open.
    if (item)
        item->AtualizaDadosReserva();
    if (!tomadas.isEmpty())
        erp::ui::messageDlg(QStringLiteral("Caixa(s) reservada(s) por outro usuário e não "
                                           "incluída(s) na reserva: ")
                                + tomadas.join(QStringLiteral(", ")),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
    close();
}
