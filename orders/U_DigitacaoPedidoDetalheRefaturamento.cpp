// Re-invoicing the goods of a returns report from the order window: the report's products copied
// into the order, the load the order is closed on, the undo of an order that could not be tied to
// it, and the replacement of a composed item by its components.
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include "core/Error.h"
#include "core/Value.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/ItemPedidoCalculo.h"
#include "orders/TravaPedido.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"

#include <QMenu>
#include <QPushButton>

#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Icon;
using erp::ui::Result;

namespace {

Value campo(const Query &q, const char *nome)
{
    // fieldByName is not const, and the cast lets helpers that only read take a const query. Only
    // the value is handed out, so the caller cannot change the field through it.
    return const_cast<Query &>(q).fieldByName(QString::fromLatin1(nome)).value();
}

/// Runs one statement of a step with its values bound; answers the rows it touched.
qint64 executa(const QString &texto, const std::vector<std::pair<QString, Value>> &parametros)
{
    // Each call uses a query of its own, so no parameter is left over from an earlier statement.
    // Every name in the list has to match a parameter in the text.
    Query q(&DataBase());
    q.setSqlText(texto);
    for (const auto &[nome, valor] : parametros)
        q.setParam(nome, valor);
    return q.execSql();
}

/// A plate of seven characters is stored as its first three, a blank and the other four.
Value placa(const Value &v)
{
    if (v.isNull())
        return Value();
    const QString aparada = v.toString().trimmed();
    // "ABC1234" becomes "ABC 1234". A plate already holding the blank has eight characters and
    // goes through as it came, as does any other length; the trimming serves only the test and the
    // split.
    if (aparada.size() != 7)
        return v;
    return Value(aparada.left(3) + QLatin1Char(' ') + aparada.mid(3, 4));
}

Value doVeiculo(Query *veiculo, const char *nome)
{
    // The vehicle is optional: without a dataset, or with one closed or empty, the load's vehicle
    // columns are stored as null.
    if (veiculo == nullptr || !veiculo->isActive() || veiculo->isEmpty())
        return Value();
    return campo(*veiculo, nome);
}

} // namespace

void TF_DigitacaoPedidoDetalhe::LigaEventosRefaturamento()
{
    Q_IncluirItemRefaturamento = new Query(&DataBase(), this);
    Q_IncluirItemRefaturamento->setObjectName(QStringLiteral("Q_IncluirItemRefaturamento"));
    Q_IncluirItemRefaturamento->setSqlText(QStringLiteral(R"(
SELECT /*PRG#270*/ SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE,
       QUANTIDADE_PESO_BRUTO, VALOR_UNITARIO, VALOR_UNITARIO_TABELA, TIPO_UNIDADE_MEDIDA,
       PERMITE_CARREGAR_PRODUCAO_DIA, MODO_EMBARQUE, TRAVA_QTDE_ITEM_REFATURADO, QUANTIDADE_EXPEDIDO,
       QUANTIDADE_PESO, UNIDADE_MEDIDA_FATURAMENTO, VALOR_UNITARIO_FATURAMENTO,
       SEQUENCIAL_PRODUTO_FATURAMENTO, QUANTIDADE_FATURAMENTO
  FROM NUVRA_VEN.ITEM_PEDIDO
 WHERE SEQUENCIAL_PEDIDO = :P_SEQUENCIAL_PEDIDO)"));
    // With cached updates a post stays in memory. Q_IncluirItemRefaturamentoAfterPost sends the
    // row on, which lets the write happen under the order's lock.
    Q_IncluirItemRefaturamento->setCachedUpdates(true);
    // Only an insert statement is supplied, as this query is used just to add items. It writes
    // EXPEDIDO as a constant 1, which is why that column is neither selected nor filled in by the
    // code that builds the row. For the shipped quantity, 12.4 rounds to 12, then 12.499 rounds to
    // 12 again; 12.6 ends as 13.
    UpdQ_Item_Refaturado = new erp::db::UpdateSql(Q_IncluirItemRefaturamento);
    UpdQ_Item_Refaturado->setObjectName(QStringLiteral("UpdQ_Item_Refaturado"));
    // The shipped quantity is stored as a whole number.
    UpdQ_Item_Refaturado->insertSql = QStringLiteral(R"(
INSERT /*PRG#270*/ INTO NUVRA_VEN.ITEM_PEDIDO
       (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE,
        QUANTIDADE_PESO_BRUTO, VALOR_UNITARIO, VALOR_UNITARIO_TABELA, TIPO_UNIDADE_MEDIDA,
        PERMITE_CARREGAR_PRODUCAO_DIA, MODO_EMBARQUE, TRAVA_QTDE_ITEM_REFATURADO, EXPEDIDO,
        QUANTIDADE_EXPEDIDO, QUANTIDADE_PESO, UNIDADE_MEDIDA_FATURAMENTO,
        VALOR_UNITARIO_FATURAMENTO, SEQUENCIAL_PRODUTO_FATURAMENTO, QUANTIDADE_FATURAMENTO)
VALUES (:SEQUENCIAL_ITEM_PEDIDO, :SEQUENCIAL_PEDIDO, :SEQUENCIAL_PRODUTO, :QUANTIDADE,
        :QUANTIDADE_PESO_BRUTO, :VALOR_UNITARIO, :VALOR_UNITARIO_TABELA, :TIPO_UNIDADE_MEDIDA,
        :PERMITE_CARREGAR_PRODUCAO_DIA, :MODO_EMBARQUE, :TRAVA_QTDE_ITEM_REFATURADO, 1,
        ROUND(ROUND(:QUANTIDADE_EXPEDIDO) + 0.499), :QUANTIDADE_PESO, :UNIDADE_MEDIDA_FATURAMENTO,
        :VALOR_UNITARIO_FATURAMENTO, :SEQUENCIAL_PRODUTO_FATURAMENTO, :QUANTIDADE_FATURAMENTO))")
                                          .split(QLatin1Char('\n'));
    Q_IncluirItemRefaturamento->setUpdateObject(UpdQ_Item_Refaturado);
    // The two hooks split the work: the customer's limits are checked before the row is accepted,
    // and the row is stored and added to the order's total afterwards.
    Q_IncluirItemRefaturamento->beforePost = [this](Query &) {
        Q_IncluirItemRefaturamentoBeforePost();
    };
    Q_IncluirItemRefaturamento->afterPost = [this](Query &) {
        Q_IncluirItemRefaturamentoAfterPost();
    };
    erp::ui::bind(B_AdicionaItens, &QPushButton::clicked, this, [this] { B_AdicionaItensClick(); });
    erp::ui::bind(b_Composicao, &QPushButton::clicked, this, [this] { b_ComposicaoClick(); });
    // The menu entries are looked up by object name among the menu's direct children, and a
    // missing one is simply not connected. They run the same handlers as the buttons, and those
    // handlers test the button's enabled state themselves, so the menu cannot get round a disabled
    // button.
    if (auto *boletim = PopupMenu5->findChild<erp::forms::MenuItem *>(QStringLiteral(
                                                                          "IncluirProdutoBoletim1"),
                                                                      Qt::FindDirectChildrenOnly))
        boletim->OnClick = [this] { B_AdicionaItensClick(); };
    if (auto *composicao
        = PopupMenu5->findChild<erp::forms::MenuItem *>(QStringLiteral("IncluirProdutoComposicao1"),
                                                        Qt::FindDirectChildrenOnly))
        composicao->OnClick = [this] { b_ComposicaoClick(); };
}

bool TF_DigitacaoPedidoDetalhe::RecusaLimitesCliente(double valor, bool atualizaItem)
{
    Query &c = Cabecalho();
    // Both queries are closed so that the limits are judged on fresh data. The customer is opened
    // again here for this order's customer and company.
    Q_Credito_Cliente->close();
    Q_Cliente->close();
    Q_Cliente->setParam(QStringLiteral("CODIGO_ENTIDADE"), campo(c, "CODIGO_ENTIDADE_CLIENTE"));
    Q_Cliente->setParam(QStringLiteral("CODIGO_EMPRESA"), campo(c, "CODIGO_EMPRESA"));
    Q_Cliente->open();
    QString recusa;
    // The credit limit is tested first. After it, TIPO_LIMITE_PEDIDO decides between the other
    // two: "D" tests the limit per day, any other value the limit per order. Only the first limit
    // exceeded is reported.
    if (UltrapassouLimiteCredito(valor, atualizaItem))
        recusa = QStringLiteral("Valor do Pedido Ultrapassou o limite de Crédito do Cliente !");
    else if (campo(*Q_Cliente, "TIPO_LIMITE_PEDIDO").toString() != QStringLiteral("D")) {
        if (UltrapassouLimitePedido(valor))
            recusa = QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !");
    } else if (UltrapassouLimiteDia(valor)) {
        recusa = QStringLiteral("Valor do Pedido Ultrapassou o limite por Dia do Cliente !");
    }
    if (recusa.isEmpty())
        return false;
    // The warning is shown here, so a caller that gets true has only to stop, without a message of
    // its own.
    erp::ui::messageBox(recusa,
                        QStringLiteral(".:: Advertência ::."),
                        erp::ui::MB_OK | erp::ui::MB_ICONWARNING);
    return true;
}

namespace {
double valorItem(const Query &q)
{
    // The same rounded amount is used for the limit check and for the order's total, so what was
    // checked is what is added. A quantity of 2.5 at 3.333 makes 8.3325 and counts as 8.33.
    return ArredondaCasas(2,
                          campo(q, "QUANTIDADE").toDouble() * campo(q, "VALOR_UNITARIO").toDouble());
}
} // namespace

void TF_DigitacaoPedidoDetalhe::Q_IncluirItemRefaturamentoBeforePost()
{
    Query &q = *Q_IncluirItemRefaturamento;
    const double valor = valorItem(q);
    // Only a new item with a value is held to the limits; one priced at zero adds nothing to the
    // order and passes.
    if (q.state() == DataSetState::Insert && valor > 0 && RecusaLimitesCliente(valor, true)) {
        // The refused row is discarded before the abort, so that it is not left half inserted in
        // the dataset.
        q.cancel();
        erp::abort();
    }
    Query &c = Cabecalho();
    // The order has to be in edit because its total is changed once the item is stored.
    if (c.state() == DataSetState::Browse)
        c.edit();
}

void TF_DigitacaoPedidoDetalhe::Q_IncluirItemRefaturamentoAfterPost()
{
    Query &q = *Q_IncluirItemRefaturamento;
    // Without a pending change there is nothing to write, and adding to the total would count a
    // value that was not stored.
    if (!q.updatesPending())
        return;
    Query &c = Cabecalho();
    ExigenciasPedido exigencias;
    exigencias.empresa = campo(c, "CODIGO_EMPRESA");
    // The order is taken from the item's own row, and the write runs under that order's lock. If
    // it throws, neither the commit nor the change of the total below is reached.
    EscreveNoPedido(campo(q, "SEQUENCIAL_PEDIDO"), exigencias, [&q] { q.applyUpdates(); });
    q.commitUpdates();
    // The order's total grows only by an item that was stored.
    if (c.state() == DataSetState::Browse)
        c.edit();
    c.fieldByName(QStringLiteral("VALOR_TOTAL"))
        .setValue(Value(campo(c, "VALOR_TOTAL").toDouble() + valorItem(q)));
}

double TF_DigitacaoPedidoDetalhe::BuscaRomaneioRefaturamento(double idBoletim)
{
    // Finds a load already tied to this report, so that further orders of the same report share
    // it; the lowest link key wins. A link is passed over when its order has situation 'F' or an
    // outgoing invoice of that order has situation 'C'. Because the tests are NOT EXISTS, a link
    // whose order is not on file still qualifies. The caller takes 0 as no load found.
    return primeiroValor({QStringLiteral(R"(
SELECT /*PRG# 8339*/ B.SEQUENCIAL_ROMANEIO
  FROM NUVRA_VEN.BOLETIM_PEDIDO_REFATURADO B
 WHERE B.ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV
   AND B.SEQUENCIAL_ROMANEIO IS NOT NULL
   AND NOT EXISTS (SELECT 1 FROM NUVRA_VEN.PEDIDO P
                    WHERE P.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO AND P.SITUACAO = 'F')
   AND NOT EXISTS (SELECT 1 FROM NUVRA_MAT.NOTA_SAIDA N
                    WHERE N.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO AND N.SITUACAO = 'C')
 ORDER BY B.ID_BOLETIM_PEDIDO_REFATURADO
 LIMIT 1)")},
                         {{QStringLiteral("ID_BOLETIM_OCORRENCIA_DEV"), Value(idBoletim)}})
        .toDouble();
}

void TF_DigitacaoPedidoDetalhe::GeraRomaneioRefaturamento(double idBoletim, double pedido)
{
    // The load, the link and the order's closing go in together, under the order's lock: a load
    // is never left behind without the order it was made for.
    EscreveNoPedido(
        Value(pedido),
        {},
        [&] {
            // A load is created only when the report has none to reuse; in both cases the order is
            // then linked to it and closed.
            double romaneio = BuscaRomaneioRefaturamento(idBoletim);
            if (romaneio == 0) {
                try {
                    romaneio = ProximoSequencial(QStringLiteral("NUVRA_VEN.SQ_Romaneio"));
                    // The load takes its company, departure date and sales region from the order
                    // set in Boletim, or from this window's order when none is set.
                    Query *p = Boletim.pedido != nullptr ? Boletim.pedido : &Cabecalho();
                    Query *v = Boletim.veiculo;
                    // The load's date comes from the database clock, while its departure date is
                    // the order's issue date. It is inserted as released and shipped already, with
                    // LIBERADO and EXPEDIDO both 1. The plates go through placa, so they are
                    // stored with the blank in the middle.
                    executa(QStringLiteral(R"(
INSERT /*PRG# 8339*/ INTO NUVRA_VEN.ROMANEIO
       (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA, DATA_SAIDA, SEQUENCIAL_REGIAO_VENDA,
        USUARIO_VISTO, PLACA_VEICULO, NUMERO_LACRE, SEQUENCIAL_TRANSPORTADORA, LIBERADO, UF_PLACA,
        PLACA_CARRETA, PLACA_CARRETA2, CODIGO_VEICULO, EXPEDIDO)
VALUES (:SEQUENCIAL_ROMANEIO, :CODIGO_EMPRESA, LOCALTIMESTAMP(0), :DATA_SAIDA,
        :SEQUENCIAL_REGIAO_VENDA, :USUARIO_VISTO, :PLACA_VEICULO, :NUMERO_LACRE,
        :SEQUENCIAL_TRANSPORTADORA, 1, :UF_PLACA, :PLACA_CARRETA, :PLACA_CARRETA2,
        :CODIGO_VEICULO, 1))"),
                            {{QStringLiteral("SEQUENCIAL_ROMANEIO"), Value(romaneio)},
                             {QStringLiteral("CODIGO_EMPRESA"), campo(*p, "CODIGO_EMPRESA")},
                             {QStringLiteral("DATA_SAIDA"), campo(*p, "DATA_EMISSAO")},
                             {QStringLiteral("SEQUENCIAL_REGIAO_VENDA"),
                              campo(*p, "SEQUENCIAL_REGIAO_VENDA")},
                             {QStringLiteral("USUARIO_VISTO"), Value(UsuarioBanco())},
                             {QStringLiteral("PLACA_VEICULO"), placa(doVeiculo(v, "PLACA_VEICULO"))},
                             {QStringLiteral("NUMERO_LACRE"), doVeiculo(v, "NUMERO_LACRE")},
                             {QStringLiteral("SEQUENCIAL_TRANSPORTADORA"),
                              doVeiculo(v, "SEQUENCIAL_TRANSPORTADORA")},
                             {QStringLiteral("UF_PLACA"), doVeiculo(v, "UF_PLACA")},
                             {QStringLiteral("PLACA_CARRETA"), placa(doVeiculo(v, "PLACA_CARRETA"))},
                             {QStringLiteral("PLACA_CARRETA2"),
                              placa(doVeiculo(v, "PLACA_CARRETA2"))},
                             {QStringLiteral("CODIGO_VEICULO"), doVeiculo(v, "CODIGO_VEICULO")}});
                } catch (const erp::Error &e) {
                    // The message is given the name of the step that failed. Throwing again,
                    // rather than just reporting, makes the whole write under the lock fail.
                    throw erp::Error(QStringLiteral("Problemas ao Gerar o Romaneio! \r")
                                     + e.message());
                }
            }
            try {
                // The link to the report is made before the order is closed. An error in either
                // step leaves through the catch below, so the order is not closed on a load
                // without its link.
                RelacionaPedidoRefaturado(idBoletim, pedido, romaneio);
                executa(QStringLiteral("UPDATE /*PRG# 8339*/ NUVRA_VEN.PEDIDO SET FECHADO = 1, "
                                       "ORDEM_CARREGAMENTO = 0, SEQUENCIAL_ROMANEIO = "
                                       ":SEQUENCIAL_ROMANEIO WHERE SEQUENCIAL_PEDIDO = "
                                       ":SEQUENCIAL_PEDIDO"),
                        {{QStringLiteral("SEQUENCIAL_ROMANEIO"), Value(romaneio)},
                         {QStringLiteral("SEQUENCIAL_PEDIDO"), Value(pedido)}});
            } catch (const erp::Error &e) {
                throw erp::Error(
                    QStringLiteral("Problemas ao Relacionar o Pedido com o Romaneio! \r")
                    + e.message());
            }
        },
        &Cabecalho());
}

void TF_DigitacaoPedidoDetalhe::RelacionaPedidoRefaturado(double idBoletim,
                                                          double pedido,
                                                          double romaneio)
{
    // These three values identify a link. The update below binds exactly these, and the insert
    // adds only its generated key.
    const std::vector<std::pair<QString, Value>> chave{{QStringLiteral("ID_BOLETIM_OCORRENCIA_DEV"),
                                                        Value(idBoletim)},
                                                       {QStringLiteral("SEQUENCIAL_ROMANEIO"),
                                                        Value(romaneio)},
                                                       {QStringLiteral("SEQUENCIAL_PEDIDO"),
                                                        Value(pedido)}};
    try {
        DataBase().transact([&] {
            // Setting the column to its own value changes nothing; the statement is run for the
            // number of rows it touches. One or more means the link exists already, so running
            // this again for the same report, load and order adds no duplicate.
            const qint64 atualizados = executa(QStringLiteral(R"(
UPDATE /*PRG# 8339*/ NUVRA_VEN.BOLETIM_PEDIDO_REFATURADO
   SET SEQUENCIAL_PEDIDO = SEQUENCIAL_PEDIDO
 WHERE ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV
   AND SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO
   AND SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO)"),
                                               chave);
            // This leaves only the lambda, so the transaction ends normally with nothing inserted.
            if (atualizados > 0)
                return;
            // A copy is extended, so the key list stays as the update needs it. The new key is
            // drawn from the sequence only once an insert is known to be necessary.
            auto linha = chave;
            linha.emplace_back(QStringLiteral("ID_BOLETIM_PEDIDO_REFATURADO"),
                               Value(ProximoSequencial(
                                   QStringLiteral("NUVRA_VEN.sq_boletim_pedido_refaturado"))));
            executa(QStringLiteral(R"(
INSERT /*PRG# 8339*/ INTO NUVRA_VEN.BOLETIM_PEDIDO_REFATURADO
       (ID_BOLETIM_PEDIDO_REFATURADO, ID_BOLETIM_OCORRENCIA_DEV, SEQUENCIAL_ROMANEIO,
        SEQUENCIAL_PEDIDO)
VALUES (:ID_BOLETIM_PEDIDO_REFATURADO, :ID_BOLETIM_OCORRENCIA_DEV, :SEQUENCIAL_ROMANEIO,
        :SEQUENCIAL_PEDIDO))"),
                    linha);
        });
    } catch (const erp::Error &e) {
        // When called from GeraRomaneioRefaturamento, this message is wrapped once more there, so
        // the user reads the outer step first and the cause after it.
        throw erp::Error(
            QStringLiteral(
                "Problemas ao Relacionar o Pedido Refaturado ao Boletim de Ocorrência! \r")
            + e.message());
    }
}

void TF_DigitacaoPedidoDetalhe::DesfazPedidoRefaturado(double pedido)
{
    const std::vector<std::pair<QString, Value>> doPedido{
        {QStringLiteral("SEQUENCIAL_PEDIDO"), Value(pedido)}};
    // All the steps share one transaction, so an error in any of them keeps the order whole rather
    // than partly removed. The link and the items go before the order row they refer to.
    DataBase().transact([&] {
        // The report's pending flag is cleared only when the caller did not ask to keep it and an
        // open report row is there to say which report it is.
        if (!Boletim.mantemPendente && Boletim.principal != nullptr && Boletim.principal->isActive()
            && !Boletim.principal->isEmpty())
            executa(QStringLiteral("UPDATE /*PRG# 8321*/ NUVRA_VEN.BOLETIM_OCORRENCIA_DEV SET "
                                   "PENDENTE_REFATURAMENTO = 0 WHERE ID_BOLETIM_OCORRENCIA_DEV = "
                                   ":ID_BOLETIM_OCORRENCIA_DEV"),
                    {{QStringLiteral("ID_BOLETIM_OCORRENCIA_DEV"),
                      campo(*Boletim.principal, "ID_BOLETIM_OCORRENCIA_DEV")}});
        executa(QStringLiteral("DELETE /*PRG# 8321*/ FROM NUVRA_VEN.BOLETIM_PEDIDO_REFATURADO "
                               "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                doPedido);
        // The items are set back to not shipped, with zero shipped quantity and weight, before
        // they are deleted.
        executa(QStringLiteral("UPDATE /*PRG# 8321*/ NUVRA_VEN.ITEM_PEDIDO SET EXPEDIDO = 0, "
                               "QUANTIDADE_EXPEDIDO = 0, QUANTIDADE_PESO = 0 "
                               "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                doPedido);
        executa(QStringLiteral("DELETE /*PRG# 8321*/ FROM NUVRA_VEN.ITEM_PEDIDO "
                               "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                doPedido);
        executa(QStringLiteral("DELETE /*PRG# 8321*/ FROM NUVRA_VEN.PEDIDO "
                               "WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                doPedido);
    });
    // Runs after the transaction, so the report on screen picks up the values as they finally
    // stand in the database.
    ConsultaPendenteRefaturamento();
}

void TF_DigitacaoPedidoDetalhe::ConsultaPendenteRefaturamento()
{
    Query *principal = Boletim.principal;
    // The order window can be used without a report behind it; there is then nothing to refresh.
    if (principal == nullptr || !principal->isActive() || principal->isEmpty())
        return;
    // The description is worked out in the query. With REFATURAMENTO 1, a pending flag of 0 or
    // null gives 'SIM' and any other value 'NÃO'; with REFATURAMENTO 0 it is 'NÃO', and any other
    // value leaves it null.
    auto q = abre({QStringLiteral(R"(
SELECT /*PRG# 8339*/ PENDENTE_REFATURAMENTO,
       CASE WHEN REFATURAMENTO = 1
            THEN CASE WHEN COALESCE(PENDENTE_REFATURAMENTO, 0) = 0 THEN 'SIM' ELSE 'NÃO' END
            WHEN REFATURAMENTO = 0 THEN 'NÃO' END AS DESC_RAFATURAMENTO
  FROM NUVRA_VEN.BOLETIM_OCORRENCIA_DEV
 WHERE ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV)")},
                  {{QStringLiteral("ID_BOLETIM_OCORRENCIA_DEV"),
                    campo(*principal, "ID_BOLETIM_OCORRENCIA_DEV")}});
    // The values are copied only into a report that is already being edited; this method does not
    // put it into edit itself.
    if (q->isEmpty() || !emEdicao(*principal))
        return;
    principal->fieldByName(QStringLiteral("PENDENTE_REFATURAMENTO"))
        .setValue(campo(*q, "PENDENTE_REFATURAMENTO"));
    principal->fieldByName(QStringLiteral("DESC_RAFATURAMENTO"))
        .setValue(campo(*q, "DESC_RAFATURAMENTO"));
}

void TF_DigitacaoPedidoDetalhe::B_AdicionaItensClick()
{
    Query &c = Cabecalho();
    // The button's state is read once, before the save, so that the steps before and after it go
    // by the same answer. With the button disabled, only the customer's situation is checked and
    // the items are read again.
    const bool habilitado = B_AdicionaItens->isEnabled();
    const double idBoletim = Boletim.idBoletim.toDouble();
    // A save that refuses shows its own refusal; the run ends with it.
    if (habilitado && emEdicao(c)) {
        Grava();
        // The key is read after the save, so it is that of the order as stored; the load and the
        // undo both work by it.
        const double pedido = campo(c, "SEQUENCIAL_PEDIDO").toDouble();
        try {
            // Makes this order the source of the load's company, date and region in
            // GeraRomaneioRefaturamento.
            Boletim.pedido = &c;
            c.edit();
            GeraRomaneioRefaturamento(idBoletim, pedido);
        } catch (const erp::Abort &) {
            // An abort is passed on as it is: no undo and no second message.
            throw;
        } catch (const erp::Error &e) {
            // An order that could not be tied to its load is removed altogether, items and links
            // included. The return that follows matters, since the steps below would otherwise add
            // items to an order that has just been deleted.
            DesfazPedidoRefaturado(pedido);
            erp::ui::messageDlg(QStringLiteral("Não foi possível incluir o pedido. \r")
                                    + e.message(),
                                Icon::Error,
                                {Result::Ok});
            return;
        }
    }

    const QString situacao = campo(c, "SITUACAO_SINTEGRA").toString();
    // "B" stops the run before any product is copied. "N" leaves the choice to the user, and any
    // other value goes on without a question.
    if (situacao == QStringLiteral("B")) {
        erp::ui::messageDlg(QStringLiteral("Operação não permitida! O Cliente está com a Situação "
                                           "Bloqueado na Sefaz."),
                            Icon::Error,
                            {Result::Ok});
        erp::abort();
    }
    if (situacao == QStringLiteral("N")) {
        if (erp::ui::messageBox(QStringLiteral(
                                    "Não foi possível consultar o Cliente na Sefaz.\rDeseja "
                                    "continuar a digitação do pedido?\rObs.: Pode ocasionar "
                                    "problema ao enviar a nota para a Sefaz caso o cliente tenha "
                                    "restrição."),
                                QString(),
                                erp::ui::MB_YESNO | erp::ui::MB_ICONQUESTION)
            != erp::ui::IDYES)
            erp::abort();
        if (c.state() == DataSetState::Browse)
            c.edit();
        // The user's consent is kept in the order as "F", so the question does not come up again
        // for it on the next run.
        c.fieldByName(QStringLiteral("SITUACAO_SINTEGRA")).setValue(Value("F"));
    }

    const double pedido = campo(c, "SEQUENCIAL_PEDIDO").toDouble();
    if (habilitado) {
        // The query is kept in the window rather than in this method because b_ComposicaoClick
        // later takes the unit type from its current row.
        if (!Q_boletim_ocorrencia_dev_item)
            Q_boletim_ocorrencia_dev_item = std::make_unique<Query>(&DataBase());
        Query &bo = *Q_boletim_ocorrencia_dev_item;
        bo.close();
        // Lines of the report that agree in product, units, prices and shipping mode are added
        // together. An item belongs to this order when its own destination customer is the order's
        // customer; an item without one counts for the customer of the report's original order.
        // One report can thus be split over orders for several customers.
        bo.setSqlText(QStringLiteral(R"(
SELECT /*PRG# 8339*/ I.SEQUENCIAL_PRODUTO, SUM(I.PESO) AS PESO_BO, SUM(I.QUANTIDADE) AS QUANTIDADE_BO,
       I.CODIGO_UNIDADE_MEDIDA AS CODIGO_UNIDADE_MEDIDA_BO, I.TIPO_UNIDADE_MEDIDA, I.VALOR_UNITARIO,
       I.VALOR_UNITARIO_TABELA, I.UNIDADE_MEDIDA_FATURAMENTO, I.VALOR_UNITARIO_FATURAMENTO,
       I.SEQUENCIAL_PRODUTO_FATURAMENTO, SUM(I.QUANTIDADE_FATURAMENTO) AS QUANTIDADE_FATURAMENTO,
       I.MODO_EMBARQUE, B.RASTREABILIDADE_REFATURAMENTO, I.CLIENTE_DESTINO_REFATURAMENTO
  FROM NUVRA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I
  JOIN NUVRA_VEN.BOLETIM_OCORRENCIA_DEV B
    ON B.ID_BOLETIM_OCORRENCIA_DEV = I.ID_BOLETIM_OCORRENCIA_DEV
  LEFT JOIN NUVRA_VEN.PEDIDO PO ON PO.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO
 WHERE I.ID_BOLETIM_OCORRENCIA_DEV = :ID_BOLETIM_OCORRENCIA_DEV
   AND COALESCE(I.CLIENTE_DESTINO_REFATURAMENTO, PO.CODIGO_CLIENTE) = :CLIENTE_REFATURAMENTO
 GROUP BY I.SEQUENCIAL_PRODUTO, I.CODIGO_UNIDADE_MEDIDA, I.TIPO_UNIDADE_MEDIDA, I.VALOR_UNITARIO,
          I.VALOR_UNITARIO_TABELA, I.UNIDADE_MEDIDA_FATURAMENTO, I.VALOR_UNITARIO_FATURAMENTO,
          I.SEQUENCIAL_PRODUTO_FATURAMENTO, I.MODO_EMBARQUE, B.RASTREABILIDADE_REFATURAMENTO,
          I.CLIENTE_DESTINO_REFATURAMENTO
 ORDER BY I.SEQUENCIAL_PRODUTO, I.VALOR_UNITARIO)"));
        bo.setParam(QStringLiteral("ID_BOLETIM_OCORRENCIA_DEV"), Value(idBoletim));
        bo.setParam(QStringLiteral("CLIENTE_REFATURAMENTO"), campo(c, "CODIGO_CLIENTE"));
        bo.open();
        for (bo.first(); !bo.eof(); bo.next()) {
            const Value produto = campo(bo, "SEQUENCIAL_PRODUTO");
            const Value permite = primeiroValor(
                {QStringLiteral(
                    "SELECT /*PRG #270*/ PERMITE_CARREGAR_PRODUCAO_DIA FROM "
                    "NUVRA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO")},
                {{QStringLiteral("SEQUENCIAL_PRODUTO"), produto}});
            Value existente;
            try {
                // The key goes into the filter as a whole number because QString::number on a
                // double keeps six significant digits: 1234567 would come out as 1.23457e+06 and
                // match no order.
                existente = BuscaValorChave(QStringLiteral("NUVRA_VEN.ITEM_PEDIDO"),
                                            QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"),
                                            QStringLiteral("SEQUENCIAL_PRODUTO"),
                                            QStringLiteral(" SEQUENCIAL_PEDIDO = ")
                                                + QString::number(static_cast<qint64>(pedido)),
                                            produto);
            } catch (const erp::Error &) {
            }
            // A product already in the order is skipped, so pressing the button again does not
            // enter it twice. A lookup that fails with an error leaves the value null and counts
            // as not found.
            if (!existente.isNull())
                continue;
            // What is still to be re-invoiced is asked of the database for this report, product
            // and destination customer, instead of taking the report's full quantity.
            auto saldo
                = abre({QStringLiteral(
                           "SELECT P_QUANTIDADE_REFATURAR, P_PESO_REFATURAR, "
                           "P_QTDE_PESO_BRUTO_REFATURA FROM "
                           "NUVRA_VEN.PKG_BOLETIM_PEDIDO_REFATURADO__QUANTIDADEREFATURAMENTO("
                           ":P_ID_BOLETIM_OCORRENCIA, :P_SEQUENCIAL_PRODUTO, "
                           ":P_SEQUENCIAL_PEDIDO_REFATURA, :P_CLIENTE_DESTINO)")},
                       {{QStringLiteral("P_ID_BOLETIM_OCORRENCIA"), Value(idBoletim)},
                        {QStringLiteral("P_SEQUENCIAL_PRODUTO"), produto},
                        {QStringLiteral("P_SEQUENCIAL_PEDIDO_REFATURA"), Value(0)},
                        {QStringLiteral("P_CLIENTE_DESTINO"),
                         campo(bo, "CLIENTE_DESTINO_REFATURAMENTO")}});
            const double quantidade = campo(*saldo, "P_QUANTIDADE_REFATURAR").toDouble();
            const double peso = campo(*saldo, "P_PESO_REFATURAR").toDouble();
            // Both the quantity and the weight must have something left; a product with either of
            // them used up is not copied.
            if (quantidade <= 0 || peso <= 0)
                continue;
            const bool porPeso = campo(bo, "TIPO_UNIDADE_MEDIDA").toString() == QStringLiteral("P");
            // Unit type "P" orders by weight. With 10 units weighing 185.5 left, a "P" product
            // gets an item quantity of 185.5 and any other type gets 10.
            const double qtdeItem = porPeso ? peso : quantidade;
            // Goods go by lot when the report asks for traceability and the product's shipping
            // mode is not "B". Such an item is stored with mode "L", its quantity locked and
            // nothing shipped yet; any other gets mode "B", no lock and the whole balance as
            // shipped.
            const bool porLote = campo(bo, "RASTREABILIDADE_REFATURAMENTO").toDouble() != 0
                                 && campo(bo, "MODO_EMBARQUE").toString() != QStringLiteral("B");
            Value qtdeFaturamento;
            // The report's billing quantity only decides whether there is one at all. The value
            // stored is the report's summed weight when the unit is KG and its summed quantity
            // otherwise; without a billing quantity the field stays null.
            if (!campo(bo, "QUANTIDADE_FATURAMENTO").isNull())
                qtdeFaturamento = campo(bo, "CODIGO_UNIDADE_MEDIDA_BO").toString()
                                          != QStringLiteral("KG")
                                      ? campo(bo, "QUANTIDADE_BO")
                                      : campo(bo, "PESO_BO");
            Query &inc = *Q_IncluirItemRefaturamento;
            try {
                const double chave = ProximoSequencial(QStringLiteral("NUVRA_VEN.SQ_ITEM_PEDIDO"));
                // The query is opened for the first product only; the following ones are inserted
                // into the same open dataset.
                if (!inc.isActive()) {
                    inc.setParam(QStringLiteral("P_SEQUENCIAL_PEDIDO"), Value(pedido));
                    inc.open();
                }
                // A row still in insertion is reused instead of starting a second one.
                if (inc.state() != DataSetState::Insert)
                    inc.insert();
                auto poe = [&inc](const char *nome, const Value &v) {
                    inc.fieldByName(QString::fromLatin1(nome)).setValue(v);
                };
                poe("SEQUENCIAL_ITEM_PEDIDO", Value(chave));
                poe("SEQUENCIAL_PEDIDO", Value(pedido));
                poe("SEQUENCIAL_PRODUTO", produto);
                // This quantity is also what the limit check and the order's total multiply by the
                // unit price, so it has to be set before the post.
                poe("QUANTIDADE", Value(qtdeItem));
                poe("QUANTIDADE_PESO_BRUTO", campo(*saldo, "P_QTDE_PESO_BRUTO_REFATURA"));
                poe("VALOR_UNITARIO", campo(bo, "VALOR_UNITARIO"));
                poe("VALOR_UNITARIO_TABELA", campo(bo, "VALOR_UNITARIO_TABELA"));
                poe("TIPO_UNIDADE_MEDIDA", campo(bo, "TIPO_UNIDADE_MEDIDA"));
                poe("PERMITE_CARREGAR_PRODUCAO_DIA", permite);
                poe("MODO_EMBARQUE", Value(porLote ? "L" : "B"));
                poe("TRAVA_QTDE_ITEM_REFATURADO", Value(porLote ? 1 : 0));
                poe("QUANTIDADE_EXPEDIDO", Value(porLote ? 0.0 : quantidade));
                poe("QUANTIDADE_PESO", Value(porLote ? 0.0 : peso));
                poe("UNIDADE_MEDIDA_FATURAMENTO", campo(bo, "UNIDADE_MEDIDA_FATURAMENTO"));
                poe("VALOR_UNITARIO_FATURAMENTO", campo(bo, "VALOR_UNITARIO_FATURAMENTO"));
                poe("SEQUENCIAL_PRODUTO_FATURAMENTO", campo(bo, "SEQUENCIAL_PRODUTO_FATURAMENTO"));
                poe("QUANTIDADE_FATURAMENTO", qtdeFaturamento);
                // The post sets off the whole chain: limit check, insert under the order's lock,
                // and the sum added to the order's total. Each product is therefore stored by
                // itself, and an error at a later one does not take back those before it.
                inc.post();
            } catch (const erp::Error &) {
                // A row the database refused is not kept for a later apply.
                if (inc.state() == DataSetState::Insert)
                    inc.cancel();
                // A row that was posted but failed on its way to the database is no longer in
                // insertion; it sits among the pending updates and is dropped from there.
                if (inc.updatesPending())
                    inc.cancelUpdates();
                reabreItens();
                // The first failure ends the copying, and the remaining products are not tried.
                break;
            }
        }
        if (!bo.isEmpty()) {
            bo.first();
            // The traceability flag belongs to the report, not to its items, so the first row
            // answers for them all. Without traceability the items were entered as shipped, and
            // the order is marked as shipped to match.
            if (campo(bo, "RASTREABILIDADE_REFATURAMENTO").toDouble() == 0)
                EscreveNoPedido(
                    Value(pedido),
                    {},
                    [&] {
                        executa(QStringLiteral("UPDATE /*PRG #270*/ NUVRA_VEN.PEDIDO SET "
                                               "EXPEDIDO = 1 WHERE SEQUENCIAL_PEDIDO = "
                                               ":SEQUENCIAL_PEDIDO"),
                                {{QStringLiteral("SEQUENCIAL_PEDIDO"), Value(pedido)}});
                    },
                    &Cabecalho());
        }
    }
    // Reached with the button disabled or after a failed product as well, so the grid and the
    // weights show what is stored.
    reabreItens();
    reabrePeso();
}

void TF_DigitacaoPedidoDetalhe::b_ComposicaoClick()
{
    Query &it = *Q_Item_Pedido;
    // An item still being inserted has no stored row to replace, so the method leaves quietly, as
    // it does with no item or a disabled button.
    if (!b_Composicao->isEnabled() || it.isEmpty() || it.state() == DataSetState::Insert)
        return;
    Query &c = Cabecalho();
    if (emEdicao(c)) {
        // Pending changes to the order are saved first, since the replacement below works directly
        // on the database. The order then returns to edit.
        Grava();
        Boletim.pedido = &c;
        c.edit();
    }
    // The components are read before anything is deleted, so a product without any is reported and
    // its item stays untouched.
    auto composicao
        = abre({QStringLiteral("SELECT /*PRG# 8339*/ SEQUENCIAL_PRODUTO_ITEM AS "
                               "SEQUENCIAL_PRODUTO_FILHO, QUANTIDADE FROM NUVRA_VEN.COMPOSICAO "
                               "WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO ORDER BY "
                               "ID_COMPOSICAO")},
               {{QStringLiteral("SEQUENCIAL_PRODUTO"), campo(it, "SEQUENCIAL_PRODUTO")}});
    if (composicao->isEmpty()) {
        erp::ui::messageDlg(QStringLiteral("Este produto não possui composição!"),
                            Icon::Information,
                            {Result::Ok});
        erp::abort();
    }
    // The children take the unit type of the report's product last read; before any was read,
    // the replaced item's own.
    const Value tipo = Q_boletim_ocorrencia_dev_item && Q_boletim_ocorrencia_dev_item->isActive()
                               && !Q_boletim_ocorrencia_dev_item->isEmpty()
                           ? campo(*Q_boletim_ocorrencia_dev_item, "TIPO_UNIDADE_MEDIDA")
                           : primeiroValor({QStringLiteral(
                                               "SELECT /*PRG# 8339*/ TIPO_UNIDADE_MEDIDA FROM "
                                               "NUVRA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO "
                                               "= :SEQUENCIAL_ITEM_PEDIDO")},
                                           {{QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"),
                                             campo(it, "SEQUENCIAL_ITEM_PEDIDO")}});
    // The order's key and the unit type are settled before the transaction, because once the item
    // is deleted its row can no longer be asked for them.
    const Value pedido = campo(c, "SEQUENCIAL_PEDIDO");
    // The item goes with its components in place, or stays.
    try {
        DataBase().transact([&] {
            // The components go in after the item they replace, within the same transaction: an
            // error at any component also undoes this deletion in the database.
            it.deleteRecord();
            for (composicao->first(); !composicao->eof(); composicao->next()) {
                const Value filho = campo(*composicao, "SEQUENCIAL_PRODUTO_FILHO");
                const Value permite
                    = primeiroValor({QStringLiteral(
                                        "SELECT /*PRG# 8339*/ PERMITE_CARREGAR_PRODUCAO_DIA FROM "
                                        "NUVRA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = "
                                        ":SEQUENCIAL_PRODUTO")},
                                    {{QStringLiteral("SEQUENCIAL_PRODUTO"), filho}});
                // Each component enters with quantity and price 0, to be filled in later, and with
                // shipping mode 'B'. The insert goes straight to the table and not through
                // Q_IncluirItemRefaturamento, so no limit is checked and the order's total does
                // not change; at zero value there would be nothing to add.
                executa(QStringLiteral(R"(
INSERT /*PRG# 8339*/ INTO NUVRA_VEN.ITEM_PEDIDO
       (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, VALOR_UNITARIO,
        TIPO_UNIDADE_MEDIDA, MODO_EMBARQUE, PERMITE_CARREGAR_PRODUCAO_DIA)
VALUES (:SEQUENCIAL_ITEM_PEDIDO, :SEQUENCIAL_PEDIDO, :SEQUENCIAL_PRODUTO, 0, 0,
        :TIPO_UNIDADE_MEDIDA, 'B', :PERMITE_CARREGAR_PRODUCAO_DIA))"),
                        {{QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"),
                          Value(ProximoSequencial(QStringLiteral("NUVRA_VEN.SQ_ITEM_PEDIDO")))},
                         {QStringLiteral("SEQUENCIAL_PEDIDO"), pedido},
                         {QStringLiteral("SEQUENCIAL_PRODUTO"), filho},
                         {QStringLiteral("TIPO_UNIDADE_MEDIDA"), tipo},
                         {QStringLiteral("PERMITE_CARREGAR_PRODUCAO_DIA"), permite}});
            }
        });
    } catch (...) {
        // The item may already be gone from the dataset although the database has kept it, so the
        // lists are read again before the error goes on. Catching everything makes this hold for
        // errors of any type.
        reabreItens();
        reabrePeso();
        throw;
    }
    reabreItens();
    reabrePeso();
}
