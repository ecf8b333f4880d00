// Re-invoicing a returns report from the order window: the report's products copied into the
// order on a load of its own, the load shared by the report's open orders, the registry status,
// the undo of an order the load could not take, the customer's limits, and a composed item
// replaced by its components.
#include "PedidoFixture.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"

#include <QPushButton>

#include <functional>
#include <memory>

namespace erp::test {
namespace {

class RefaturamentoTest : public PedidoTest
{
protected:
    void TearDown() override
    {
        janelaAberta.reset();
        veiculo.reset();
        principal.reset();
        PedidoTest::TearDown();
    }

    /// An open order typed from a returns report.
    qint64 pedidoAberto()
    {
        Pedido p;
        p.fechado = 0;
        p.situacao = QStringLiteral("E");
        return pedido(p);
    }

    /// A returns report for the scenario's customer, pending re-invoicing.
    qint64 boletim(int rastreabilidade = 0)
    {
        return sql(QStringLiteral("INSERT INTO nuvra_ven.boletim_ocorrencia_dev (refaturamento, "
                                  "rastreabilidade_refaturamento, pendente_refaturamento) VALUES "
                                  "(1, $1, 1) RETURNING id_boletim_ocorrencia_dev"),
                   {rastreabilidade})
            .toInt();
    }

    /// A product line of a report.
    void devolvido(qint64 bo,
                   qint64 produto,
                   double quantidade,
                   double peso,
                   const QString &tipo,
                   double valor,
                   const QString &modo = QStringLiteral("L"))
    {
        sql(QStringLiteral(
                "INSERT INTO nuvra_ven.boletim_ocorrencia_dev_item (id_boletim_ocorrencia_dev, "
                "sequencial_produto, quantidade, peso, peso_bruto, codigo_unidade_medida, "
                "tipo_unidade_medida, valor_unitario, valor_unitario_tabela, modo_embarque, "
                "cliente_destino_refaturamento) VALUES ($1, $2, $3, $4, $4 + 1, 'KG', $5, $6, $6, "
                "$7, $8)"),
            {bo, produto, quantidade, peso, tipo, valor, modo, c->clientePadrao});
    }

    /// The order window on an order of origin "BO", with the report's windows given to it.
    TF_DigitacaoPedidoDetalhe &janela(qint64 pedido,
                                      qint64 bo,
                                      const QString &placa = QStringLiteral("ABC1234"),
                                      const QString &uf = QStringLiteral("SC"))
    {
        TF_DigitacaoPedidoDetalhe &j = PedidoTest::janela(pedido, QStringLiteral("BO"));
        veiculo = std::make_unique<db::Query>(&DataBase());
        veiculo->setSqlText(QStringLiteral(
            "SELECT CAST(:UF AS varchar) AS UF_PLACA, 77 AS CODIGO_VEICULO, CAST(:PLACA AS "
            "varchar) AS "
            "PLACA_VEICULO, CAST(NULL AS varchar) AS PLACA_CARRETA, CAST('XY12' AS varchar) AS "
            "PLACA_CARRETA2, CAST('L-9' AS varchar) AS NUMERO_LACRE, CAST(NULL AS numeric) AS "
            "SEQUENCIAL_TRANSPORTADORA"));
        veiculo->setParam(QStringLiteral("UF"), Value(uf));
        veiculo->setParam(QStringLiteral("PLACA"), Value(placa));
        veiculo->open();
        principal = std::make_unique<db::Query>(&DataBase());
        principal->setSqlText(QStringLiteral(
            "SELECT id_boletim_ocorrencia_dev, pendente_refaturamento, "
            "CAST(NULL AS varchar) AS desc_rafaturamento FROM nuvra_ven.boletim_ocorrencia_dev "
            "WHERE id_boletim_ocorrencia_dev = :ID"));
        principal->setParam(QStringLiteral("ID"), Value(bo));
        principal->setCachedUpdates(true);
        principal->open();
        j.Boletim.idBoletim = Value(bo);
        j.Boletim.veiculo = veiculo.get();
        j.Boletim.principal = principal.get();
        m_dialogs.clearRecords();
        c->comoAdministrador();
        return j;
    }

    /// Runs a command of the window as the scenario's user; the test's own statements run as the
    /// administrator again afterwards.
    void comoUsuario(const std::function<void()> &acao)
    {
        c->comoUsuario();
        try {
            acao();
        } catch (...) {
            c->comoAdministrador();
            throw;
        }
        c->comoAdministrador();
    }
    void adiciona(TF_DigitacaoPedidoDetalhe &j)
    {
        comoUsuario([&] { j.B_AdicionaItens->click(); });
    }

    /// The stored items of an order, one text per product in product order.
    QString itens(qint64 pedido)
    {
        return sql(QStringLiteral(
                       "SELECT string_agg(concat_ws('|', CASE sequencial_produto WHEN $2 THEN 'UN' "
                       "WHEN $3 THEN 'KG' END, coalesce(quantidade::float8::text, '-'), "
                       "coalesce(valor_unitario::float8::text, '-'), coalesce(tipo_unidade_medida, "
                       "'-'), coalesce(modo_embarque, '-'), "
                       "coalesce(trava_qtde_item_refaturado::text, "
                       "'-'), coalesce(expedido::text, '-'), "
                       "coalesce(quantidade_expedido::float8::text, "
                       "'-'), coalesce(quantidade_peso::float8::text, '-'), "
                       "coalesce(quantidade_peso_bruto::float8::text, '-')), ' ; ' ORDER BY "
                       "sequencial_produto) "
                       "FROM nuvra_ven.item_pedido WHERE sequencial_pedido = $1"),
                   {pedido, produtoPeca, produtoUnidade})
            .toString();
    }

    Value doPedido(qint64 pedido, const QString &coluna)
    {
        return sql(QStringLiteral("SELECT %1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1")
                       .arg(coluna),
                   {pedido});
    }

    Value doRomaneio(const Value &romaneio, const QString &coluna)
    {
        return sql(QStringLiteral(
                       "SELECT %1 FROM nuvra_ven.romaneio WHERE sequencial_romaneio = $1")
                       .arg(coluna),
                   {romaneio});
    }

    std::unique_ptr<db::Query> veiculo;
    std::unique_ptr<db::Query> principal;
};

// The copy by traceability: off, each item is shipped at once with what is left to re-invoice and
// the whole order is marked shipped; on, the items wait for loading with their quantity locked.
// Either way a weight-sold item takes the weight as its quantity, a unit-sold one the quantity,
// and the order ends closed on a released and shipped load, linked to the report.
TEST_F(RefaturamentoTest, CopiesTheReportsProductsOntoALoad)
{
    struct Caso
    {
        const char *nome;
        int rastreabilidade;
        QString itens;
        int expedido;
    };
    const Caso casos[] = {
        {"traceability off", 0, QStringLiteral("KG|20|5|P|B|0|1|2|20|21 ; UN|4|3|U|B|0|1|4|2|3"), 1},
        {"traceability on", 1, QStringLiteral("KG|20|5|P|L|1|1|0|0|21 ; UN|4|3|U|L|1|1|0|0|3"), 0},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const qint64 bo = boletim(k.rastreabilidade);
        devolvido(bo, produtoPeca, 4, 2, QStringLiteral("U"), 3);
        devolvido(bo, produtoUnidade, 2, 20, QStringLiteral("P"), 5);
        const qint64 p = pedidoAberto();
        TF_DigitacaoPedidoDetalhe &j = janela(p, bo);
        ASSERT_TRUE(j.B_AdicionaItens->isEnabled());
        adiciona(j);
        EXPECT_TRUE(m_dialogs.messages().isEmpty());
        EXPECT_EQ(itens(p).toStdString(), k.itens.toStdString());
        EXPECT_EQ(doPedido(p, QStringLiteral("coalesce(expedido, 0)")).toInt(), k.expedido);
        EXPECT_EQ(doPedido(p, QStringLiteral("fechado")).toInt(), 1);
        EXPECT_EQ(doPedido(p, QStringLiteral("ordem_carregamento")).toInt(), 0);
        const Value romaneio = doPedido(p, QStringLiteral("sequencial_romaneio"));
        ASSERT_FALSE(romaneio.isNull());
        EXPECT_EQ(doRomaneio(romaneio,
                             QStringLiteral("concat_ws('|', liberado, expedido, placa_veiculo, "
                                            "placa_carreta, placa_carreta2, uf_placa, "
                                            "numero_lacre, codigo_veiculo, codigo_empresa)"))
                      .toString(),
                  QStringLiteral("1|1|ABC 1234|XY12|SC|L-9|77|%1").arg(c->empresa));
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.boletim_pedido_refaturado "
                                     "WHERE id_boletim_ocorrencia_dev = $1 AND sequencial_pedido "
                                     "= $2 AND sequencial_romaneio = $3"),
                      {bo, p, romaneio})
                      .toInt(),
                  1);
        EXPECT_DOUBLE_EQ(j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat(),
                         4 * 3 + 20 * 5);
    }
}

// A product already in the order is not copied again, and one with nothing left to re-invoice
// (an earlier order of the report carries all of it) is skipped.
TEST_F(RefaturamentoTest, SkipsProductsPresentOrNothingLeft)
{
    const qint64 bo = boletim();
    devolvido(bo, produtoPeca, 4, 2, QStringLiteral("U"), 3);
    devolvido(bo, produtoUnidade, 2, 20, QStringLiteral("P"), 5);
    const qint64 anterior = pedidoAberto();
    item(anterior, 20, 5, 0, {}, Value(20), QStringLiteral("P"), {}, produtoUnidade);
    sql(QStringLiteral(
            "INSERT INTO nuvra_ven.boletim_pedido_refaturado (id_boletim_ocorrencia_dev, "
            "sequencial_pedido) VALUES ($1, $2)"),
        {bo, anterior});
    const qint64 p = pedidoAberto();
    item(p, 9, 1, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    adiciona(janela(p, bo));
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.item_pedido WHERE "
                                 "sequencial_pedido = $1"),
                  {p})
                  .toInt(),
              1);
}

// The report's open re-invoiced order lends its load to the next; once it is invoiced, or its
// exit invoice cancelled, the next order gets a new load. A plate whose trimmed text is not seven
// characters long is stored as it came.
TEST_F(RefaturamentoTest, SharesTheLoadUntilTheOrderIsInvoiced)
{
    const qint64 bo = boletim();
    devolvido(bo, produtoPeca, 4, 2, QStringLiteral("U"), 3);
    const qint64 primeiro = pedidoAberto();
    adiciona(janela(primeiro, bo, QStringLiteral(" ABCD1234")));
    const Value carga = doPedido(primeiro, QStringLiteral("sequencial_romaneio"));
    ASSERT_FALSE(carga.isNull());
    EXPECT_EQ(doRomaneio(carga, QStringLiteral("placa_veiculo")).toString(),
              QStringLiteral(" ABCD1234"));

    const qint64 segundo = pedidoAberto();
    adiciona(janela(segundo, bo));
    EXPECT_EQ(doPedido(segundo, QStringLiteral("sequencial_romaneio")).toDouble(), carga.toDouble());

    // What ends a load's use: its orders invoiced, or their exit invoices cancelled.
    const std::function<void(qint64)> baixas[] = {
        [&](qint64 pedido) {
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET situacao = 'F' WHERE "
                               "sequencial_pedido = $1"),
                {pedido});
        },
        [&](qint64 pedido) {
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET data_faturamento = localtimestamp(0) "
                               "WHERE sequencial_pedido = $1"),
                {pedido});
            c->notaSaida(pedido, QStringLiteral("C"));
        },
    };
    Value anterior = carga;
    QList<qint64> naCarga{primeiro, segundo};
    for (const auto &baixa : baixas) {
        for (qint64 pedido : naCarga)
            baixa(pedido);
        const qint64 outro = pedidoAberto();
        adiciona(janela(outro, bo));
        const Value nova = doPedido(outro, QStringLiteral("sequencial_romaneio"));
        ASSERT_FALSE(nova.isNull());
        EXPECT_NE(nova.toDouble(), anterior.toDouble());
        anterior = nova;
        naCarga = {outro};
    }
}

// Tying an order to its load again keeps the one link row of the report, load and order; the
// popup item adds the report's products as the button does.
TEST_F(RefaturamentoTest, TyingAgainKeepsOneLinkRow)
{
    const qint64 bo = boletim();
    devolvido(bo, produtoPeca, 4, 2, QStringLiteral("U"), 3);
    const qint64 p = pedidoAberto();
    TF_DigitacaoPedidoDetalhe &j = janela(p, bo);
    comoUsuario(
        [&] { j.findChild<forms::MenuItem *>(QStringLiteral("IncluirProdutoBoletim1"))->Click(); });
    EXPECT_EQ(itens(p), QStringLiteral("UN|4|3|U|B|0|1|4|2|3"));
    comoUsuario([&] { j.GeraRomaneioRefaturamento(bo, p); });
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.boletim_pedido_refaturado "
                                 "WHERE id_boletim_ocorrencia_dev = $1"),
                  {bo})
                  .toInt(),
              1);
}

// The registry status: a blocked customer stops the copy with its message after the load was
// made; a customer not consulted goes on only after Yes, and the order becomes enabled by hand.
TEST_F(RefaturamentoTest, TheRegistryStatusStopsOrAsks)
{
    struct Caso
    {
        const char *nome;
        QString situacao;
        ui::Result resposta;
        bool copia;
        QString depois;
    };
    const Caso casos[] = {
        {"blocked", QStringLiteral("B"), ui::Result::None, false, QStringLiteral("B")},
        {"not consulted, No", QStringLiteral("N"), ui::Result::No, false, QStringLiteral("N")},
        {"not consulted, Yes", QStringLiteral("N"), ui::Result::Yes, true, QStringLiteral("F")},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const qint64 bo = boletim();
        devolvido(bo, produtoPeca, 4, 2, QStringLiteral("U"), 3);
        const qint64 p = pedidoAberto();
        TF_DigitacaoPedidoDetalhe &j = janela(p, bo);
        j.Cabecalho().fieldByName(QStringLiteral("SITUACAO_SINTEGRA")).setValue(Value(k.situacao));
        if (k.resposta != ui::Result::None)
            m_dialogs.pushAnswer(k.resposta);
        if (k.copia)
            adiciona(j);
        else
            EXPECT_THROW(comoUsuario([&] { j.B_AdicionaItensClick(); }), erp::Abort);
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        if (k.situacao == QStringLiteral("B")) {
            EXPECT_EQ(m_dialogs.lastMessage().text,
                      QStringLiteral("Operação não permitida! O Cliente está com a Situação "
                                     "Bloqueado na Sefaz."));
        }
        EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("SITUACAO_SINTEGRA")).asString(),
                  k.depois);
        EXPECT_FALSE(doPedido(p, QStringLiteral("sequencial_romaneio")).isNull());
        EXPECT_EQ(itens(p).isEmpty(), !k.copia);
    }
}

// A load that cannot be made undoes the order whole: the order, its items and its links go, no
// load is left, the report is no longer pending, and the user reads why.
TEST_F(RefaturamentoTest, ALoadThatFailsUndoesTheOrder)
{
    const qint64 bo = boletim();
    devolvido(bo, produtoPeca, 4, 2, QStringLiteral("U"), 3);
    const qint64 p = pedidoAberto();
    item(p, 1, 1);
    // Loads this test's transaction wrote (released savepoints included): other tests commit
    // loads of their own meanwhile, so the table's whole count is no measure.
    const QString cargasDoTeste = QStringLiteral(
        "SELECT count(*) FROM nuvra_ven.romaneio r WHERE pg_xact_status(((pg_current_xact_id()"
        "::text::bigint >> 32 << 32) + r.xmin::text::bigint)::text::xid8) = 'in progress'");
    const Value cargas = sql(cargasDoTeste);
    // a state of the plate longer than its column refuses the load
    TF_DigitacaoPedidoDetalhe &j = janela(p, bo, QStringLiteral("ABC1234"), QStringLiteral("XXX"));
    principal->edit();
    adiciona(j);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.lastMessage().text.startsWith(
        QStringLiteral("Não foi possível incluir o pedido. \rProblemas ao Gerar o Romaneio! \r")))
        << m_dialogs.lastMessage().text.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.pedido WHERE sequencial_pedido = "
                                 "$1"),
                  {p})
                  .toInt(),
              0);
    EXPECT_EQ(itens(p), QString());
    EXPECT_EQ(sql(cargasDoTeste).toInt(), cargas.toInt());
    EXPECT_EQ(sql(QStringLiteral("SELECT pendente_refaturamento FROM "
                                 "nuvra_ven.boletim_ocorrencia_dev WHERE "
                                 "id_boletim_ocorrencia_dev = $1"),
                  {bo})
                  .toInt(),
              0);
    EXPECT_EQ(principal->fieldByName(QStringLiteral("DESC_RAFATURAMENTO")).asString(),
              QStringLiteral("SIM"));
}

// An item above the customer's per-order limit is refused with the limit's message; the copy
// stops there, storing nothing and leaving the order's total as it was.
TEST_F(RefaturamentoTest, TheOrderLimitStopsTheCopy)
{
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET limite_pedido = 1 WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    const qint64 bo = boletim();
    devolvido(bo, produtoPeca, 4, 2, QStringLiteral("U"), 3);
    const qint64 p = pedidoAberto();
    TF_DigitacaoPedidoDetalhe &j = janela(p, bo);
    const double total = j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
    adiciona(j);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.lastMessage().text,
              QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !"));
    EXPECT_EQ(itens(p), QString());
    EXPECT_DOUBLE_EQ(j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat(), total);
}

// An item the database refuses (its invoicing product does not exist) stops the copy without a
// message of its own: nothing of it is stored or left waiting to be stored, the products after it
// are not copied, and the order's total is as it was.
TEST_F(RefaturamentoTest, AnItemTheDatabaseRefusesStopsTheCopy)
{
    const qint64 bo = boletim();
    devolvido(bo, produtoUnidade, 2, 20, QStringLiteral("P"), 5);
    devolvido(bo, produtoPeca, 4, 2, QStringLiteral("U"), 3);
    // a key no product has, also on a database that holds the demo's (the next keys are the ones
    // the tests beside this one are creating products with)
    sql(QStringLiteral("UPDATE nuvra_ven.boletim_ocorrencia_dev_item SET "
                       "sequencial_produto_faturamento = -1 WHERE id_boletim_ocorrencia_dev = $1 "
                       "AND sequencial_produto = $2"),
        {bo, produtoUnidade});
    const qint64 p = pedidoAberto();
    TF_DigitacaoPedidoDetalhe &j = janela(p, bo);
    const double total = j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
    adiciona(j);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(itens(p), QString());
    EXPECT_FALSE(j.Q_IncluirItemRefaturamento->updatesPending());
    EXPECT_DOUBLE_EQ(j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat(), total);
}

// A composed item gives way to its components at zero quantity and price, shipped in bulk; an
// item without components stays, with its message.
TEST_F(RefaturamentoTest, ReplacesAComposedItemByItsComponents)
{
    const qint64 bo = boletim();
    const qint64 p = pedidoAberto();
    item(p, 3, 7, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    TF_DigitacaoPedidoDetalhe &j = janela(p, bo);
    ASSERT_TRUE(j.b_Composicao->isEnabled());
    EXPECT_THROW(comoUsuario([&] { j.b_ComposicaoClick(); }), erp::Abort);
    EXPECT_EQ(m_dialogs.lastMessage().text, QStringLiteral("Este produto não possui composição!"));
    EXPECT_EQ(itens(p), QStringLiteral("UN|3|7|U|-|0|0|-|-|-"));

    sql(QStringLiteral("INSERT INTO nuvra_ven.composicao (sequencial_produto, "
                       "sequencial_produto_item, quantidade) VALUES ($1, $2, 5), ($1, $1, 2)"),
        {produtoPeca, produtoUnidade});
    comoUsuario([&] { j.b_ComposicaoClick(); });
    EXPECT_EQ(itens(p).toStdString(), "KG|0|0|U|B|0|-|-|-|- ; UN|0|0|U|B|0|-|-|-|-");
}

} // namespace
} // namespace erp::test
