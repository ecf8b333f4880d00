// The order window's item side: whether the items may still change, the item commands, and the
// item dataset's events that check, save and delete items through the item window.

#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/ItemPedidoCalculo.h"
#include "orders/PedidoDetalheSql.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include <cmath>
#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

// Null counts as 0, so a test such as numero(x) == 1 is false for a null flag and a test such as
// <= 0 is true for a null quantity. The checks below lean on this instead of testing for null one
// by one.
double numero(const Value &v)
{
    return v.isNull() ? 0 : v.toDouble();
}

// A column the dataset does not have gives a null Value instead of an error. A mistyped column
// name therefore fails silently: numero() turns it into 0 and isNull() answers true.
Value campo(Query &q, const char *nome)
{
    erp::db::Field *f = q.findField(QString::fromUtf8(nome));
    return f ? f->value() : Value();
}

// Writing to a column the dataset lacks does nothing, the counterpart of campo(). A caller that
// depends on the write must use a column the item or header query really selects.
void poe(Query &q, const char *nome, const Value &v)
{
    if (erp::db::Field *f = q.findField(QString::fromUtf8(nome)))
        f->setValue(v);
}

// Shows the message and returns; it does not stop the operation. Callers that refuse something
// follow it with erp::abort().
void aviso(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Warning, {Result::Ok});
}

void erro(const QString &texto)
{
    erp::ui::messageDlg(texto, Icon::Error, {Result::Ok});
}

/// The item window while an item command runs; null outside one.
TF_DigitacaoPedidoDetalheProduto *janelaItem()
{
    return F_DigitacaoPedidoDetalheProduto;
}

// Moves the focus only where it can land. Outside an item command there is no window, and callers
// may pass null for the edit; in both cases nothing happens. Visibility is asked relative to the
// item window, so an edit on a hidden page is left alone.
void foca(QLineEdit *edit)
{
    TF_DigitacaoPedidoDetalheProduto *j = janelaItem();
    if (j && edit && edit->isEnabled() && edit->isVisibleTo(j))
        j->setActiveControl(edit);
}

/// The price line of the current item row in the order's context (weight 0).
void consultaPrecoDoItem(TF_DigitacaoPedidoDetalhe &j, double tabela, double quantidadePrevista)
{
    Query &c = j.Cabecalho();
    Query &it = *j.Q_Item_Pedido;
    // Product, item key and campaign come from the item row, the company from the main order
    // window and nearly all the rest from the header. Nothing is returned: the answer is the row
    // left open in Q_PPL_TABELA_PRECO, which the callers read next and which the next lookup
    // replaces.
    j.ConsultaPrecoPPL(tabela,
                       numero(campo(it, "SEQUENCIAL_PRODUTO")),
                       numero(campo(*F_DigitacaoPedido->Q_Empresa, "CODIGO_EMPRESA")),
                       numero(campo(c, "CODIGO_CLIENTE")),
                       numero(campo(c, "SEQUENCIAL_CONDICAO_PAGAMENTO")),
                       j.sequencial_linha,
                       numero(campo(c, "SEQUENCIAL_REGIAO_VENDA")),
                       numero(campo(c, "CODIGO_REPRESENTANTE")),
                       numero(campo(c, "ID_ESPECIE_COBRANCA")),
                       numero(campo(c, "ID_SECAO_COMERCIAL")),
                       0,
                       quantidadePrevista,
                       numero(campo(it, "SEQUENCIAL_ITEM_PEDIDO")),
                       numero(campo(it, "ID_CAMPANHA_FIFO")),
                       campo(c, "DATA_EMISSAO").toDateTime());
}

} // namespace

// Answers whether the order may still change, by leaving at the first obstacle found in the header
// row. The commands use the answer to choose between Grava and Cancela for pending header edits,
// so a false here means those edits are dropped, not merely that saving is refused.
bool TF_DigitacaoPedidoDetalhe::alterarPedido()
{
    Query &c = Cabecalho();
    // An order that carries the key of a source order is not changed here, whatever its other
    // fields say.
    if (!campo(c, "SEQUENCIAL_PEDIDO_ORIGEM").isNull())
        return false;
    if (numero(campo(c, "FECHADO")) == 1)
        return false;
    if (campo(c, "SITUACAO_PED").toString() == QLatin1String("Faturado"))
        return false;
    // An order flagged as re-invoiced can be changed only when the window was opened with origin
    // "BO".
    if (numero(campo(c, "PEDIDO_REFATURADO")) == 1
        && F_DigitacaoPedido->origem != QLatin1String("BO"))
        return false;
    const QString condicao = campo(c, "CONDICAO_PEDIDO").toString();
    if (condicao == QLatin1String("FATURADO"))
        return false;
    // A cancelled order stays closed unless ExistemPedidosGeradosRede() answers true. That call
    // comes second in the condition, so it runs only for cancelled orders.
    if (condicao == QLatin1String("CANCELADO") && !ExistemPedidosGeradosRede())
        return false;
    // Of the origins the window can have, "CA" and "BO" are the two that allow changes. A new
    // origin is read-only until it is added here.
    if (F_DigitacaoPedido->origem != QLatin1String("CA")
        && F_DigitacaoPedido->origem != QLatin1String("BO"))
        return false;
    // The last condition: a filled seal number closes the order, even when it holds an
    // empty-looking value, because the test is for null and not for blank text.
    return campo(c, "NUMERO_LACRE").isNull();
}

// Compares the day's orders with the customer's daily limit. The database adds up the other orders
// of the same issue date, and this order is left out of that sum because its total is taken from
// the header row on screen, which may be ahead of what is stored. valorPendente is the part the
// item being saved would add.
bool TF_DigitacaoPedidoDetalhe::UltrapassouLimiteDia(double valorPendente)
{
    Query &c = Cabecalho();
    // The item save closes this query before it checks the limits, so fresh credit data is loaded
    // at this point unless an earlier check has already reopened it.
    if (!Q_Credito_Cliente->isActive())
        AtualizaCreditoCliente();
    double limite = 0;
    // LimiteDiaCliente may refuse the pair of limits with an erp::Error; the comparison then goes
    // on with a limit of 0 instead of failing the save with that error.
    try {
        limite = LimiteDiaCliente(numero(campo(*Q_Credito_Cliente, "VALOR_LIMITE_PEDIDO")),
                                  numero(campo(*Q_Credito_Cliente, "VALOR_LIMITE_PEDIDO_REDE")));
    } catch (const erp::Error &) {
        limite = 0;
    }
    // The network is the head office (whose CGC is the branches' CGC_MATRIZ) and its branches.
    const auto dia = abre(QStringList{QStringLiteral(R"(
SELECT /*PRG#270*/ COALESCE(SUM(IT.QUANTIDADE * IT.VALOR_UNITARIO), 0) AS VALOR_TOTAL
  FROM NUVRA_VEN.PEDIDO P
  JOIN NUVRA_VEN.ITEM_PEDIDO IT ON IT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
  JOIN NUVRA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE
 WHERE P.SEQUENCIAL_PEDIDO <> :P_SEQUENCIAL_PEDIDO
   AND P.SITUACAO <> 'C'
   AND DATE_TRUNC('day', P.DATA_EMISSAO) = CAST(:P_DATA_EMISSAO AS timestamp)
   AND (P.CODIGO_CLIENTE = :P_CODIGO_CLIENTE
        OR (COALESCE(:LIMITE_REDE, 0) > 0
            AND (SELECT COALESCE(C2.CGC_MATRIZ, C2.CGC) FROM NUVRA_FIN.CLIENTE C2
                  WHERE C2.CODIGO_CLIENTE = :P_CODIGO_CLIENTE) IN (C.CGC, C.CGC_MATRIZ))))")},
                          {{QStringLiteral("P_CODIGO_CLIENTE"), campo(*Q_Cliente, "CODIGO_CLIENTE")},
                           {QStringLiteral("P_SEQUENCIAL_PEDIDO"), campo(c, "SEQUENCIAL_PEDIDO")},
                           {QStringLiteral("P_DATA_EMISSAO"),
                            Value(campo(c, "DATA_EMISSAO").toDateTime().date())},
                           {QStringLiteral("LIMITE_REDE"),
                            campo(*Q_Credito_Cliente, "VALOR_LIMITE_PEDIDO_REDE")}});
    // Three amounts meet the limit here: the stored total of the other orders, the header total
    // and the pending difference. The SUM is wrapped in COALESCE, so field(0) is 0 and not null on
    // a day without other orders. With 300 stored, 500 in the header and 50 pending, the amounts
    // passed on are 300, 500 and 50.
    return LimiteDiaUltrapassado(limite,
                                 numero(dia->field(0).value()),
                                 numero(campo(*F_DigitacaoPedido->MainTable, "VALOR_TOTAL")),
                                 valorPendente);
}

// Runs the price query for one product and context and leaves it open for the caller to read. The
// first fourteen arguments are all doubles, so two swapped ones still compile and simply fetch a
// wrong price; check the order against the parameter names below when changing a call.
void TF_DigitacaoPedidoDetalhe::ConsultaPrecoPPL(double TabelaPreco,
                                                 double Produto,
                                                 double Empresa,
                                                 double Cliente,
                                                 double CondicaoPagamento,
                                                 double Linha,
                                                 double RegiaoVenda,
                                                 double Representante,
                                                 double EspecieCobranca,
                                                 double Secao,
                                                 double Peso,
                                                 double QuantidadePrevista,
                                                 double ItemPedido,
                                                 double CampanhaFifo,
                                                 const QDateTime &Data)
{
    Query &q = *Q_PPL_TABELA_PRECO;
    // The query is closed first so that open() runs it again with the new parameters instead of
    // keeping the previous product's row.
    q.close();
    q.setParam(QStringLiteral("SEQ_TABELA_PRECO"), Value(TabelaPreco));
    q.setParam(QStringLiteral("SEQ_PRODUTO"), Value(Produto));
    q.setParam(QStringLiteral("CODIGO_EMPRESA"), Value(Empresa));
    q.setParam(QStringLiteral("CODIGO_CLIENTE"), Value(Cliente));
    q.setParam(QStringLiteral("SEQ_CONDICAO_PAGAMENTO"), Value(CondicaoPagamento));
    q.setParam(QStringLiteral("DATA"), Value(Data));
    q.setParam(QStringLiteral("SEQUENCIAL_LINHA"), Value(Linha));
    q.setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), Value(RegiaoVenda));
    q.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), Value(Representante));
    q.setParam(QStringLiteral("SEQ_ESPECIE_COBRANCA"), Value(EspecieCobranca));
    q.setParam(QStringLiteral("ID_SECAO_COMERCIAL"), Value(Secao));
    q.setParam(QStringLiteral("PESO"), Value(Peso));
    q.setParam(QStringLiteral("QUANTIDADE_PREVISTA"), Value(QuantidadePrevista));
    q.setParam(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), Value(ItemPedido));
    q.setParam(QStringLiteral("ID_CAMPANHA_FIFO"), Value(CampanhaFifo));
    q.open();
}

// Returns when the price is accepted or needs approval, and aborts the save otherwise. A released
// price, when there is one, replaces the maximum as the limit. With a maximum of 10 and a released
// price of 12, a price of 11 passes, while 12.5 is reported against 12.
void TF_DigitacaoPedidoDetalhe::ValidaPrecoMaximo(double Unitario,
                                                  double Tabela,
                                                  double Liberado,
                                                  double Maximo)
{
    Q_UNUSED(Tabela);
    Query &c = Cabecalho();
    Q_Categoria->close();
    Q_Categoria->setParam(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"),
                          campo(c, "SEQUENCIAL_CATEGORIA_PEDIDO"));
    Q_Categoria->open();
    // This member is set before the early returns, so it reflects the order's category after each
    // call, also when the price itself raises no objection. A category that is not found means no
    // approval is needed.
    necessitaAprovacao = !Q_Categoria->isEmpty()
                         && campo(*Q_Categoria, "NECESSITA_APROVACAO").toString()
                                == QLatin1String("S");
    const double U = ArredondaValor(4, Unitario);
    // Items of a FIFO campaign are not held to the maximum. A zero price also leaves here, because
    // the item save has its own check for it further on. Both sides are compared at four decimals.
    if (U == 0 || ArredondaValor(4, Maximo) >= U
        || numero(campo(*Q_Item_Pedido, "ID_CAMPANHA_FIFO")) > 0)
        return;
    double limite = Maximo;
    if (Liberado > 0) {
        if (ArredondaValor(4, Liberado) >= U)
            return;
        limite = Liberado;
    }
    const QString texto = QStringLiteral("O valor máximo permitido é de ")
                          + erp::formatFloat(QStringLiteral("R$ #,##0.0000"), limite);
    // Both conditions must hold, the category asking for approval and the METODO_O configuration,
    // for the excess to become a warning. The save then continues with the high price.
    if (necessitaAprovacao
        && BuscaConfig(QStringLiteral("CALCULO_FATURAMENTO")).toString()
               == QLatin1String("METODO_O")) {
        aviso(texto + QStringLiteral(". O Pedido será enviado para Aprovação!"));
        return;
    }
    aviso(texto);
    erp::abort();
}

// Checks the item row and completes it before it is posted; any refusal aborts the post. The steps
// depend on each other: the price table from step 1 feeds steps 10, 11, 14 and 17, the product key
// from step 9 feeds the price lookup, and the price row from step 11 feeds steps 12 to 14. Moving
// a step means checking what it reads from the row and which step wrote it.
void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoBeforePost()
{
    // Items are saved only through the item window; the minimum prices the item grid writes into
    // its rows are display values, not item changes, and are neither checked nor stored (also
    // when the item window, closing, reopens the list).
    if (!janelaItem() || m_precosMinimos)
        return;
    Query &it = *Q_Item_Pedido;
    Query &c = Cabecalho();
    TF_DigitacaoPedidoDetalheProduto *janela = janelaItem();
    const bool inserindo = it.state() == DataSetState::Insert;
    const bool alterando = it.state() == DataSetState::Edit;
    // Reads the row as it is at the moment of the call, so values written by poe() in an earlier
    // step are what later steps see. Values that must stay as typed, such as quantidade and
    // unitario, are copied into locals instead.
    const auto item = [&it](const char *nome) { return campo(it, nome); };
    // Compares old and new value as text. A column the dataset lacks counts as unchanged.
    const auto mudou = [&it](const char *nome) {
        erp::db::Field *f = it.findField(QString::fromUtf8(nome));
        return f && f->oldValue().toString() != f->value().toString();
    };
    // The common refusal: message, focus back to the item window if it is showing, then abort.
    // Execution does not return to the step that called it, so no step needs a return after it.
    const auto recusa = [janela](const QString &texto) {
        aviso(texto);
        if (janela && janela->isVisible())
            janela->FocaEditAposMensagem();
        erp::abort();
    };
    // Used by steps that give their own message or throw their own error but still want the focus
    // put back in the item window.
    const auto reFoca = [janela] {
        if (janela && janela->isVisible())
            janela->FocaEditAposMensagem();
    };

    // 1. the price table
    double tabela = numero(campo(c, "SEQUENCIAL_TABELA_PRECO"));
    // An item may have its own price table, and null on the item means "the order's table". If the
    // header has table 12 and the item also says 12, the item's field is cleared and 12 is used.
    // If the item says 15, it keeps 15, that table is used for all lookups below, and the window
    // validates it.
    if (!item("SEQUENCIAL_TABELA_PRECO").isNull()) {
        tabela = numero(item("SEQUENCIAL_TABELA_PRECO"));
        if (tabela == numero(campo(c, "SEQUENCIAL_TABELA_PRECO")))
            poe(it, "SEQUENCIAL_TABELA_PRECO", Value());
        // The field is read again on purpose: the line above may just have cleared it, and then
        // there is no separate table to validate.
        if (janela && !item("SEQUENCIAL_TABELA_PRECO").isNull())
            janela->validaTabelaPrecoItem();
    }
    // 2. the average label read as a number
    if (janela) {
        // The label is formatted for display, so the separator that is not the decimal one is
        // stripped. With a decimal comma, "1.234,56" becomes "1234,56", which step 10 can then
        // hand to parseFloat.
        const QChar decimal = erp::formatSettings().decimalSeparator;
        QString media = janela->lbMedia->text();
        media.remove(decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(','));
        janela->lbMedia->setText(media);
    }
    // 3.
    if (inserindo || mudou("VALOR_TOTAL"))
        vExecutouAtualizacaoLimiteCredCliente = false;
    // 4. items per order
    if (limite_itens_pedido > 0 && inserindo
        && QuantidadeItensPedido(numero(campo(c, "SEQUENCIAL_PEDIDO"))) >= limite_itens_pedido)
        recusa(QStringLiteral("Quantidade de itens maior que a quantidade permitida."));
    // 5. shipping mode of a shipped item
    if (alterando && mudou("MODO_EMBARQUE")) {
        // One lot row for the item is enough to block the change of shipping mode, because lots
        // already shipped were handled under the old mode.
        const auto lotes = abre(QStringList{QStringLiteral(
                                    "SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.ITEM_PEDIDO_LOTE "
                                    "WHERE SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO")},
                                {{QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"),
                                  item("SEQUENCIAL_ITEM_PEDIDO")}});
        if (!lotes->isEmpty()) {
            reFoca();
            // Thrown as an error with its own text instead of a warning followed by an abort, so
            // the focus has to be restored before the throw.
            throw erp::Error(
                QStringLiteral("Existe Expedição efetuada para este item!\rFaça o "
                               "estorno para poder alterar a \"Forma de Expedição\"!"));
        }
    }
    // 6. quantity
    if (numero(item("QUANTIDADE")) <= 0)
        recusa(QStringLiteral("Valor inválido para o campo quantidade.\rValor informado: ")
               + erp::floatToStr(numero(item("QUANTIDADE"))));
    // 7. the product's line released to the agent
    {
        // The released lines are those the header's agent has in LINHA_REPRESENTANTE. A product
        // code that does not exist finds no row either and is refused here with the same message.
        const auto linha
            = abre(QStringList{QStringLiteral(
                       "SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.LINHA_REPRESENTANTE LR\n"
                       "  JOIN NUVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_LINHA = LR.SEQUENCIAL_LINHA\n"
                       " WHERE LR.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE\n"
                       "   AND PR.CODIGO_PRODUTO = :CODIGO_PRODUTO")},
                   {{QStringLiteral("CODIGO_REPRESENTANTE"), campo(c, "CODIGO_REPRESENTANTE")},
                    {QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO")}});
        if (linha->isEmpty())
            recusa(QStringLiteral("Este produto pertence a uma linha que não está liberada para o "
                                  "agente.\rVerifique as preferências do cadastro do agente."));
    }
    // 8. count and weight
    const bool unidade = item("TIPO_UNIDADE_MEDIDA").toString().startsWith(QLatin1Char('U'));
    const double quantidade = numero(item("QUANTIDADE"));
    // The typed quantity is either a count or a weight, depending on the item's unit type. For
    // types beginning with "U", 10 means ten units and the weight comes from the window's average;
    // otherwise 10 is a weight and the count comes from the average. Both results wait in locals
    // until step 34.
    const double contagem = unidade ? quantidade : (janela ? janela->MediaQuantidade : 0);
    const double pesoItem = unidade ? (janela ? janela->MediaPeso : 0) : quantidade;
    // 9. product key and net weight
    {
        const auto produto = abre(
            QStringList{QStringLiteral(
                "SELECT /*PRG#270*/ PR.SEQUENCIAL_PRODUTO, PR.PESO_LIQUIDO, M.TIPO_MATERIAL\n"
                "  FROM NUVRA_VEN.PRODUTO PR\n"
                "  LEFT JOIN NUVRA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = PR.CODIGO_MATERIAL\n"
                " WHERE PR.CODIGO_PRODUTO = :CODIGO_PRODUTO")},
            {{QStringLiteral("CODIGO_PRODUTO"), item("CODIGO_PRODUTO")}});
        const bool achou = !produto->isEmpty();
        // The key is written to the row now because consultaPrecoDoItem() reads it from there in
        // step 11. An unknown product code gives 0 rather than leaving the key of a product chosen
        // earlier.
        poe(it, "SEQUENCIAL_PRODUTO", achou ? produto->field(0).value() : Value(0));
        const double liquido = achou ? numero(produto->field(1).value()) : 0;
        const QString tipo = achou ? produto->field(2).asString() : QString();
        // Material type "S" may go without a net weight. For an unknown product the weight is 0
        // and the type empty, so it does not get past this point.
        if (liquido <= 0 && tipo != QLatin1String("S"))
            recusa(QStringLiteral("Produto sem Peso Líquido Cadastrado!"));
    }
    // 10. factor quantity
    double fator = 0;
    if (F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto) {
        // With quantities negotiated over a product mix, the price is looked up for the larger of
        // the two quantities. An item of 80 in an order planned for 100 is priced as 100; an item
        // of 120 is priced as 120.
        fator = std::max(quantidade, numero(campo(c, "QUANTIDADE_PREVISTA")));
    } else if (inserindo || (alterando && mudou("QUANTIDADE"))) {
        double q = quantidade;
        const QString tipo = item("TIPO_UNIDADE_MEDIDA").toString();
        // The empty test has to come first, because contains() is true for an empty string and an
        // item without a unit type would be treated as sold by weight.
        if (!tipo.isEmpty() && QStringLiteral("KG,P").contains(tipo)) {
            // For items sold by weight the factor is calculated from the average shown in the
            // window, not from the typed weight. This is the label whose separators step 2
            // cleaned.
            q = 0;
            if (janela)
                erp::parseFloat(janela->lbMedia->text(), q);
        }
        // The factor is calculated by the database for the effective table, meaning the item's own
        // one if it has one.
        const auto f = abre(QStringList{QStringLiteral(
                                "SELECT /*PRG#270*/ NUVRA_VEN.PKG_ITEM_PRECO__CALCULA_FATOR("
                                ":SEQUENCIAL_TABELA_PRECO, :SEQUENCIAL_PRODUTO, :QUANTIDADE) AS "
                                "QUANTIDADE_FATOR")},
                            {{QStringLiteral("SEQUENCIAL_TABELA_PRECO"), Value(tabela)},
                             {QStringLiteral("SEQUENCIAL_PRODUTO"), item("SEQUENCIAL_PRODUTO")},
                             {QStringLiteral("QUANTIDADE"), Value(q)}});
        fator = numero(f->field(0).value());
    } else {
        // An edit that leaves the quantity alone keeps the factor the item already has, so
        // changing another field does not move the item to a different price range.
        fator = numero(item("QUANTIDADE_ITEM_FATOR"));
    }
    // 11. price lookup
    consultaPrecoDoItem(*this, tabela, fator);
    Query &ppl = *Q_PPL_TABELA_PRECO;
    // Without a price row every price reads as 0. The next check relies on that: VENDA_LIBERADA is
    // then not 1 and the product is refused, so the steps after it work with a row that exists.
    const auto preco = [&ppl](const char *nome) {
        return ppl.isEmpty() ? 0.0 : numero(campo(ppl, nome));
    };
    if (preco("VENDA_LIBERADA") != 1) {
        reFoca();
        aviso(QStringLiteral("Este produto não está liberado na tabela de preço ! "));
        erp::abort();
    }
    // 12. FIFO campaign price
    const bool semFifo = numero(item("ID_CAMPANHA_FIFO")) == 0;
    // Stays 0 for items outside a campaign. Step 21 uses it again as the lowest price that may be
    // stored.
    double precoFifo = 0;
    if (numero(item("CODIGO_PRODUTO")) > 0 && numero(item("ID_CAMPANHA_FIFO")) > 0) {
        precoFifo = preco("PRECO_FIFO");
        // Compared at four decimals, so a difference beyond the fourth place does not refuse the
        // item. A campaign without a price sets no lower limit here.
        if (precoFifo > 0
            && ArredondaValor(4, numero(item("VALOR_UNITARIO"))) < ArredondaValor(4, precoFifo)) {
            aviso(QStringLiteral("Valor unitário não pode ser menor que o valor cadastrado na "
                                 "Campanha Fifo (R$ %1 ) !")
                      .arg(erp::formatFloat(QStringLiteral("0.0000"), precoFifo)));
            // Quantity and price are emptied so that the user has to enter both again, and the
            // window is redrawn from the row before it gets the focus.
            poe(it, "QUANTIDADE", Value());
            poe(it, "VALOR_UNITARIO", Value());
            if (janela)
                janela->MostraItem();
            reFoca();
            erp::abort();
        }
    }
    // 13. minimum, agreement, promotion and base prices
    const double unitario = numero(item("VALOR_UNITARIO"));
    // Truncating before comparing matches step 21, which stores the price cut to four decimals.
    // For a minimum of 10.0001, a typed 10.00009 would round up to 10.0001 and pass, but it is cut
    // to 10.0000, the value that would be stored, and so is refused.
    const auto R4 = [](double v) { return ArredondaValor(4, v); };
    const auto T4 = [](double v) { return TruncaValor(4, v); };
    // Refuses a price below the given limit and otherwise returns. Items of a FIFO campaign pass
    // through untouched, since step 12 has already held them to the campaign's price.
    const auto baixo = [&](double limite, double comparado) {
        if (limite > comparado && semFifo) {
            aviso(QStringLiteral("Valor unitário não pode ser menor que %1 !")
                      .arg(erp::formatFloat(QStringLiteral("0.0000"), limite)));
            if (janela && janela->DBEdit3->isEnabled())
                janela->setActiveControl(janela->DBEdit3);
            erp::abort();
        }
    };
    // A released price counts as present when it is above 0. Where it is present, it takes the
    // place of the agreement, promotion and table prices as the lower limit.
    const bool liberado = preco("PRECO_LIBERADO") > 0;
    // When the parameter allows items below the table price, neither the minimum nor the maximum
    // is checked; the table price is only recorded on the item.
    if (numero(campo(*F_DigitacaoPedido->Q_Parametros, "ITEM_PEDIDO_ABAIXO_TABELA")) != 0) {
        poe(it, "VALOR_UNITARIO_TABELA", Value(preco("PRECO_MINIMO_TABELA")));
    } else if (numero(campo(c, "CONDICAO_DESCONTO_ACRESCER")) == 1) {
        // For payment conditions that add or take off a discount, the limit is the released price
        // or, without one, the agreement price. This branch does not reach the maximum check
        // either.
        if (liberado) {
            poe(it, "PESO_MINIMO_NEGOCIADO", Value(preco("PESO_MINIMO_NEGOCIADO")));
            baixo(R4(preco("PRECO_LIBERADO")), R4(T4(unitario)));
        } else {
            baixo(R4(preco("PRECO_ACORDO")), R4(T4(unitario)));
        }
    } else if (ValidaTabelaPreco()) {
        // A price table may be derived from a base table, and then the base price is the first
        // threshold. The product must exist in that base table, as there is otherwise nothing to
        // compare with.
        if (preco("TABELA_PRECO_BASE") != 0) {
            if (!ppl.isEmpty() && campo(ppl, "SEQUENCIAL_PRODUTO_BASE").isNull()) {
                aviso(QStringLiteral("O Produto ") + item("CODIGO_PRODUTO").toString()
                      + QStringLiteral(" não está informado na Tabela Base ")
                      + campo(ppl, "NUMERO_TABELA_BASE").toString()
                      + QStringLiteral(" .Verifique!"));
                if (janela)
                    janela->setActiveControl(janela->Codigo_Produto);
                erp::abort();
            }
            // A price at or above the base price needs no further test. Below it, the released
            // price decides if there is one: with a base of 10 and a released price of 9, typing
            // 9.50 passes and 8.90 is refused.
            if (R4(preco("PRECO_BASE")) > R4(T4(unitario))) {
                if (!liberado) {
                    // A promotion price is tested only when there is one, and the table price is
                    // tested after it.
                    if (preco("PRECO_PROMOCAO") > 0)
                        baixo(R4(preco("PRECO_PROMOCAO")), R4(unitario));
                    baixo(R4(preco("PRECO_TABELA")), R4(T4(unitario)));
                } else {
                    poe(it, "PESO_MINIMO_NEGOCIADO", Value(preco("PESO_MINIMO_NEGOCIADO")));
                    baixo(R4(T4(preco("PRECO_LIBERADO"))), R4(T4(unitario)));
                }
            }
        } else {
            baixo(R4(preco("PRECO_MINIMO")), R4(unitario));
        }
        // The reference prices are recorded on the item only after the lower limits have passed,
        // and the maximum is checked last, since it may show its approval warning for a price that
        // is otherwise acceptable.
        poe(it, "PESO_MINIMO_NEGOCIADO", Value(preco("PESO_MINIMO_NEGOCIADO")));
        poe(it, "VALOR_UNITARIO_TABELA", Value(preco("PRECO_MINIMO_TABELA")));
        poe(it, "VALOR_UNITARIO_MINIMO", Value(preco("PRECO_MINIMO")));
        ValidaPrecoMaximo(R4(unitario),
                          R4(preco("PRECO_TABELA")),
                          R4(preco("PRECO_LIBERADO")),
                          R4(preco("PRECO_MAXIMO")));
    }
    // 14. table price by the agent's commission type
    {
        // Must run after step 13, because for agents whose commission type is composed as "O" it
        // overwrites the table price written there.
        const auto tipo = abre(
            QStringList{QStringLiteral(
                "SELECT /*PRG#270*/ TC.COMPOSICAO FROM NUVRA_FIN.REPRESENTANTE R\n"
                "  JOIN NUVRA_FIN.TIPO_COMISSAO TC ON TC.ID_TIPO_COMISSAO = R.ID_TIPO_COMISSAO\n"
                " WHERE R.CODIGO_REPRESENTANTE = :CODIGO_REPRESENTANTE")},
            {{QStringLiteral("CODIGO_REPRESENTANTE"), campo(c, "CODIGO_REPRESENTANTE")}});
        if (!tipo->isEmpty() && tipo->field(0).asString() == QLatin1String("O")) {
            // The configuration decides where the table price comes from: "T" asks the database
            // function with the order's line, payment condition, customer and region, and any
            // other value takes it from the price row already loaded.
            if (BuscaConfig(QStringLiteral("VALOR_UNITARIO_TABELA_PRECO")).toString()
                == QLatin1String("T")) {
                const auto valor = abre(
                    QStringList{QStringLiteral(
                        "SELECT /*PRG#270*/ NUVRA_VEN.PKG_TABELA_PRECO__VALOR_UNITARIO_TABELA("
                        ":TABELA, :PRODUTO, :LINHA, :CONDICAO, :CLIENTE, :REGIAO) AS "
                        "VALOR_TABELA")},
                    {{QStringLiteral("TABELA"), Value(tabela)},
                     {QStringLiteral("PRODUTO"), item("SEQUENCIAL_PRODUTO")},
                     {QStringLiteral("LINHA"), Value(sequencial_linha)},
                     {QStringLiteral("CONDICAO"), campo(c, "SEQUENCIAL_CONDICAO_PAGAMENTO")},
                     {QStringLiteral("CLIENTE"), campo(c, "CODIGO_CLIENTE")},
                     {QStringLiteral("REGIAO"), campo(c, "SEQUENCIAL_REGIAO_VENDA")}});
                poe(it, "VALOR_UNITARIO_TABELA", valor->field(0).value());
            } else {
                poe(it, "VALOR_UNITARIO_TABELA", Value(preco("PRECO_MINIMO_TABELA")));
            }
        }
    }
    // 15. value difference and the customer's limits
    erp::db::Field *total = it.findField(QStringLiteral("VALOR_TOTAL"));
    // What this save adds to the order. A new item counts in full; a changed one counts by its
    // difference. From 100.00 to 130.00 gives 30.00, and from 100.00 to 80.00 gives -20.00.
    const double diferenca = ArredondaValor(2,
                                            alterando && total
                                                ? numero(total->value()) - numero(total->oldValue())
                                                : numero(item("VALOR_TOTAL")));
    // An item that keeps or lowers its value cannot push the customer over a limit, so customers
    // already above it may still reduce their orders.
    if (inserindo || (alterando && diferenca > 0)) {
        // Customer and credit are read again so that the limits are judged by current data and not
        // by what was loaded when the window opened.
        Q_Credito_Cliente->close();
        Q_Cliente->close();
        Q_Cliente->setParam(QStringLiteral("CODIGO_ENTIDADE"), campo(c, "CODIGO_ENTIDADE_CLIENTE"));
        Q_Cliente->setParam(QStringLiteral("CODIGO_EMPRESA"), campo(c, "CODIGO_EMPRESA"));
        Q_Cliente->open();
        const auto limite = [&](const QString &texto) {
            erp::ui::messageBox(texto,
                                QStringLiteral(".:: Advertência ::."),
                                erp::ui::MB_OK | erp::ui::MB_ICONWARNING);
            reFoca();
            erp::abort();
        };
        // The credit limit is tested first and applies to every customer. After it, exactly one of
        // two limits is tested: per day when TIPO_LIMITE_PEDIDO is "D", per order for any other
        // value, null included.
        if (UltrapassouLimiteCredito(diferenca, true))
            limite(QStringLiteral("Valor do Pedido Ultrapassou o limite de Crédito do Cliente !"));
        if (campo(*Q_Cliente, "TIPO_LIMITE_PEDIDO").toString() == QLatin1String("D")) {
            if (UltrapassouLimiteDia(diferenca))
                limite(QStringLiteral("Valor do Pedido Ultrapassou o limite por Dia do Cliente !"));
        } else if (UltrapassouLimitePedido(diferenca)) {
            limite(QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !"));
        }
    }
    // 17. the product on the price table
    {
        // Asks for the effective table from step 1, so an item with its own table must be listed
        // in that one and not in the order's.
        const auto naTabela
            = abre(QStringList{QStringLiteral(
                       "SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.ITEM_PRECO\n"
                       " WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO\n"
                       "   AND SEQUENCIAL_TABELA_PRECO = :SEQUENCIAL_TABELA_PRECO")},
                   {{QStringLiteral("SEQUENCIAL_PRODUTO"), item("SEQUENCIAL_PRODUTO")},
                    {QStringLiteral("SEQUENCIAL_TABELA_PRECO"), Value(tabela)}});
        if (naTabela->isEmpty())
            recusa(QStringLiteral("Este produto não pertence à esta tabela! "));
    }
    const bool refaturamento = F_DigitacaoPedido->origem == QLatin1String("BO");
    // 18. the shipped state stored
    if (!refaturamento) {
        // The shipped figures belong to the shipping side, so the stored ones replace whatever the
        // row holds. The LEFT JOIN makes the lot count 0 for an item without lots, and a new item
        // finds no row at all; both end with the three fields at zero. Re-invoicing is left out
        // because step 30 calculates its own figures.
        const auto guardado = abre(
            QStringList{QStringLiteral(
                "SELECT /*PRG#270*/ IT.EXPEDIDO, IT.QUANTIDADE_EXPEDIDO, IT.QUANTIDADE_PESO,\n"
                "       COUNT(L.ID_ITEM_PEDIDO_LOTE) AS LOTES\n"
                "  FROM NUVRA_VEN.ITEM_PEDIDO IT\n"
                "  LEFT JOIN NUVRA_VEN.ITEM_PEDIDO_LOTE L\n"
                "         ON L.SEQUENCIAL_ITEM_PEDIDO = IT.SEQUENCIAL_ITEM_PEDIDO\n"
                " WHERE IT.SEQUENCIAL_ITEM_PEDIDO = :SEQUENCIAL_ITEM_PEDIDO\n"
                " GROUP BY IT.EXPEDIDO, IT.QUANTIDADE_EXPEDIDO, IT.QUANTIDADE_PESO")},
            {{QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item("SEQUENCIAL_ITEM_PEDIDO")}});
        if (!guardado->isEmpty() && numero(guardado->field(3).value()) > 0) {
            poe(it, "QUANTIDADE_EXPEDIDO", guardado->field(1).value());
            poe(it, "QUANTIDADE_PESO", guardado->field(2).value());
            poe(it, "EXPEDIDO_ITEM", guardado->field(0).value());
        } else {
            poe(it, "QUANTIDADE_EXPEDIDO", Value(0));
            poe(it, "QUANTIDADE_PESO", Value(0));
            poe(it, "EXPEDIDO_ITEM", Value(0));
        }
    }
    // 19. quantity raised
    if (janela && quantidade > janela->Quantidade)
        poe(it, "EXPEDIDO_ITEM", Value(0));
    // 20. shipped flag by mode
    if (!F_DigitacaoPedido->ProcessoSimplificadoExpedicaoManual) {
        // Runs after the quantity check of step 19, so mode "B" sets the flag again even when the
        // quantity was raised. Mode "L" clears it only while nothing has been shipped; in between,
        // the flag keeps the value from the steps above.
        const QString modo = item("MODO_EMBARQUE").toString();
        if (modo == QLatin1String("B"))
            poe(it, "EXPEDIDO_ITEM", Value(1));
        else if (modo == QLatin1String("L") && numero(item("QUANTIDADE_EXPEDIDO")) == 0
                 && numero(item("QUANTIDADE_PESO")) == 0)
            poe(it, "EXPEDIDO_ITEM", Value(0));
    }
    // 21. the unit price stored
    if (numero(item("VALOR_UNITARIO")) < precoFifo && numero(item("ID_CAMPANHA_FIFO")) > 0) {
        // Step 12 compares at four decimals, so a price slightly under the campaign's can arrive
        // here. With a campaign price of 10.00004, a typed 10 rounds to the same 10.0000 and
        // passes there; the exact campaign price is then stored.
        poe(it, "VALOR_UNITARIO", Value(precoFifo));
    } else {
        // Cut, not rounded, to four decimals, and done on a numeric in the database so that the
        // result does not depend on binary floating point. 12.34567 becomes 12.3456.
        const auto valor
            = abre(QStringList{QStringLiteral(
                       "SELECT /*PRG#270*/ TRUNC(CAST(:VALOR AS numeric), 4) AS VALOR")},
                   {{QStringLiteral("VALOR"), item("VALOR_UNITARIO")}});
        poe(it, "VALOR_UNITARIO", valor->field(0).value());
    }
    // 22. zero price
    if (numero(item("VALOR_UNITARIO")) == 0) {
        // Tested after the truncation, so a price such as 0.00004 is caught as zero too.
        erro(QStringLiteral("O item está com o valor unitário zerado. Verifique!"));
        if (janela && janela->DBEdit3->isEnabled())
            janela->setActiveControl(janela->DBEdit3);
        erp::abort();
    }
    // 23. billing product
    if (item("CODIGO_PRODUTO_FATURAMENTO").isNull())
        poe(it, "SEQUENCIAL_PRODUTO_FATURAMENTO", Value());
    else
        poe(it,
            "SEQUENCIAL_PRODUTO_FATURAMENTO",
            BuscaValorChave(QStringLiteral("NUVRA_VEN.PRODUTO"),
                            QStringLiteral("SEQUENCIAL_PRODUTO"),
                            QStringLiteral("CODIGO_PRODUTO"),
                            QString(),
                            Value(item("CODIGO_PRODUTO_FATURAMENTO").toString())));
    // 24. billing unit
    const QString unidadeFat = item("UNIDADE_MEDIDA_FATURAMENTO").toString().trimmed();
    // A billing unit is optional; a blank one skips the conversion check.
    if (!unidadeFat.isEmpty()) {
        // The conversion is looked up for the product that will be billed, which is the item's own
        // product when no separate billing product is given.
        QString produto = item("CODIGO_PRODUTO_FATURAMENTO").toString().trimmed();
        if (produto.isEmpty())
            produto = item("CODIGO_PRODUTO").toString().trimmed();
        const auto conversao = abre(
            QStringList{QStringLiteral(
                "SELECT /*PRG #271 */ U.CODIGO_UNIDADE_MEDIDA FROM NUVRA_MAT.UNIDADE_MEDIDA U\n"
                "  JOIN NUVRA_MAT.CONVERSAO_UNIDADE CU\n"
                "    ON CU.UNIDADE_MEDIDA_CONVERSAO = U.CODIGO_UNIDADE_MEDIDA\n"
                "   AND CU.UNIDADE_MEDIDA_CONVERSAO = :CODIGO_UNIDADE_FATURAMENTO\n"
                "  JOIN NUVRA_VEN.PRODUTO PR ON PR.CODIGO_MATERIAL = CU.CODIGO_MATERIAL\n"
                " WHERE PR.CODIGO_PRODUTO = CAST(:CODIGO_PRODUTO AS numeric)")},
            {{QStringLiteral("CODIGO_UNIDADE_FATURAMENTO"), Value(unidadeFat)},
             {QStringLiteral("CODIGO_PRODUTO"), Value(produto)}});
        // The unit must be registered as a conversion for the product's material, otherwise the
        // billed quantity could not be related to the ordered one.
        if (conversao->isEmpty())
            recusa(
                QStringLiteral("Unidade de Medida não permitida! É preciso cadastrar esta unidade "
                               "de medida nas conversões de unidade do cadastro de produto."));
    }
    // 25. billing criterion unit
    if (janela && janela->vVisualizaCriterioFat == 1 && !unidadeFat.isEmpty()
        && unidadeFat == janela->vUnidadeMedida) {
        // When the billing criterion is in use, its unit must differ from the item's own; the
        // focus goes to the unit field if it can take it.
        erro(QStringLiteral(
            "A unidade de medida do critério de faturamento tem que ser diferente "
            "da unidade de medida informada no folder geral opção \"Tipo de Medida\"."));
        foca(janela->DBEdit6);
        erp::abort();
    }
    // 26. shipped quantity
    if (janela)
        janela->VerificaExpedicao();
    // 27. commission rights
    if (alterando && !refaturamento && janela
        && !janela->ValidaPermissaoUsuario(numero(item("COMISSAO"))))
        erp::abort();
    // 28. grouped orders
    if (alterando
        && (mudou("SEQUENCIAL_PRODUTO_FATURAMENTO") || mudou("UNIDADE_MEDIDA_FATURAMENTO")
            || mudou("QUANTIDADE_FATURAMENTO") || mudou("VALOR_UNITARIO_FATURAMENTO")
            || mudou("SEQUENCIAL_PRODUTO") || mudou("QUANTIDADE")
            || (mudou("VALOR_UNITARIO") && janela && janela->vVisualizaCriterioFat == 1))
        && BuscaConfig(QStringLiteral("UTILIZA_PEDIDO_PLATAFORMA")).toString()
               == QLatin1String("1")) {
        // Orders take part in a grouping from two sides. A platform order is checked through the
        // items that were distributed from it; any other order is checked as the possible result
        // of a distribution.
        if (numero(campo(c, "PEDIDO_PLATAFORMA")) == 1) {
            // TEM_NOTA counts only rows joined to an invoice that is not cancelled. The COALESCE
            // makes an invoice without a status count as valid, and the IS NOT NULL test keeps out
            // rows for which the LEFT JOIN found no invoice.
            const auto agrupado
                = abre(QStringList{QStringLiteral(
                           "SELECT /*PRG#270*/ COUNT(*) AS TEM_DISTRIBUICAO,\n"
                           "       COUNT(*) FILTER (WHERE COALESCE(NS.SITUACAO, 'X') <> 'C'\n"
                           "                          AND NS.SEQUENCIAL_NOTA_SAIDA IS NOT NULL) AS "
                           "TEM_NOTA\n"
                           "  FROM NUVRA_VEN.DISTRIBUICAO_PEDIDO D\n"
                           "  JOIN NUVRA_VEN.ITEM_DISTRIBUICAO_PEDIDO I ON "
                           "I.ID_DISTRIBUICAO_PEDIDO = D.ID_DISTRIBUICAO_PEDIDO\n"
                           "  LEFT JOIN NUVRA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = "
                           "D.SEQUENCIAL_PEDIDO\n"
                           " WHERE I.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")},
                       {{QStringLiteral("SEQUENCIAL_PEDIDO"), item("SEQUENCIAL_PEDIDO")}});
            if (numero(agrupado->field(0).value()) != 0 && numero(agrupado->field(1).value()) == 1) {
                erro(QStringLiteral(
                    "Alteração não permitida! O Pedido já foi agrupado pelo programa "
                    "de Agrupamento de Pedidos!"));
                erp::abort();
            }
        } else {
            const auto gerado = abre(QStringList{QStringLiteral(
                                         "SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.DISTRIBUICAO_PEDIDO "
                                         "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO")},
                                     {{QStringLiteral("SEQUENCIAL_PEDIDO"),
                                       item("SEQUENCIAL_PEDIDO")}});
            // An order created by a grouping is locked by the mere existence of the distribution
            // row; the grouping has to be undone first.
            if (!gerado->isEmpty()) {
                erro(QStringLiteral(
                    "Alteração não permitida! Este Pedido foi gerado pelo Agrupamento "
                    "de Pedidos. É necessário Desfazer o Agrupamento para efetuar a "
                    "alteração!"));
                erp::abort();
            }
        }
    }
    // 29. invoiced order
    {
        // Asked from the table and not from the header row, because another session may have
        // invoiced the order since the header was loaded.
        const auto faturado
            = abre(QStringList{QStringLiteral(
                       "SELECT /*PRG#270*/ 1 FROM NUVRA_VEN.PEDIDO WHERE "
                       "SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND SITUACAO = 'F'")},
                   {{QStringLiteral("SEQUENCIAL_PEDIDO"), item("SEQUENCIAL_PEDIDO")}});
        if (!faturado->isEmpty()) {
            erro(QStringLiteral("Alteração não permitida! O Pedido já foi faturado!"));
            erp::abort();
        }
    }
    // 30. re-invoicing quantities
    if (refaturamento && mudou("QUANTIDADE")) {
        // When re-invoicing there is no shipment to read from, so count and weight are worked out
        // from the new quantity. For type "P" the quantity is the weight: 100 with a gross weight
        // of 12.5 gives 8 units. nearbyint rounds halves to the even number by default, so 2.5
        // gives 2.
        if (item("TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("P")) {
            poe(it, "QUANTIDADE_PESO", Value(quantidade));
            const double bruto = numero(item("PESO_BRUTO"));
            poe(it,
                "QUANTIDADE_EXPEDIDO",
                Value(bruto != 0 ? std::nearbyint(quantidade / bruto) : 0.0));
        } else {
            // Otherwise the quantity is the count and the weight is derived. With 10 units, a
            // gross weight of 24 and 12 per package, the weight is 10 * 24 / 12 = 20; for unit
            // code "P" there is no division. A missing package size gives 0 instead of a division
            // by zero.
            poe(it, "QUANTIDADE_EXPEDIDO", Value(quantidade));
            const double bruto = numero(item("PESO_BRUTO"));
            const double embalagem = numero(item("QUANTIDADE_EMBALAGEM"));
            poe(it,
                "QUANTIDADE_PESO",
                Value(item("CODIGO_UNIDADE_MEDIDA").toString() == QLatin1String("P")
                          ? quantidade * bruto
                          : (embalagem != 0 ? quantidade * bruto / embalagem : 0.0)));
        }
        // Needs the shipped quantity just written above, so it has to stay after both branches. A
        // result of 0 leaves the gross weight already on the item.
        const auto bruto
            = abre(QStringList{QStringLiteral("SELECT /*PRG#270*/ NUVRA_VEN.PESO_BRUTO_PRODUTO("
                                              ":P_SEQUENCIAL_PRODUTO, :P_PESO_REFATURAR, 0, "
                                              ":P_QUANTIDADE_REFATURAR) AS QTDE_PESO_BRUTO")},
                   {{QStringLiteral("P_SEQUENCIAL_PRODUTO"), item("SEQUENCIAL_PRODUTO")},
                    {QStringLiteral("P_PESO_REFATURAR"), item("QUANTIDADE")},
                    {QStringLiteral("P_QUANTIDADE_REFATURAR"), item("QUANTIDADE_EXPEDIDO")}});
        if (numero(bruto->field(0).value()) > 0)
            poe(it, "QUANTIDADE_PESO_BRUTO", bruto->field(0).value());
    }
    // 31. items per invoice
    if (v_codigo_pais_empresa == 5860 && v_total_itens_nota > 0) {
        // Counting the other items and adding one works for a new item and for a changed one
        // alike. With a limit of 20, an item next to 19 others is accepted and one next to 20
        // others is refused.
        const auto outros
            = abre(QStringList{QStringLiteral(
                       "SELECT /*PRG#270*/ COUNT(*) FROM NUVRA_VEN.ITEM_PEDIDO\n"
                       " WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO\n"
                       "   AND SEQUENCIAL_ITEM_PEDIDO <> :SEQUENCIAL_ITEM_PEDIDO")},
                   {{QStringLiteral("SEQUENCIAL_PEDIDO"), campo(c, "SEQUENCIAL_PEDIDO")},
                    {QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), item("SEQUENCIAL_ITEM_PEDIDO")}});
        if (1 + numero(outros->field(0).value()) > v_total_itens_nota) {
            erro(QStringLiteral("Este pedido excedeu o total de ")
                 + erp::floatToStr(v_total_itens_nota)
                 + QStringLiteral(" itens! Por favor, gere um novo pedido! "));
            reFoca();
            erp::abort();
        }
    }
    // 32. the customer's purchase-order data
    if (vExigeInfPedidoCompraXML == 1) {
        // An empty item number reads as 0 and is refused together with zero and negative ones.
        if (numero(item("CODIGO_ITEM_PEDIDO_CLIENTE")) <= 0) {
            aviso(QStringLiteral(
                "ATENÇÃO! É obrigatório informar o Item Pedido Cliente. Por favor verifique!"));
            foca(janela ? janela->edtItemPedidoCliente : nullptr);
            erp::abort();
        }
        if (item("CODIGO_PRODUTO_CLIENTE").toString().trimmed().isEmpty()) {
            aviso(QStringLiteral(
                "ATENÇÃO! É obrigatório informar o Código Produto Cliente. Por favor verifique!"));
            foca(janela ? janela->edtCodigoProdutoCliente : nullptr);
            erp::abort();
        }
    }
    // 33. auxiliary quantity
    if (vExigeInfQtdeAuxiliar == 1 && item("MODO_EMBARQUE").toString() == QLatin1String("B")
        && numero(item("QUANTIDADE_AUXILIAR")) <= 0) {
        // The auxiliary quantity is demanded just for shipping mode "B"; null counts as not filled
        // in.
        aviso(QStringLiteral(
            "ATENÇÃO! É obrigatório informar a Quantidade Auxiliar. Por favor verifique!"));
        foca(janela ? janela->DBEdit10 : nullptr);
        erp::abort();
    }
    // 16, after the last check: the order total grows only by a stored item (after its save).
    m_diferencaTotal = diferenca;
    // 34. completion
    const QString tipo = item("TIPO_UNIDADE_MEDIDA").toString();
    // The average weight is kept only for items sold by weight. Both "P" and "KG" are tested
    // because the type is brought to its short form a few lines further down.
    if (tipo == QLatin1String("P") || tipo == QLatin1String("KG"))
        poe(it, "PESO_MEDIO_ESTOQUE", Value(janela ? janela->xPeso : 0.0));
    // Stores the count and weight worked out in step 8, so that both are on the item whichever of
    // the two the user typed.
    poe(it, "QUANTIDADE_ITEM", Value(contagem));
    poe(it, "PESO_ITEM", Value(pesoItem));
    // The long codes are replaced last, because steps 8, 10 and 30 look at the type as it was
    // entered. The code that runs after the post compares with "U" and relies on this replacement.
    if (tipo == QLatin1String("KG"))
        poe(it, "TIPO_UNIDADE_MEDIDA", Value("P"));
    else if (tipo == QLatin1String("UN"))
        poe(it, "TIPO_UNIDADE_MEDIDA", Value("U"));
}

// Stores the posted item and then brings the order window up to date: total, weight, payment
// condition and credit. The database write comes first, so if it fails the header total on screen
// has not been touched.
void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoAfterPost()
{
    // The same condition as before the post, so a row that skipped the checks is not stored here
    // either.
    if (!janelaItem() || m_precosMinimos)
        return;
    Query &it = *Q_Item_Pedido;
    Query &c = Cabecalho();
    // The item's statement goes now, so that what follows reads the stored item; the cache is
    // marked saved only at the end, so a failure below leaves the row pending for the next try
    // (its save's transaction, undone, holds no item row).
    const bool aplicado = it.updatesPending();
    // Taken and reset in one step so that the difference cannot be added to the total twice; the
    // next post calculates its own.
    const double diferenca = std::exchange(m_diferencaTotal, 0.0);
    // The order's row is locked before the item goes, so a cancel, a move or a closing of
    // another session either waits for this save or is seen by it.
    ExigenciasPedido exigencias;
    exigencias.empresa = campo(c, "CODIGO_EMPRESA");
    EscreveNoPedido(campo(c, "SEQUENCIAL_PEDIDO"), exigencias, [&] {
        // The item goes first, since the distribution row that follows refers to its key. Both run
        // inside the same callback, so they are stored together or not at all.
        if (aplicado)
            it.applyUpdates();
        if (numero(campo(c, "DISTRIBUICAO_REDE")) == 1)
            criaDistribuicaoDoItem();
    });
    // The header must be in edit state to accept the new total. The total is only changed in the
    // row here, and the header is left in edit state for a later save.
    if (c.state() == DataSetState::Browse)
        c.edit();
    poe(c, "VALOR_TOTAL", Value(numero(campo(c, "VALOR_TOTAL")) + diferenca));
    reabrePeso();
    vExecutouAtualizacaoLimiteCredCliente = false;
    HabilitaCondicaoPagamento();
    AtualizaCreditoCliente();
    TF_DigitacaoPedidoDetalheProduto *janela = janelaItem();
    if (numero(campo(*F_DigitacaoPedido->Q_Parametros, "CORTE_AUTOMATICO_PEDIDO")) == 1
        && campo(it, "MODO_EMBARQUE").toString() == QLatin1String("L") && janela) {
        // A notice only: the item is already stored, and the text says that the missing quantity
        // goes to the order cut. With the stock query closed or empty, nothing counts as
        // available.
        Query &estoque = *janela->Q_Estoque_venda;
        double disponivel = 0;
        if (estoque.isActive() && !estoque.isEmpty())
            disponivel = numero(
                campo(estoque,
                      campo(it, "TIPO_UNIDADE_MEDIDA").toString() == QLatin1String("U")
                          ? "DISPONIVEL_CAIXA"
                          : "DISPONIVEL_PESO"));
        // When an item is changed, its previous quantity is given back before comparing. With 5
        // available, an old quantity of 10 and a new one of 12, the comparison is 12 against 15
        // and no notice appears. This needs the old value, so the updates must not be committed
        // before this point.
        if (modifica_item)
            disponivel += numero(it.fieldByName(QStringLiteral("QUANTIDADE")).oldValue());
        if (numero(campo(it, "QUANTIDADE")) > disponivel)
            erp::ui::messageDlg(QStringLiteral("Estoque disponível insuficiente, a quantidade "
                                               "remanescente será incluída no corte de pedidos!"),
                                Icon::Information,
                                {Result::Ok});
    }
    if (aplicado)
        it.commitUpdates();
}

// Inserts the item's distribution row with a single statement: it picks one existing row of the
// order, if there is one, and copies its stores. When the order has none yet, the subqueries give
// nulls and the row starts without stores.
void TF_DigitacaoPedidoDetalhe::criaDistribuicaoDoItem()
{
    Query &it = *Q_Item_Pedido;
    // One row per item of a chain order (a unique key: a second save of the item keeps its
    // row); a new one takes the stores already set on another item's row of the order.
    QString lojas;
    QString copia;
    // Builds the column list and the matching value list together, one pair for each of the 50
    // store columns. The two must stay in the same order and number, or stores would land in the
    // wrong columns.
    for (int n = 1; n <= 50; ++n) {
        lojas += QStringLiteral(", CODIGO_CLIENTE_%1").arg(n);
        copia += QStringLiteral(", (SELECT D.CODIGO_CLIENTE_%1 FROM ORIGEM D)").arg(n);
    }
    // The two-argument arg() fills %1 and %2 in one pass, so the inserted text is not searched for
    // markers again. $1 is the item and $2 the order, in the order of the value list at the end.
    DataBase()
        .exec(QStringLiteral(
                  "WITH ORIGEM AS (SELECT D.* FROM NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE D\n"
                  "                  JOIN NUVRA_VEN.ITEM_PEDIDO IT\n"
                  "                    ON IT.SEQUENCIAL_ITEM_PEDIDO = D.SEQUENCIAL_ITEM_PEDIDO\n"
                  "                 WHERE IT.SEQUENCIAL_PEDIDO = $2 LIMIT 1)\n"
                  "INSERT /*PRG#270*/ INTO NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE\n"
                  "       (ID_PEDIDO_DISTRIBUICAO_REDE, SEQUENCIAL_PEDIDO, "
                  "SEQUENCIAL_ITEM_PEDIDO%1)\n"
                  "SELECT NEXTVAL('NUVRA_VEN.SQ_PEDIDO_DISTRIBUICAO_REDE'), $2, $1%2\n"
                  "    ON CONFLICT (SEQUENCIAL_ITEM_PEDIDO) DO NOTHING")
                  .arg(lojas, copia),
              {campo(it, "SEQUENCIAL_ITEM_PEDIDO"), campo(it, "SEQUENCIAL_PEDIDO")},
              {});
}

// Does all that must happen before the item row itself goes: reduces the order total, saves the
// header and removes the rows that depend on the item.
void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoBeforeDelete()
{
    Query &it = *Q_Item_Pedido;
    Query &c = Cabecalho();
    ExigenciasPedido exigencias;
    exigencias.empresa = campo(c, "CODIGO_EMPRESA");
    // Inside the delete's transaction, under the order's lock: the reduced total is stored with
    // the item or not at all.
    EscreveNoPedido(
        campo(c, "SEQUENCIAL_PEDIDO"),
        exigencias,
        [&] {
            if (c.state() == DataSetState::Browse)
                c.edit();
            // Here the whole item value is subtracted: an order of 500 losing an item of 120 goes
            // to 380. The item row must still be present for this, which is why it is done before
            // the delete.
            poe(c,
                "VALOR_TOTAL",
                Value(numero(campo(c, "VALOR_TOTAL")) - numero(campo(it, "VALOR_TOTAL"))));
            // Saving leaves the edit state, so the header is put back into it and the user can go
            // on editing the order.
            if (emEdicao(c)) {
                Grava();
                c.edit();
            }
            // Dependent rows are removed for this one item before the item is deleted, so that
            // none is left pointing to it. The filter is put into the shared delete text, and the
            // key travels as a parameter.
            DataBase().exec(QString::fromUtf8(ExcluiDependentesItens)
                                .arg(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO = $1")),
                            {campo(it, "SEQUENCIAL_ITEM_PEDIDO")},
                            {});
        },
        &c);
}

void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoAfterDelete()
{
    // With cached updates, the removal of the row is still pending at this point; it is sent to
    // the database and then marked as saved.
    if (Q_Item_Pedido->updatesPending()) {
        Q_Item_Pedido->applyUpdates();
        Q_Item_Pedido->commitUpdates();
    }
    HabilitaCondicaoPagamento();
    vExecutouAtualizacaoLimiteCredCliente = false;
    AtualizaCreditoCliente();
}

// Refuses a new item before a row exists, so there is nothing to undo when it aborts.
void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoBeforeInsert()
{
    Query &c = Cabecalho();
    if (campo(c, "SITUACAO_SINTEGRA").toString() == QLatin1String("B")) {
        erro(QStringLiteral(
            "Operação não permitida! O Cliente está com a Situação Bloqueado na Sefaz"));
        erp::abort();
    }
    // In the product mix, the planned quantity decides the price range of every item, so it has to
    // be known before the first item is entered.
    if (F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto
        && numero(campo(c, "QUANTIDADE_PREVISTA")) <= 0) {
        erro(QStringLiteral(
            "Operação não permitida, foi utilizado Tabela de Preço que possui "
            "Quantidade Negociada por Pedido (Mix de Produtos) e não foi informado a "
            "Quantidade Prevista!"));
        erp::abort();
    }
}

// Gives a new row its key and starting values. It runs before the user types anything, so the
// window opens on a row that is already complete enough for the checks.
void TF_DigitacaoPedidoDetalhe::Q_Item_PedidoAfterInsert()
{
    Query &it = *Q_Item_Pedido;
    // The key is drawn from the sequence at once and not at the save, because lookups and the
    // distribution row use it. A cancelled item leaves a gap in the numbering.
    poe(it,
        "SEQUENCIAL_ITEM_PEDIDO",
        Value(ProximoSequencial(QStringLiteral("NUVRA_VEN.SQ_ITEM_PEDIDO"))));
    poe(it, "SEQUENCIAL_PEDIDO", campo(Cabecalho(), "SEQUENCIAL_PEDIDO"));
    poe(it, "TIPO_UNIDADE_MEDIDA", Value("U"));
    poe(it, "DESCONTO", Value(0));
    poe(it, "PRECO_CUSTO", Value(0));
    poe(it, "DESATIVAR_CONTRATO", Value(0));
    // Orders with the simplified manual shipping process, or with the return-note panel shown,
    // start in mode "B", which step 20 of the save may mark as shipped. All others start in mode
    // "L".
    const bool manual = F_DigitacaoPedido->ProcessoSimplificadoExpedicaoManual
                        || pnlNotaDevolucao->isVisibleTo(this);
    poe(it, "MODO_EMBARQUE", Value(manual ? "B" : "L"));
    poe(it,
        "PERMITE_CARREGAR_PRODUCAO_DIA",
        Value(BuscaConfig(QStringLiteral("CALCULO_FATURAMENTO")).toString()
                      == QLatin1String("METODO_J")
                  ? 1
                  : 0));
    // Credit data is reloaded for each new item, so the window works with the customer's present
    // figures.
    Q_Credito_Cliente->close();
    Q_Credito_Cliente->open();
}

// --- the item commands -------------------------------------------------------------------------

namespace {

/// Holds a command while it runs, so that a second click meanwhile does nothing; the item window
/// is freed and the global cleared on every path.
struct ComandoItem
{
    // Refers to the form's own flag, so the form must outlive the command. The commands look at
    // this flag before they create this object.
    bool &ocupado;
    std::unique_ptr<TF_DigitacaoPedidoDetalheProduto> janela;
    // Setting the global is what switches on the item dataset's post events; without it they
    // return at once and nothing would be checked or stored.
    explicit ComandoItem(bool &o, QObject *dono)
        : ocupado(o)
    {
        ocupado = true;
        janela = std::make_unique<TF_DigitacaoPedidoDetalheProduto>(dono);
        F_DigitacaoPedidoDetalheProduto = janela.get();
    }
    // The global is cleared before the window is destroyed, so that anything triggered while it
    // goes away does not reach a half-destroyed window. The flag is released last, when a new
    // command can safely create its own window.
    ~ComandoItem()
    {
        F_DigitacaoPedidoDetalheProduto = nullptr;
        janela.reset();
        ocupado = false;
    }
};

} // namespace

// Reads the list again for the order now in the header. The key is set on each call, since the
// header may have moved to another order since the last one.
void TF_DigitacaoPedidoDetalhe::reabreItens()
{
    Q_Item_Pedido->close();
    Q_Item_Pedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"),
                            campo(Cabecalho(), "SEQUENCIAL_PEDIDO"));
    Q_Item_Pedido->open();
}

void TF_DigitacaoPedidoDetalhe::reabrePeso()
{
    Q_Peso->close();
    Q_Peso->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), campo(Cabecalho(), "SEQUENCIAL_PEDIDO"));
    Q_Peso->open();
}

// Adds items through the item window. The header is saved first so that the items have a stored
// order to belong to, then the window takes over, and at the end the list is read again and the
// header fields are locked or released according to whether items exist.
void TF_DigitacaoPedidoDetalhe::B_AdicionaClick()
{
    if (m_comandoItem)
        return;
    if (F_DigitacaoPedido->vExibirQtdeNegociadaMixProduto) {
        const QString prevista = edtQuantidadePrevista->text().trimmed();
        // Compares the text on screen, so the user is stopped before the window opens. Other forms
        // of zero are caught by the numeric test before the insert.
        if (prevista.isEmpty() || prevista == QLatin1String("0")) {
            erp::ui::messageDlg(QStringLiteral(
                                    "Por favor Informe a Quantidade Prevista, não pode ser 0"),
                                Icon::Information,
                                {Result::Ok});
            erp::abort();
        }
    }
    Visualiza_Descontos();
    {
        // Declared before the command object so that it is destroyed after it: the list is read
        // again when the window is gone and the global is null. Exceptions are swallowed because
        // one leaving a destructor would end the program.
        struct Reabre
        {
            TF_DigitacaoPedidoDetalhe *f;
            ~Reabre()
            {
                try {
                    f->reabreItens();
                } catch (...) {
                }
            }
        } reabre{this};
        ComandoItem comando(m_comandoItem, this);
        if (B_Adiciona->isEnabled()) {
            Query &c = Cabecalho();
            // Pending header edits are saved, then the header returns to edit state. modifica_item
            // is false so that the stock notice does not add back an old quantity that a new item
            // does not have.
            if (emEdicao(c)) {
                modifica_item = false;
                Grava();
                c.edit();
            }
            // Drops leftover changes in the list so that only the new item is pending when its
            // save applies the updates.
            Q_Item_Pedido->cancelUpdates();
            comando.janela->NovoRegistro(*Q_Item_Pedido);
        }
        reabrePeso();
    }
    // Evaluated after the list has been read again, so it reflects what is stored and not what was
    // attempted. While items exist, the customer and agent stay fixed, because the items' prices
    // and checks were made for them.
    const bool temItens = !Q_Item_Pedido->isEmpty();
    habilitaEdit(DBEdit1, !temItens);
    habilitaEdit(DBEdit4, !temItens);
    B_Cliente->setEnabled(!temItens);
    // Without items, the agent can be chosen unless filter "E" applies and an agent is the one
    // typing; types "S" and "G" may choose even then.
    if (temItens)
        b_representante->setEnabled(false);
    else
        b_representante->setEnabled(
            !(vFiltro_digitacao_pedido == QLatin1String("E") && vRepresentanteDigitando)
            || vTipoRepresentante == QLatin1String("S")
            || vTipoRepresentante == QLatin1String("G"));
}

// Deletes the current item through the item window object, after saving pending header edits so
// that only the delete itself remains to be undone if it fails.
void TF_DigitacaoPedidoDetalhe::B_ExcluiClick()
{
    if (m_comandoItem || Q_Item_Pedido->isEmpty())
        return;
    ComandoItem comando(m_comandoItem, this);
    if (B_Exclui->isEnabled()) {
        Query &c = Cabecalho();
        if (emEdicao(c)) {
            Grava();
            c.edit();
        }
        // The whole delete is one transaction: when it fails, the total in the header row goes
        // back to what the stored items say.
        const Value total = campo(c, "VALOR_TOTAL");
        try {
            comando.janela->ExcluiRegistro(*Q_Item_Pedido, true, 0);
        } catch (...) {
            // The header may hold the reduced total although the database undid the delete, so the
            // value remembered above is put back. The error is then passed on after the list has
            // been read again.
            if (emEdicao(c))
                poe(c, "VALOR_TOTAL", total);
            reabreItens();
            throw;
        }
        reabreItens();
    }
    reabrePeso();
}

// Opens the current item for change. Double-clicking the grid also leads here, so the guards must
// cover a closed or empty list and a command already running.
void TF_DigitacaoPedidoDetalhe::B_AlteraClick()
{
    if (m_comandoItem || !Q_Item_Pedido->isActive() || Q_Item_Pedido->isEmpty())
        return;
    {
        ComandoItem comando(m_comandoItem, this);
        if (B_Altera->isEnabled()) {
            Query &c = Cabecalho();
            if (emEdicao(c)) {
                // Tells the stock notice after the save to add the item's old quantity back to
                // what is available.
                modifica_item = true;
                // If the order may no longer change, header edits are discarded instead of saved.
                // The item window is opened in either case.
                if (alterarPedido())
                    Grava();
                else
                    Cancela();
                c.edit();
            }
            // The list is read again after success and after failure alike, so that no
            // half-changed row stays on screen; the failure still reaches the caller.
            try {
                comando.janela->AlteraRegistro(*Q_Item_Pedido);
            } catch (...) {
                reabreItens();
                throw;
            }
            reabreItens();
        }
    }
    reabrePeso();
}

// Sets every item to its minimum price for the quantity reached by the whole order. If the planned
// quantity was not reached, the user must first agree to lower it, since the prices depend on it.
void TF_DigitacaoPedidoDetalhe::btnCalcularClick()
{
    if (!btnCalcular->isEnabled())
        return;
    Query &c = Cabecalho();
    // Saves or drops the header edits, depending on whether the order may change, and goes back to
    // edit state so that further header values can be written.
    const auto gravaCabecalho = [this, &c] {
        if (alterarPedido())
            Grava();
        else
            Cancela();
        c.edit();
    };
    if (numero(campo(c, "RESTANTE_MIX_PRODUTO")) > 0) {
        if (erp::ui::messageDlg(
                QStringLiteral(
                    "ATENÇÃO! A Quantidade Prevista Negociada não foi atingida. Deseja "
                    "atualizar a quantidade prevista e prosseguir?\r\n(Obs: O Valor "
                    "Unitário Mínimo será calculado com base na nova quantidade prevista)."),
                Icon::Confirmation,
                {Result::Yes, Result::No})
            != Result::Yes)
            erp::abort();
        // The order matters: pending edits are settled first, then the new quantity is written,
        // and the block further down saves it. With 100 planned and 80 in the items, the planned
        // quantity becomes 80 and the remainder 0.
        if (emEdicao(c)) {
            modifica_item = true;
            gravaCabecalho();
            poe(c,
                "QUANTIDADE_PREVISTA",
                Value(std::nearbyint(numero(campo(*Q_Item_Pedido, "TOTAL_QUANTIDADE_ITEM")))));
            poe(c, "RESTANTE_MIX_PRODUTO", Value(0));
        }
    }
    if (emEdicao(c)) {
        modifica_item = false;
        gravaCabecalho();
    }
    cxGridItens->setFocus();
    // Leftover changes in the list are dropped before the loop walks through it, so that they are
    // not mixed with the new prices.
    Q_Item_Pedido->cancelUpdates();
    // Every item takes its minimum price, or none does: the prices go in one transaction under
    // the order's lock, and the list is read again whatever came of it.
    const auto reabre = qScopeGuard([this] { reabreItens(); });
    ExigenciasPedido exigencias;
    exigencias.empresa = campo(c, "CODIGO_EMPRESA");
    // Asks in addition that the order be open, a condition the single-item save and delete do not
    // set.
    exigencias.aberto = true;
    EscreveNoPedido(campo(c, "SEQUENCIAL_PEDIDO"), exigencias, [&] { precosMinimosDosItens(); });
}

// Walks the item list and writes the prices straight to the table, so the item events with their
// checks do not run. It expects to be called inside the transaction that btnCalcularClick opens.
void TF_DigitacaoPedidoDetalhe::precosMinimosDosItens()
{
    Query &c = Cabecalho();
    for (Q_Item_Pedido->first(); !Q_Item_Pedido->eof(); Q_Item_Pedido->next()) {
        // Each item is priced from the order's table and for the total quantity of the items, not
        // for its own quantity. The lookup reads the current row, so it has to be repeated at each
        // step of the loop.
        consultaPrecoDoItem(*this,
                            numero(campo(c, "SEQUENCIAL_TABELA_PRECO")),
                            numero(campo(*Q_Item_Pedido, "TOTAL_QUANTIDADE_ITEM")));
        const double minimo = numero(campo(*Q_PPL_TABELA_PRECO, "PRECO_MINIMO"));
        // An item without a minimum price keeps what it has. Otherwise $1 goes into both the unit
        // price and the minimum, so the two are equal after the calculation.
        if (minimo > 0)
            DataBase()
                .exec(QStringLiteral(
                          "UPDATE /*PRG#270*/ NUVRA_VEN.ITEM_PEDIDO SET VALOR_UNITARIO = $1,\n"
                          "       PESO_MINIMO_NEGOCIADO = $2, VALOR_UNITARIO_TABELA = $3,\n"
                          "       VALOR_UNITARIO_MINIMO = $1\n"
                          " WHERE SEQUENCIAL_ITEM_PEDIDO = $4"),
                      {Value(minimo),
                       campo(*Q_PPL_TABELA_PRECO, "PESO_MINIMO_NEGOCIADO"),
                       campo(*Q_PPL_TABELA_PRECO, "PRECO_MINIMO_TABELA"),
                       campo(*Q_Item_Pedido, "SEQUENCIAL_ITEM_PEDIDO")},
                      {});
        // Leaves the row without pending changes before the loop moves to the next one.
        Q_Item_Pedido->cancelUpdates();
    }
}

// Connects the dataset events and the commands. Buttons, menu entries and the grid's double click
// share the same handlers, so the guards inside those handlers hold for every way of starting a
// command. The events capture this form and must not fire after it is gone.
void TF_DigitacaoPedidoDetalhe::LigaEventosItens()
{
    Q_Item_Pedido->beforePost = [this](Query &) { Q_Item_PedidoBeforePost(); };
    Q_Item_Pedido->afterPost = [this](Query &) { Q_Item_PedidoAfterPost(); };
    Q_Item_Pedido->beforeDelete = [this](Query &) { Q_Item_PedidoBeforeDelete(); };
    Q_Item_Pedido->afterDelete = [this](Query &) { Q_Item_PedidoAfterDelete(); };
    Q_Item_Pedido->beforeInsert = [this](Query &) { Q_Item_PedidoBeforeInsert(); };
    Q_Item_Pedido->afterInsert = [this](Query &) { Q_Item_PedidoAfterInsert(); };
    erp::ui::bind(B_Adiciona, &QPushButton::clicked, this, [this] { B_AdicionaClick(); });
    erp::ui::bind(B_Exclui, &QPushButton::clicked, this, [this] { B_ExcluiClick(); });
    erp::ui::bind(B_Altera, &QPushButton::clicked, this, [this] { B_AlteraClick(); });
    erp::ui::bind(btnCalcular, &QPushButton::clicked, this, [this] { btnCalcularClick(); });
    erp::ui::bind(cxGridItens, &erp::ui::Grid::dblClick, this, [this] { B_AlteraClick(); });
    Adiciona2->OnClick = [this] { B_AdicionaClick(); };
    Modifica2->OnClick = [this] { B_AlteraClick(); };
    Exclui2->OnClick = [this] { B_ExcluiClick(); };
}
