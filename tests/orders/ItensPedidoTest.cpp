// The order's items: the item window, the item commands of the order window, the item save checks
// and what follows a saved or deleted item.
#include "PedidoFixture.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "orders/PedidoDetalheSql.h"
#include "orders/TravaPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <functional>

#include <libpq-fe.h>
#include <memory>

namespace erp::test {
namespace {

class ItensPedidoTest : public PedidoTest
{
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        // A number of its own: the table checks find a table by its number, and the tests that
        // commit their scenario make their tables visible to the tests running beside them.
        tabela = sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco (numero_tabela, descricao, "
                                    "codigo_empresa, tipo_preco) VALUES ($2, 'Tabela', $1, 'UN') "
                                    "RETURNING sequencial_tabela_preco"),
                     {c->empresa, c->chave()})
                     .toInt();
        // The orders move to this table: the agent's own tables are this one alone.
        sql(QStringLiteral("DELETE FROM nuvra_ven.tabela_preco_representante WHERE "
                           "sequencial_tabela_preco = $1"),
            {tabelaPadrao});
        tabelaDoAgente(tabela);
        sql(QStringLiteral("INSERT INTO nuvra_ven.item_preco (sequencial_tabela_preco, "
                           "sequencial_produto, preco, preco_minimo, preco_maximo) VALUES ($1, $2, "
                           "10, 8, 20)"),
            {tabela, produtoPeca});
        sql(QStringLiteral("INSERT INTO nuvra_ven.linha_representante (codigo_representante, "
                           "sequencial_linha) VALUES ($1, $2)"),
            {c->representantePadrao, linha});
        sql(QStringLiteral("UPDATE nuvra_ven.produto SET tipo_unidade_expedicao = 'U', "
                           "forma_expedicao_padrao = 'B' WHERE sequencial_produto = $1"),
            {produtoPeca});
        codigoPeca = sql(QStringLiteral("SELECT codigo_produto FROM nuvra_ven.produto WHERE "
                                        "sequencial_produto = $1"),
                         {produtoPeca})
                         .toInt();
    }

    /// An open order on the test's price table, listed alone as the order list's change command
    /// lists it.
    TF_DigitacaoPedido &listaDoPedido(qint64 pedido)
    {
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET fechado = 0, sequencial_tabela_preco = $2 "
                           "WHERE sequencial_pedido = $1"),
            {pedido, tabela});
        return PedidoTest::listaDoPedido(pedido, QStringLiteral("CA"));
    }

    /// Runs the order window on the list's order; `dentro` sees the shown window.
    void abreJanela(TF_DigitacaoPedido &l,
                    const std::function<void(TF_DigitacaoPedidoDetalhe &)> &dentro)
    {
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
            abriu = true;
            auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
            dentro(j);
            // the window only closes here: leaving's checks and question have tests of their own
            j.onCloseQuery = nullptr;
            j.exibeMensagem = false;
            j.B_Sair->Click();
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
        EXPECT_TRUE(abriu);
    }

    /// Types an item in the item window the add command opens and saves it; a refused save
    /// leaves the window with the row, which it then drops.
    void digitaItem(double quantidade,
                    double unitario,
                    bool *recusado = nullptr,
                    std::function<void(db::Query &)> ajusta = {},
                    bool semSaidaDosCampos = false)
    {
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [=, this](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
            db::Query &it = *d.MainTable;
            try {
                it.fieldByName(QStringLiteral("CODIGO_PRODUTO")).setValue(Value(codigoPeca));
                d.MostraItem();
                d.Codigo_ProdutoExit();
                it.fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(quantidade));
                it.fieldByName(QStringLiteral("VALOR_UNITARIO")).setValue(Value(unitario));
                if (ajusta)
                    ajusta(it);
                d.MostraItem();
                if (semSaidaDosCampos)
                    d.Grava(); // the save itself, without the fields' exits re-pricing the item
                else
                    d.B_GravaClick();
            } catch (const erp::Error &) {
                if (recusado)
                    *recusado = true;
                // Leaving the window drops the row: every question from here on is answered No.
                respondeNao();
                EXPECT_TRUE(it.state() == db::DataSetState::Insert);
                return ui::Result::Cancel;
            }
            return ui::Result::Ok;
        });
    }

    /// In the order window on `pedido`, an item typed at `abaixo` is refused with `aviso` and,
    /// typed again at `aceito`, is saved; `ajusta` sets the item's other fields each time.
    void recusaEAceita(qint64 pedido,
                       double abaixo,
                       const QString &aviso,
                       double aceito,
                       const std::function<void(db::Query &)> &ajusta = {})
    {
        TF_DigitacaoPedido &l = listaDoPedido(pedido);
        abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
            bool recusado = false;
            digitaItem(1, abaixo, &recusado, ajusta, true);
            j.B_AdicionaClick();
            EXPECT_TRUE(recusado);
            EXPECT_TRUE(textos().contains(aviso)) << textos().join(QLatin1Char('|')).toStdString();
            recusado = false;
            digitaItem(1, aceito, &recusado, ajusta, true);
            j.B_AdicionaClick();
            EXPECT_FALSE(recusado) << textos().join(QLatin1Char('|')).toStdString();
        });
    }

    /// The unit price stored on the order's item.
    double valorUnitario(qint64 pedido)
    {
        return sql(QStringLiteral("SELECT valor_unitario FROM nuvra_ven.item_pedido WHERE "
                                  "sequencial_pedido = $1"),
                   {pedido})
            .toDouble();
    }

    /// In the order window on `pedido` (worth 30) with its customer's limit read afresh, 20 more
    /// exceed the day's limit of 100 and 5 do not.
    void limiteDoDia(qint64 pedido)
    {
        TF_DigitacaoPedido &l = listaDoPedido(pedido);
        abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
            j.Q_Cliente->close();
            j.Q_Cliente->setParam(QStringLiteral("CODIGO_ENTIDADE"),
                                  j.Cabecalho()
                                      .fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE"))
                                      .value());
            j.Q_Cliente->setParam(QStringLiteral("CODIGO_EMPRESA"), Value(c->empresa));
            j.Q_Cliente->open();
            j.Q_Credito_Cliente->close();
            ASSERT_DOUBLE_EQ(j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat(), 30);
            EXPECT_TRUE(j.UltrapassouLimiteDia(20));
            EXPECT_FALSE(j.UltrapassouLimiteDia(5));
        });
    }

    /// From here on every question is answered No (leaving a window drops its row).
    void respondeNao()
    {
        m_dialogs.setMessageHandler([](const ui::Message &m) {
            return m.buttons.contains(ui::Result::No) ? ui::Result::No : ui::Result::Ok;
        });
    }

    /// Presses a key on the focused control of a shown window, as the keyboard delivers it.
    static void tecla(QWidget &janela, int key, const QString &texto = {})
    {
        janela.activateWindow();
        QApplication::setActiveWindow(&janela);
        QCoreApplication::processEvents();
        QWidget *alvo = QApplication::focusWidget();
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, texto);
        QApplication::sendEvent(alvo ? alvo : &janela, &e);
    }

    /// Runs the add command of the order window; `dentro` drives the shown item window and gives
    /// its modal result.
    void novoItem(TF_DigitacaoPedidoDetalhe &j,
                  const std::function<ui::Result(TF_DigitacaoPedidoDetalheProduto &)> &dentro)
    {
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
            abriu = true;
            return dentro(*static_cast<TF_DigitacaoPedidoDetalheProduto *>(w));
        });
        j.B_AdicionaClick();
        EXPECT_TRUE(abriu);
    }

    /// Types the test's product into the item window, leaving the product edit as the user does.
    void digitaProduto(TF_DigitacaoPedidoDetalheProduto &d)
    {
        d.MainTable->fieldByName(QStringLiteral("CODIGO_PRODUTO")).setValue(Value(codigoPeca));
        d.MostraItem();
        d.Codigo_ProdutoExit();
    }

    /// The order's rows of one of its tables (its stored items by default).
    int guardados(qint64 pedido, const char *tabela = "item_pedido")
    {
        return sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.%1 WHERE sequencial_pedido = $1")
                       .arg(QString::fromUtf8(tabela)),
                   {pedido})
            .toInt();
    }

    QStringList textos() const
    {
        QStringList t;
        for (const ui::Message &m : m_dialogs.messages())
            t << m.text;
        return t;
    }

    qint64 tabela = 0;
    qint64 codigoPeca = 0;
};

TEST_F(ItensPedidoTest, AnItemTypedInTheItemWindowIsStoredWithItsTablePrices)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        digitaItem(3, 12.34567);
        j.B_AdicionaClick();
        EXPECT_EQ(F_DigitacaoPedidoDetalheProduto, nullptr);
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 1)
            << textos().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(j.DBEdit4->isEnabled()); // the first item locks the customer
    });
    EXPECT_EQ(guardados(p), 1);
    EXPECT_DOUBLE_EQ(valorUnitario(p), 12.3456);
    EXPECT_EQ(sql(QStringLiteral("SELECT tipo_unidade_medida FROM nuvra_ven.item_pedido WHERE "
                                 "sequencial_pedido = $1"),
                  {p})
                  .toString(),
              QStringLiteral("U"));
}

// Every refusal shows its own message and stores nothing; the header's total grows only when the
// item is accepted, so a refusal by a late check leaves it as it was.
struct Recusa
{
    const char *nome;
    int preparo; ///< 1 a stored item and a limit of one, 2 customer's codes, 3 price tables, 4 maximum 0, 5 items per invoice (5860)
    double quantidade;
    double unitario;
    const char *mensagem;
};

class RecusaItemTest : public ItensPedidoTest, public ::testing::WithParamInterface<Recusa>
{};

TEST_P(RecusaItemTest, StoresNothingAndLeavesTheOrderTotal)
{
    const Recusa &c = GetParam();
    const qint64 p = pedido();
    if (c.preparo == 2)
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET exige_inf_pedido_compra_xml = 1 WHERE "
                           "codigo_cliente = $1"),
            {this->c->clientePadrao});
    if (c.preparo >= 3)
        sql(QStringLiteral("UPDATE nuvra.config_nuvra SET utiliza_tabela_preco = 1"));
    if (c.preparo == 4)
        sql(QStringLiteral("UPDATE nuvra_ven.item_preco SET preco_maximo = 0 WHERE "
                           "sequencial_tabela_preco = $1"),
            {tabela});
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        if (c.preparo == 1) {
            item(p, 1, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
            j.limite_itens_pedido = 1;
        } else if (c.preparo == 5) {
            item(p, 1, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
            j.v_codigo_pais_empresa = 5860;
            j.v_total_itens_nota = 1;
        }
        const double total = j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
        bool recusado = false;
        digitaItem(c.quantidade, c.unitario, &recusado);
        j.B_AdicionaClick();
        EXPECT_TRUE(recusado);
        EXPECT_TRUE(textos().contains(QString::fromUtf8(c.mensagem)))
            << textos().join(QLatin1Char('|')).toStdString();
        EXPECT_DOUBLE_EQ(j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat(), total);
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.item_pedido WHERE "
                                 "sequencial_pedido = $1 AND valor_unitario <> 10"),
                  {p})
                  .toInt(),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos,
    RecusaItemTest,
    ::testing::Values(
        Recusa{"QuantidadeZero",
               0,
               0,
               10,
               "Valor inválido para o campo quantidade.\rValor informado: 0"},
        Recusa{"AbaixoDoMinimo", 3, 1, 7.9999, "Valor unitário não pode ser menor que 8,0000 !"},
        Recusa{"MaximoZero", 4, 1, 10, "O valor máximo permitido é de R$ 0,0000"},
        Recusa{"ItensPorNota",
               5,
               1,
               10,
               "Este pedido excedeu o total de 1 itens! Por favor, gere um novo pedido! "},
        Recusa{"LimiteDeItens", 1, 1, 10, "Quantidade de itens maior que a quantidade permitida."},
        Recusa{"ItemDoClienteFaltando",
               2,
               1,
               10,
               "ATENÇÃO! É obrigatório informar o Item Pedido Cliente. Por favor verifique!"}),
    [](const ::testing::TestParamInfo<Recusa> &i) { return std::string(i.param.nome); });

// Deleting an item is one transaction: when the item row cannot be deleted, its export links,
// its distribution row and the stored total stay as they were.
TEST_F(ItensPedidoTest, ADeleteWhoseItemRowFailsLeavesEverythingAsItWas)
{
    const qint64 p = pedido();
    const qint64 i = item(p, 2, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_pedido_exportacao (sequencial_item_pedido, "
                       "numero_re) VALUES ($1, 'RE1')"),
        {i});
    sql(QStringLiteral("INSERT INTO nuvra_ven.pedido_distribuicao_rede (sequencial_pedido, "
                       "sequencial_item_pedido, codigo_cliente_1) VALUES ($1, $2, 5)"),
        {p, i});
    // An invoice line of the item keeps its row from being deleted.
    const qint64 nota = sql(QStringLiteral("INSERT INTO nuvra_mat.nota_saida (codigo_empresa, "
                                           "numero_nota, data_emissao) VALUES ($1, 1, "
                                           "'2031-03-14') RETURNING sequencial_nota_saida"),
                            {c->empresa})
                            .toInt();
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_saida_produto (sequencial_nota_saida, "
                       "sequencial_produto, sequencial_item_pedido) VALUES ($1, $2, $3)"),
        {nota, produtoPeca, i});
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        const double total = j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
        m_dialogs.pushAnswer(ui::Result::Yes);
        EXPECT_THROW(j.B_ExcluiClick(), erp::Error);
        EXPECT_DOUBLE_EQ(j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat(), total);
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 1);
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.item_pedido_exportacao WHERE "
                                 "sequencial_item_pedido = $1"),
                  {i})
                  .toInt(),
              1);
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.pedido_distribuicao_rede WHERE "
                                 "sequencial_item_pedido = $1"),
                  {i})
                  .toInt(),
              1);
}

// An item deleted alone, and the order's items deleted together when it stays below its minimum,
// take every row that hangs on them: export links, criteria, reservations and the store split.
TEST_F(ItensPedidoTest, ADeletedItemTakesEveryRowThatHangsOnItWithIt)
{
    const char *const dependentes[] = {"item_pedido_exportacao",
                                       "criterio_expedicao",
                                       "item_reserva_pallet",
                                       "item_reserva_caixa",
                                       "pedido_distribuicao_rede"};
    const auto penduraEm = [this](qint64 p, qint64 i) {
        sql(QStringLiteral("INSERT INTO nuvra_ven.item_pedido_exportacao (sequencial_item_pedido, "
                           "numero_re) VALUES ($1, 'RE1')"),
            {i});
        sql(QStringLiteral("INSERT INTO nuvra_ven.criterio_expedicao (sequencial_item_pedido, "
                           "criterio, quantidade) VALUES ($1, 'L', 1)"),
            {i});
        sql(QStringLiteral("INSERT INTO nuvra_ven.item_reserva_pallet (sequencial_item_pedido, "
                           "id_pallet, quantidade_reservada) VALUES ($1, -$1, 1)"),
            {i});
        sql(QStringLiteral("INSERT INTO nuvra_ven.item_reserva_caixa (sequencial_item_pedido, "
                           "id_lote_entrada) VALUES ($1, -$1)"),
            {i});
        sql(QStringLiteral("INSERT INTO nuvra_ven.pedido_distribuicao_rede (sequencial_pedido, "
                           "sequencial_item_pedido) VALUES ($1, $2)"),
            {p, i});
    };
    const auto restantes = [&](qint64 i) {
        QStringList r;
        for (const char *t : dependentes)
            if (sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.%1 WHERE sequencial_item_pedido "
                                   "= $1")
                        .arg(QString::fromUtf8(t)),
                    {i})
                    .toInt()
                > 0)
                r << QString::fromUtf8(t);
        return r.join(QLatin1Char(','));
    };

    const qint64 p = pedido();
    const qint64 i = item(p, 2, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    penduraEm(p, i);
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        m_dialogs.pushAnswer(ui::Result::Yes);
        j.B_ExcluiClick();
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 0);
    });
    EXPECT_EQ(guardados(p), 0);
    EXPECT_EQ(restantes(i).toStdString(), "");

    c->comoAdministrador();
    const qint64 outro = pedido();
    const qint64 a = item(outro, 2, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    const qint64 b = item(outro, 3, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    penduraEm(outro, a);
    penduraEm(outro, b);
    db::Query excluir(&DataBase());
    excluir.setSql(TextoExcluirPedido());
    excluir.setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(outro));
    excluir.execSql();
    EXPECT_EQ(guardados(outro), 0);
    EXPECT_EQ(restantes(a).toStdString(), "");
    EXPECT_EQ(restantes(b).toStdString(), "");
}

// Credit figures that cannot be read are an error for the error window, never "not exceeded":
// a database error while the per-order limit is read, and a customer whose record is missing.
TEST_F(ItensPedidoTest, UnreadableCreditFiguresAreAnError)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        j.Q_Credito_Cliente->close();
        j.Q_CreditoCliente->setSql(
            {QStringLiteral("SELECT 1 / 0 AS valor_limite_pedido, 0 AS valor_limite_pedido_rede"),
             QStringLiteral(" WHERE CAST(:CODIGO_CLIENTE AS text) IS NOT NULL"),
             QStringLiteral("   OR CAST(:data_entrega AS text) IS NOT NULL"),
             QStringLiteral("   OR CAST(:sequencial_condicao_pagamento AS text) IS NOT NULL"),
             QStringLiteral("   OR CAST(:codigo_empresa AS text) IS NOT NULL"),
             QStringLiteral("   OR CAST(:sequencial_categoria_pedido AS text) IS NOT NULL")});
        EXPECT_THROW(j.UltrapassouLimitePedido(1), db::DbError);

        db::Query &cab = j.Cabecalho();
        if (cab.state() == db::DataSetState::Browse)
            cab.edit();
        cab.fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).setValue(Value(-1));
        j.Q_Credito_Cliente->close();
        EXPECT_THROW(j.UltrapassouLimiteCredito(0, false), erp::Error);
        cab.cancel();
        respondeNao();
    });
}

// A new item of a chain order gets its distribution row, with the stores another item's row holds.
TEST_F(ItensPedidoTest, ANewItemOfAChainOrderCopiesTheStoresOfTheOrder)
{
    const qint64 p = pedido();
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET distribuicao_rede = 1 WHERE sequencial_pedido = $1"),
        {p});
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        digitaItem(1, 10);
        j.B_AdicionaClick();
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.pedido_distribuicao_rede "
                                     "WHERE sequencial_pedido = $1 AND codigo_cliente_1 IS NULL"),
                      {p})
                      .toInt(),
                  1);
        sql(QStringLiteral("UPDATE nuvra_ven.pedido_distribuicao_rede SET codigo_cliente_3 = 42 "
                           "WHERE sequencial_pedido = $1"),
            {p});
        digitaItem(2, 10);
        j.B_AdicionaClick();
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.pedido_distribuicao_rede "
                                 "WHERE sequencial_pedido = $1 AND codigo_cliente_3 = 42"),
                  {p})
                  .toInt(),
              2);
}

// While the item window is open, a second click on the add command does nothing.
TEST_F(ItensPedidoTest, ASecondClickWhileTheItemWindowIsOpenIsIgnored)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        int janelas = 0;
        respondeNao();
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *) {
            ++janelas;
            j.B_AdicionaClick();
            j.B_AlteraClick();
            j.B_ExcluiClick();
            return ui::Result::Cancel;
        });
        j.B_AdicionaClick();
        EXPECT_EQ(janelas, 1);
        EXPECT_EQ(F_DigitacaoPedidoDetalheProduto, nullptr);
        EXPECT_TRUE(j.DBEdit4->isEnabled()); // no item: the customer stays free
    });
}

// A quantity below what was shipped is refused with the shipped amount; the same amount passes;
// an order re-invoicing a return takes any quantity.
TEST_F(ItensPedidoTest, AShippedItemTakesNoLessThanWhatWasShipped)
{
    const qint64 p = pedido();
    const qint64 i = item(p, 12, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        ASSERT_TRUE(j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)}));
        sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade_expedido = 10 WHERE "
                           "sequencial_item_pedido = $1"),
            {i});
        TF_DigitacaoPedidoDetalheProduto d(&j);
        d.MainTable = j.Q_Item_Pedido;
        j.Q_Item_Pedido->edit();
        j.Q_Item_Pedido->fieldByName(QStringLiteral("TIPO_UNIDADE_MEDIDA")).setValue(Value("U"));
        j.Q_Item_Pedido->fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(9));
        try {
            d.VerificaExpedicao();
            ADD_FAILURE() << "9 of 10 shipped passed";
        } catch (const erp::Error &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Este Item está Expedido. Somente quantidades maiores do que "
                                     "a expedida (10,000) serão aceitas."));
        }
        j.Q_Item_Pedido->fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(10));
        EXPECT_NO_THROW(d.VerificaExpedicao());
        l.origem = QStringLiteral("BO");
        j.Q_Item_Pedido->fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(1));
        EXPECT_NO_THROW(d.VerificaExpedicao());
        l.origem = QStringLiteral("CA");
        j.Q_Item_Pedido->cancel();
    });
}

// An order of a negotiated total quantity needs that quantity before its first item.
TEST_F(ItensPedidoTest, AMixOrderWithoutItsExpectedQuantityOpensNoItemWindow)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        l.vExibirQtdeNegociadaMixProduto = true;
        int janelas = 0;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *) {
            ++janelas;
            return ui::Result::Cancel;
        });
        for (const QString &prevista : {QString(), QStringLiteral(" 0 ")}) {
            j.edtQuantidadePrevista->setText(prevista);
            EXPECT_THROW(j.B_AdicionaClick(), erp::Abort);
        }
        EXPECT_EQ(janelas, 0);
        EXPECT_TRUE(textos().contains(
            QStringLiteral("Por favor Informe a Quantidade Prevista, não pode ser 0")));
        l.vExibirQtdeNegociadaMixProduto = false;
    });
}

// A company that cuts orders automatically is told when a reader-shipped item asks for more than
// the commercial stock; the item is stored all the same.
TEST_F(ItensPedidoTest, AnItemAboveTheStockOfACompanyThatCutsOrdersGivesTheNotice)
{
    sql(QStringLiteral("INSERT INTO nuvra_mat.material (codigo_material, tipo_material) VALUES "
                       "(9100, 'P')"));
    sql(QStringLiteral("INSERT INTO nuvra_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) "
                       "VALUES (9200, $1)"),
        {c->empresa});
    sql(QStringLiteral("INSERT INTO nuvra_mat.saldo_estoque_comercial (codigo_almoxarifado, "
                       "codigo_material, quantidade, peso) VALUES (9200, 9100, 5, 2.5)"));
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET codigo_material = 9100, "
                       "forma_expedicao_padrao = 'L' WHERE sequencial_produto = $1"),
        {produtoPeca});
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET corte_automatico_pedido = 1, "
                       "almoxarifado_padrao = 9200 WHERE codigo_empresa = $1"),
        {c->empresa});
    const QString aviso = QStringLiteral(
        "Estoque disponível insuficiente, a quantidade remanescente será incluída no corte de "
        "pedidos!");
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        digitaItem(5, 10);
        j.B_AdicionaClick();
        EXPECT_FALSE(textos().contains(aviso));
        digitaItem(6, 10);
        j.B_AdicionaClick();
        EXPECT_TRUE(textos().contains(aviso)) << textos().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 2);
    });
}

// "&Calcular" stores each item's minimum price of the price line.
TEST_F(ItensPedidoTest, CalculateStoresTheMinimumPrices)
{
    const qint64 p = pedido();
    const qint64 i = item(p, 3, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        j.btnCalcular->setEnabled(true);
        j.btnCalcularClick();
    });
    EXPECT_DOUBLE_EQ(sql(QStringLiteral("SELECT valor_unitario FROM nuvra_ven.item_pedido WHERE "
                                        "sequencial_item_pedido = $1"),
                         {i})
                         .toDouble(),
                     8);
}

// An item of a closed order opens with product, unit type, shipping mode, quantity and price
// locked, and the export-link buttons too.
TEST_F(ItensPedidoTest, AnItemOfAClosedOrderOpensLocked)
{
    const qint64 p = pedido();
    item(p, 2, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    TF_DigitacaoPedido &l = listaDoPedido(p);
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET fechado = 1 WHERE sequencial_pedido = $1"), {p});
    l.MainTable->refresh();
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
            abriu = true;
            auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
            for (QWidget *c : std::initializer_list<QWidget *>{d.Codigo_Produto,
                                                               d.dbRgTipoUnidadeMedida,
                                                               d.AdrockDBRadioGroup2,
                                                               d.B_Produto,
                                                               d.DBEdit2,
                                                               d.DBEdit3,
                                                               d.Panel5expindireta})
                EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
            return ui::Result::Cancel;
        });
        j.B_Altera->setEnabled(true);
        j.B_AlteraClick();
        EXPECT_TRUE(abriu);
    });
}

// A company that locks the shipping mode lets only its listed users change it.
class TravaExpedicaoTest : public ItensPedidoTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(TravaExpedicaoTest, OnlyListedUsersChangeTheShippingMode)
{
    const bool listado = GetParam();
    const qint64 p = pedido();
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET bloqueia_forma_expedicao = 1 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    sql(QStringLiteral("INSERT INTO nuvra_ven.usuario_forma_expedicao (codigo_empresa, usuario) "
                       "VALUES ($1, $2)"),
        {c->empresa, listado ? c->usuario.toLower() : QStringLiteral("OUTRO")});
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        TF_DigitacaoPedidoDetalheProduto d(&j);
        d.MainTable = j.Q_Item_Pedido;
        EXPECT_EQ(d.PermiteAlterarFormaExpedicao(), listado);
    });
}

INSTANTIATE_TEST_SUITE_P(Usuarios, TravaExpedicaoTest, ::testing::Bool());

// An item of a FIFO campaign priced a fraction below the campaign price passes (both taken to
// four decimals) and is stored at the campaign price; one priced clearly below is refused with
// its quantity and price cleared. An item of the order's own table stores no table of its own.
TEST_F(ItensPedidoTest, AFifoItemIsStoredAtTheCampaignPrice)
{
    sql(QStringLiteral("INSERT INTO nuvra_ven.campanha_fifo (id_campanha_fifo, descricao, "
                       "codigo_empresa, data_vigencia_inicial, data_vigencia_final) VALUES "
                       "(7001, 'Fifo', $1, '2031-01-01', '2031-12-31')"),
        {c->empresa});
    sql(QStringLiteral("INSERT INTO nuvra_ven.campanha_fifo_representante (id_campanha_fifo, "
                       "codigo_representante) VALUES (7001, $1)"),
        {c->representantePadrao});
    sql(QStringLiteral("INSERT INTO nuvra_ven.campanha_fifo_tabela_preco (id_campanha_fifo, "
                       "sequencial_tabela_preco) VALUES (7001, $1)"),
        {tabela});
    sql(QStringLiteral("INSERT INTO nuvra_ven.campanha_fifo_item (id_campanha_fifo, "
                       "sequencial_produto, preco_fifo) VALUES (7001, $1, 10.5)"),
        {produtoPeca});
    const qint64 p = pedido();
    const auto fifo = [&](db::Query &it) {
        it.fieldByName(QStringLiteral("ID_CAMPANHA_FIFO")).setValue(Value(7001));
        it.fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).setValue(Value(tabela));
    };
    recusaEAceita(p,
                  10.4,
                  QStringLiteral("Valor unitário não pode ser menor que o valor "
                                 "cadastrado na Campanha Fifo (R$ 10,5000 ) !"),
                  10.49996,
                  fifo);
    EXPECT_DOUBLE_EQ(valorUnitario(p), 10.5);
    EXPECT_TRUE(sql(QStringLiteral("SELECT sequencial_tabela_preco FROM nuvra_ven.item_pedido "
                                   "WHERE sequencial_pedido = $1"),
                    {p})
                    .isNull());
}

// With the payment condition adding to the price, the released price is the floor, compared with
// the unit price truncated to four decimals.
TEST_F(ItensPedidoTest, TheReleasedPriceIsTheFloorOfAnAddingCondition)
{
    sql(QStringLiteral("UPDATE nuvra_ven.item_preco SET preco_liberado = 10 WHERE "
                       "sequencial_tabela_preco = $1"),
        {tabela});
    const qint64 p = pedido();
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET condicao_desconto_acrescer = 1 WHERE "
                       "sequencial_pedido = $1"),
        {p});
    recusaEAceita(p,
                  9.99999,
                  QStringLiteral("Valor unitário não pode ser menor que 10,0000 !"),
                  10.00001);
    EXPECT_DOUBLE_EQ(valorUnitario(p), 10);
}

// A release of the order's customer, agent, table and product valid on the order's day is the
// item's floor in place of the table's, and a release bound to another item is not.
TEST_F(ItensPedidoTest, AReleaseOfTheItemsKeyIsItsFloor)
{
    const qint64 p = pedido();
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET condicao_desconto_acrescer = 1 WHERE "
                       "sequencial_pedido = $1"),
        {p});
    auto libera = [&](double preco, const Value &item) {
        sql(QStringLiteral(
                "INSERT INTO nuvra_ven.liberacao_preco (codigo_empresa, codigo_cliente, "
                "codigo_representante, sequencial_tabela_preco, sequencial_produto, "
                "preco_anterior, preco_liberado, data_vencimento, sequencial_item_pedido) "
                "SELECT codigo_empresa, codigo_cliente, codigo_representante, $2, $3, 10, "
                "$4, data_emissao::date, $5 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1"),
            {p, tabela, produtoPeca, preco, item});
    };
    libera(8.5, Value(c->chave()));
    libera(9, Value());
    recusaEAceita(p, 8.9, QStringLiteral("Valor unitário não pode ser menor que 9,0000 !"), 9);
    EXPECT_DOUBLE_EQ(valorUnitario(p), 9);
}

// The commission rights of the user against the commission the system proposed (5 %): mode 0
// may not reduce it, mode 1 may not raise it, and a user who does not see commissions changes it
// freely.
struct Direito
{
    const char *nome;
    int visualiza;
    const char *modo;
    bool reduz;
    bool aumenta;
};

class DireitoComissaoTest : public ItensPedidoTest, public ::testing::WithParamInterface<Direito>
{};

TEST_P(DireitoComissaoTest, FollowsTheModeOfTheUser)
{
    const Direito &d = GetParam();
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET permite_visualizar_comissao = $1, "
                       "modo_alteracao_comissao = $2 WHERE upper(username) = upper($3)"),
        {d.visualiza, QString::fromUtf8(d.modo), c->usuario});
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        TF_DigitacaoPedidoDetalheProduto janela(&j);
        janela.MainTable = j.Q_Item_Pedido;
        janela.Q_Parametro_Funcionario->open();
        janela.OldComissao = 5;
        EXPECT_EQ(janela.ValidaPermissaoUsuario(4), d.reduz);
        EXPECT_EQ(janela.ValidaPermissaoUsuario(6), d.aumenta);
        EXPECT_TRUE(janela.ValidaPermissaoUsuario(5));
        EXPECT_EQ(textos().contains(QStringLiteral(
                      "Usuário não possui permissão para reduzir o percentual de comissão!")),
                  !d.reduz);
        EXPECT_EQ(textos().contains(QStringLiteral(
                      "Usuário não possui permissão para aumentar o percentual de comissão!")),
                  !d.aumenta);
    });
}

INSTANTIATE_TEST_SUITE_P(Modos,
                         DireitoComissaoTest,
                         ::testing::Values(Direito{"NaoReduz", 1, "0", false, true},
                                           Direito{"NaoAumenta", 1, "1", true, false},
                                           Direito{"OutroModo", 1, "2", true, true},
                                           Direito{"NaoVisualiza", 0, "0", true, true}),
                         [](const ::testing::TestParamInfo<Direito> &i) {
                             return std::string(i.param.nome);
                         });

// The day's other orders of the customer count against its daily limit, cancelled ones not: with
// a limit of 100, other orders worth 60 and this order worth 30, 20 more exceed it and 5 do not.
TEST_F(ItensPedidoTest, TheDailyLimitCountsTheDaysOtherOrders)
{
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET limite_pedido = 100, tipo_limite_pedido = "
                       "'D' WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    const qint64 outro = pedido();
    item(outro, 6, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    Pedido cancelado;
    cancelado.situacao = QStringLiteral("C");
    item(pedido(cancelado), 50, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    const qint64 p = pedido();
    item(p, 3, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    limiteDoDia(p);
}

// With a network limit (the head office's), the day's orders of the whole network count: the head
// office's own and its other branch's, not those of a customer outside it. With a limit of 100,
// the network's other orders worth 40 + 20 and this branch's order worth 30, 20 more exceed it and
// 5 do not.
TEST_F(ItensPedidoTest, TheDailyNetworkLimitCountsTheHeadOfficeAndItsBranches)
{
    const QString matriz = QStringLiteral("%1").arg(c->chave(), 14, 10, QLatin1Char('0'));
    const qint64 sede = c->cliente(matriz);
    const qint64 filial = c->cliente(QStringLiteral("%1").arg(c->chave(), 14, 10, QLatin1Char('0')),
                                     matriz);
    const qint64 fora = c->cliente(QStringLiteral("%1").arg(c->chave(), 14, 10, QLatin1Char('0')));
    sql(QStringLiteral(
            "UPDATE nuvra_fin.cliente SET limite_pedido = 100 WHERE codigo_cliente = $1"),
        {sede});
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET limite_pedido = 0, tipo_limite_pedido = 'D', "
                       "cgc_matriz = $2 WHERE codigo_cliente = $1"),
        {c->clientePadrao, matriz});
    const struct
    {
        qint64 cliente;
        double quantidade;
    } outros[] = {{sede, 4}, {filial, 2}, {fora, 50}};
    for (const auto &o : outros) {
        Pedido outro;
        outro.cliente = o.cliente;
        item(pedido(outro), o.quantidade, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    }
    const qint64 p = pedido();
    item(p, 3, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    limiteDoDia(p);
}

// The item's own price table must be open to the order's payment condition, not blocked, and
// the customer's or, for a customer without tables of its own, the agent's.
struct TabelaItem
{
    const char *nome;
    const char *tipoPreco;
    bool bloqueada;
    bool clienteTemTabela;
    const char *mensagem; ///< empty: accepted
};

class TabelaItemTest : public ItensPedidoTest, public ::testing::WithParamInterface<TabelaItem>
{};

TEST_P(TabelaItemTest, ChecksTheItemsOwnTable)
{
    const TabelaItem &t = GetParam();
    const qint64 outra = sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco (numero_tabela, "
                                            "descricao, codigo_empresa, tipo_preco) VALUES (78, "
                                            "'Outra', $1, $2) RETURNING sequencial_tabela_preco"),
                             {c->empresa, QString::fromUtf8(t.tipoPreco)})
                             .toInt();
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_representante (codigo_representante, "
                       "sequencial_tabela_preco) VALUES ($1, $2)"),
        {c->representantePadrao, outra});
    if (t.bloqueada)
        sql(QStringLiteral(
                "INSERT INTO nuvra_ven.ocorrencia_tabela_preco (sequencial_tabela_preco, "
                "data, situacao) VALUES ($1, '2031-01-01', 'L'), ($1, '2031-02-01', 'B')"),
            {outra});
    if (t.clienteTemTabela)
        sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_tabela_preco (codigo_cliente, "
                           "sequencial_tabela_preco) VALUES ($1, $2)"),
            {c->clientePadrao, tabela});
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        TF_DigitacaoPedidoDetalheProduto d(&j);
        d.MainTable = j.Q_Item_Pedido;
        j.Q_Item_Pedido->insert();
        j.Q_Item_Pedido->fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO"))
            .setValue(Value(outra));
        const QString mensagem = QString::fromUtf8(t.mensagem);
        if (mensagem.isEmpty()) {
            EXPECT_TRUE(d.validaTabelaPrecoItem());
        } else {
            EXPECT_THROW(d.validaTabelaPrecoItem(), erp::Abort);
            EXPECT_TRUE(textos().contains(mensagem))
                << textos().join(QLatin1Char('|')).toStdString();
        }
        j.Q_Item_Pedido->cancel();
    });
}

INSTANTIATE_TEST_SUITE_P(
    Casos,
    TabelaItemTest,
    ::testing::Values(
        TabelaItem{"UnidadeDoAgente", "UN", false, false, ""},
        TabelaItem{"SemACondicao",
                   "CA",
                   false,
                   false,
                   "Esta Condição de Pagamento informada no Pedido não está cadastrada para a "
                   "tabela de preço informada neste Item !"},
        TabelaItem{"Bloqueada",
                   "UN",
                   true,
                   false,
                   "Não é possível realizar esta operação com uma Tabela Bloqueada!"},
        TabelaItem{"SoDoAgenteComClienteDeTabelas",
                   "UN",
                   false,
                   true,
                   "Essa Tabela de Preço não pertence ao Cliente ou ao Representante!"}),
    [](const ::testing::TestParamInfo<TabelaItem> &i) { return std::string(i.param.nome); });

// The add command stores the header's pending changes before the item window opens, and they
// stay stored when the item window is cancelled.
TEST_F(ItensPedidoTest, TheHeaderIsStoredBeforeTheFirstItemAndStaysWhenTheItemIsCancelled)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        db::Query &cab = j.Cabecalho();
        if (cab.state() == db::DataSetState::Browse)
            cab.edit();
        cab.fieldByName(QStringLiteral("PEDIDO_CLIENTE")).setValue(Value("PC-77"));
        QString armazenado;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *) {
            armazenado = sql(QStringLiteral("SELECT pedido_cliente FROM nuvra_ven.pedido WHERE "
                                            "sequencial_pedido = $1"),
                             {p})
                             .toString();
            return ui::Result::Cancel;
        });
        respondeNao();
        j.B_AdicionaClick();
        EXPECT_EQ(armazenado, QStringLiteral("PC-77"));
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 0);
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT pedido_cliente FROM nuvra_ven.pedido WHERE "
                                 "sequencial_pedido = $1"),
                  {p})
                  .toString(),
              QStringLiteral("PC-77"));
}

// A new item is a unit item without discount, shipped by the reader, or manually on an order that
// returns an invoice.
TEST_F(ItensPedidoTest, ANewItemTakesItsDefaults)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        db::Query &it = *j.Q_Item_Pedido;
        for (const bool devolucao : {false, true}) {
            SCOPED_TRACE(devolucao);
            j.pnlNotaDevolucao->setVisible(devolucao);
            it.insert();
            EXPECT_EQ(it.fieldByName(QStringLiteral("MODO_EMBARQUE")).asString(),
                      devolucao ? QStringLiteral("B") : QStringLiteral("L"));
            EXPECT_EQ(it.fieldByName(QStringLiteral("TIPO_UNIDADE_MEDIDA")).asString(),
                      QStringLiteral("U"));
            EXPECT_EQ(it.fieldByName(QStringLiteral("DESCONTO")).asFloat(), 0);
            EXPECT_EQ(it.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger(), p);
            EXPECT_FALSE(it.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).isNull());
            it.cancel();
        }
    });
}

// Only a product classified "CCO" goes to slaughter: the destination's controls are shown for its
// item when the item window opens and when the product is typed; for any other product they are
// hidden and a destination typed before is dropped.
TEST_F(ItensPedidoTest, TheSlaughterDestinationFollowsTheProductsClassification)
{
    const qint64 destino = c->chave();
    sql(QStringLiteral("INSERT INTO nuvra_pec.destino_abate (id_destino_abate, descricao, ativo) "
                       "VALUES ($1, 'Europa', 1)"),
        {destino});
    const qint64 p = pedido();
    const qint64 i = item(p, 2, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    const auto mostrados = [](TF_DigitacaoPedidoDetalheProduto &d) {
        int n = 0;
        for (QWidget *w : std::initializer_list<QWidget *>{d.lblDestinoAbate,
                                                           d.dbedtDestinoAbate,
                                                           d.btnDestinoAbate,
                                                           d.lblDescricaoDestinoAbate})
            n += w->isHidden() ? 0 : 1;
        return n;
    };
    for (const char *classificacao : {"CCO", "MIX"}) {
        SCOPED_TRACE(classificacao);
        const bool abate = QByteArray(classificacao) == "CCO";
        c->comoAdministrador();
        sql(QStringLiteral("UPDATE nuvra_ven.produto SET tipo_classificacao = $2 WHERE "
                           "sequencial_produto = $1"),
            {produtoPeca, Value(QString::fromUtf8(classificacao))});
        TF_DigitacaoPedido &l = listaDoPedido(p);
        abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
            ASSERT_TRUE(
                j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)}));
            int aoAbrir = -1;
            m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
                aoAbrir = mostrados(*static_cast<TF_DigitacaoPedidoDetalheProduto *>(w));
                respondeNao();
                return ui::Result::Cancel;
            });
            j.B_Altera->setEnabled(true);
            j.B_AlteraClick();
            EXPECT_EQ(aoAbrir, abate ? 4 : 0);
            m_dialogs.setMessageHandler({});
            novoItem(j, [&](TF_DigitacaoPedidoDetalheProduto &d) {
                EXPECT_EQ(mostrados(d), 0);
                d.MainTable->fieldByName(QStringLiteral("ID_DESTINO_ABATE")).setValue(Value(destino));
                digitaProduto(d);
                EXPECT_EQ(mostrados(d), abate ? 4 : 0);
                EXPECT_EQ(d.MainTable->fieldByName(QStringLiteral("ID_DESTINO_ABATE")).isNull(),
                          !abate);
                respondeNao();
                return ui::Result::Cancel;
            });
            m_dialogs.setMessageHandler({});
        });
    }
}

// A weight item read as "KG" is saved back as "P".
TEST_F(ItensPedidoTest, AChangedWeightItemKeepsItsStoredCode)
{
    const qint64 p = pedido();
    const qint64 i = item(p, 20, 10, 0, {}, {}, QStringLiteral("P"), {}, produtoPeca);
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        ASSERT_TRUE(j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)}));
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
            d.MainTable->fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(25));
            d.Grava();
            return ui::Result::Ok;
        });
        j.B_Altera->setEnabled(true);
        j.B_AlteraClick();
    });
    EXPECT_EQ(sql(QStringLiteral("SELECT tipo_unidade_medida || ':' || quantidade::int FROM "
                                 "nuvra_ven.item_pedido WHERE sequencial_item_pedido = $1"),
                  {i})
                  .toString(),
              QStringLiteral("P:25"))
        << textos().join(QLatin1Char('|')).toStdString();
}

// Leaving the quantity unchanged does not price the item again.
TEST_F(ItensPedidoTest, LeavingAnUnchangedQuantityKeepsThePrice)
{
    const qint64 p = pedido();
    const qint64 i = item(p, 2, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        ASSERT_TRUE(j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)}));
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
            db::Query &it = *d.MainTable;
            d.DBEdit2Enter();
            it.fieldByName(QStringLiteral("VALOR_UNITARIO")).setValue(Value(99));
            d.DBEdit2Exit();
            EXPECT_DOUBLE_EQ(it.fieldByName(QStringLiteral("VALOR_UNITARIO")).asFloat(), 99);
            respondeNao();
            return ui::Result::Cancel;
        });
        j.B_Altera->setEnabled(true);
        j.B_AlteraClick();
    });
}

// With several price tables per order, a new item starts on the order's table when the agent's
// list has it, else on the first listed table.
TEST_F(ItensPedidoTest, ANewItemChoosesItsTableFromTheOrdersList)
{
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET multi_tabela_app_pedido = 1"));
    const qint64 outra = sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco (numero_tabela, "
                                            "descricao, codigo_empresa, tipo_preco, "
                                            "variacao_unidade_vendida) VALUES (78, 'Outra', $1, "
                                            "'UN', 0) RETURNING sequencial_tabela_preco"),
                             {c->empresa})
                             .toInt();
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_representante (codigo_representante, "
                       "sequencial_tabela_preco) VALUES ($1, $2)"),
        {c->representantePadrao, outra});
    // The order's own table, still the agent's (its save checks that), is cancelled: the list
    // leaves it out.
    sql(QStringLiteral("UPDATE nuvra_ven.tabela_preco SET cancelado = 1 WHERE "
                       "sequencial_tabela_preco = $1"),
        {tabela});
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
            abriu = true;
            auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
            EXPECT_TRUE(d.pnlTabelaPreco->isVisibleTo(&d));
            EXPECT_TRUE(d.cmbTabelaPreco->isEnabled());
            EXPECT_EQ(d.cmbTabelaPreco->count(), 1);
            EXPECT_EQ(d.MainTable->fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).asInteger(),
                      outra);
            respondeNao();
            return ui::Result::Cancel;
        });
        j.B_AdicionaClick();
        EXPECT_TRUE(abriu);
    });
}

// Above the maximum price a category that needs approval only warns under the billing method
// "METODO_O"; any other method refuses the item.
struct Maximo
{
    const char *nome;
    const char *metodo;
    bool aceito;
};

class PrecoMaximoTest : public ItensPedidoTest, public ::testing::WithParamInterface<Maximo>
{};

TEST_P(PrecoMaximoTest, WarnsOrRefusesByTheBillingMethod)
{
    const Maximo &m = GetParam();
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET utiliza_tabela_preco = 1, "
                       "calculo_faturamento = $1"),
        {QString::fromUtf8(m.metodo)});
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET necessita_aprovacao = 'S' WHERE "
                       "sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        bool recusado = false;
        digitaItem(1, 25, &recusado, {}, true);
        j.B_AdicionaClick();
        EXPECT_EQ(recusado, !m.aceito);
        const QString texto = QStringLiteral("O valor máximo permitido é de R$ 20,0000");
        EXPECT_TRUE(textos().contains(m.aceito ? texto
                                                     + QStringLiteral(". O Pedido será enviado "
                                                                      "para Aprovação!")
                                               : texto))
            << textos().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_EQ(guardados(p), m.aceito ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Metodos,
                         PrecoMaximoTest,
                         ::testing::Values(Maximo{"MetodoO", "METODO_O", true},
                                           Maximo{"MetodoM", "METODO_M", false}),
                         [](const ::testing::TestParamInfo<Maximo> &i) {
                             return std::string(i.param.nome);
                         });

// A customer limited per day is refused by the day's total, not by the per-order limit.
TEST_F(ItensPedidoTest, ACustomerLimitedPerDayIsRefusedByTheDaysTotal)
{
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET limite_pedido = 100, tipo_limite_pedido = "
                       "'D' WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    item(pedido(), 6, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        bool recusado = false;
        digitaItem(6, 8, &recusado); // 48 at the table's minimum price
        j.B_AdicionaClick();
        EXPECT_TRUE(recusado);
        EXPECT_TRUE(textos().contains(
            QStringLiteral("Valor do Pedido Ultrapassou o limite por Dia do Cliente !")))
            << textos().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(textos().contains(
            QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !")));
        recusado = false;
        digitaItem(4, 8, &recusado);
        j.B_AdicionaClick();
        EXPECT_FALSE(recusado) << textos().join(QLatin1Char('|')).toStdString();
    });
}

// A changed item is priced by its factor quantity: changing only the unit price keeps the factor
// read with the item (100 kg at the stored average of 20 kg: 5 pieces); changing the quantity
// recomputes it from the window's average (120 kg at the product's 0.5 kg: 240 pieces).
struct Fator
{
    const char *nome;
    double quantidade;
    double unitario;
    double fator;
};

class FatorItemTest : public ItensPedidoTest, public ::testing::WithParamInterface<Fator>
{};

TEST_P(FatorItemTest, KeptOrRecomputed)
{
    const Fator &f = GetParam();
    const qint64 p = pedido();
    const qint64 i = item(p, 100, 10, 0, {}, {}, QStringLiteral("P"), Value(20), produtoPeca);
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        ASSERT_TRUE(j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)}));
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
            d.MainTable->fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(f.quantidade));
            d.MainTable->fieldByName(QStringLiteral("VALOR_UNITARIO")).setValue(Value(f.unitario));
            d.Valor_Total();
            d.Grava();
            EXPECT_DOUBLE_EQ(j.Q_PPL_TABELA_PRECO->findParam(QStringLiteral("QUANTIDADE_PREVISTA"))
                                 ->value()
                                 .toDouble(),
                             f.fator);
            return ui::Result::Ok;
        });
        j.B_Altera->setEnabled(true);
        j.B_AlteraClick();
    });
    EXPECT_DOUBLE_EQ(sql(QStringLiteral("SELECT quantidade FROM nuvra_ven.item_pedido WHERE "
                                        "sequencial_item_pedido = $1"),
                         {i})
                         .toDouble(),
                     f.quantidade)
        << textos().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos,
                         FatorItemTest,
                         ::testing::Values(Fator{"SoOPrecoMantem", 100, 11, 5},
                                           Fator{"AQuantidadeRecalcula", 120, 10, 240}),
                         [](const ::testing::TestParamInfo<Fator> &i) {
                             return std::string(i.param.nome);
                         });

// Enter walks the item window: an empty product edit of a new item leaves the window and drops
// the item; a radio group is passed over (the shipping mode after the unit type as well).
TEST_F(ItensPedidoTest, EnterOnAnEmptyProductLeavesTheWindowAndStoresNothing)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        bool fechou = false;
        novoItem(j, [&](TF_DigitacaoPedidoDetalheProduto &d) {
            EXPECT_EQ(d.activeControl(), d.Codigo_Produto);
            tecla(d, Qt::Key_Return, QStringLiteral("\r"));
            fechou = !d.isVisible();
            return ui::Result::None;
        });
        EXPECT_TRUE(fechou);
        EXPECT_EQ(F_DigitacaoPedidoDetalheProduto, nullptr);
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 0);
        EXPECT_EQ(j.Q_Item_Pedido->state(), db::DataSetState::Browse);
    });
    for (const ui::Message &m : m_dialogs.messages())
        EXPECT_FALSE(m.buttons.contains(ui::Result::No)) << m.text.toStdString(); // no question
    EXPECT_EQ(guardados(p), 0);
}

TEST_F(ItensPedidoTest, EnterPassesOverTheRadioGroups)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        novoItem(j, [&](TF_DigitacaoPedidoDetalheProduto &d) {
            digitaProduto(d);
            EXPECT_TRUE(d.rbUnidade->isEnabled());
            EXPECT_TRUE(d.AdrockDBRadioGroup2->isEnabled());
            d.setActiveControl(d.rbUnidade);
            tecla(d, Qt::Key_Return, QStringLiteral("\r"));
            EXPECT_EQ(d.activeControl(), d.DBEdit2)
                << (d.activeControl() ? d.activeControl()->objectName().toStdString() : "");
            respondeNao();
            return ui::Result::Cancel;
        });
    });
}

// F3 in the product edit opens the product lookup; the chosen product is typed in and checked.
TEST_F(ItensPedidoTest, F3InTheProductEditOpensTheProductLookup)
{
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    std::unique_ptr<TF_PesquisaGlobal5> pesquisa(ui::create<TF_PesquisaGlobal5>(nullptr));
    F_PesquisaGlobal5 = pesquisa.get();
    F_PesquisaGlobal5->Query->setDatabase(&DataBase());
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) {
            EXPECT_TRUE(
                F_PesquisaGlobal5->Query->locate(QStringLiteral("Código"), {Value(codigoPeca)}));
            return ui::Result::Ok;
        });
        novoItem(j, [&](TF_DigitacaoPedidoDetalheProduto &d) {
            EXPECT_EQ(d.activeControl(), d.Codigo_Produto);
            tecla(d, Qt::Key_F3);
            EXPECT_EQ(d.MainTable->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asInteger(),
                      codigoPeca);
            EXPECT_FALSE(d.lblNomeProduto->text().isEmpty());
            respondeNao();
            return ui::Result::Cancel;
        });
    });
    F_PesquisaGlobal5 = nullptr;
    EXPECT_EQ(m_dialogs.modalRuns().count(QStringLiteral("F_PesquisaGlobal5")), 1);
}

// "Grava" pressed again while the first save runs (here while its maximum-price warning is up)
// does nothing: the item is checked and stored once.
TEST_F(ItensPedidoTest, ASecondGravaWhileTheFirstSaveRunsDoesNothing)
{
    sql(QStringLiteral("UPDATE nuvra.config_nuvra SET utiliza_tabela_preco = 1, "
                       "calculo_faturamento = 'METODO_O'"));
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET necessita_aprovacao = 'S' WHERE "
                       "sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    const QString aviso = QStringLiteral("O valor máximo permitido é de R$ 20,0000. O Pedido será "
                                         "enviado para Aprovação!");
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        int avisos = 0;
        novoItem(j, [&](TF_DigitacaoPedidoDetalheProduto &d) {
            digitaProduto(d);
            d.MainTable->fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(1));
            d.MainTable->fieldByName(QStringLiteral("VALOR_UNITARIO")).setValue(Value(25));
            d.MostraItem();
            m_dialogs.setMessageHandler([&](const ui::Message &m) {
                if (m.text == aviso) {
                    ++avisos;
                    d.B_Grava->click();
                }
                return ui::Result::Ok;
            });
            d.B_Grava->click();
            m_dialogs.setMessageHandler({});
            return ui::Result::None;
        });
        EXPECT_EQ(avisos, 1) << textos().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 1);
    });
    EXPECT_EQ(guardados(p), 1);
}

// Saving an item is one transaction, also with replicated credit figures: the history refresh of
// the after-save runs inside it, so a distribution row that fails after it leaves nothing of the
// item stored; the window keeps the item, and the next save stores it once.
TEST_F(ItensPedidoTest, AFailingDistributionRowAfterTheCreditRefreshStoresNothing)
{
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET utiliza_limite_credito_rpl = 1 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    // The refresh counts its runs on a sequence, which no rollback takes back.
    sql(QStringLiteral("CREATE TEMP SEQUENCE atualizacoes_historico"));
    sql(QStringLiteral("GRANT ALL ON SEQUENCE pg_temp.atualizacoes_historico TO PUBLIC"));
    sql(QStringLiteral(
        "CREATE OR REPLACE FUNCTION nuvra_ven.atualiza_hist_credito_cliente(p_codigo_cliente "
        "numeric, p_empresa_local numeric, out p_atualizou numeric) LANGUAGE plpgsql AS $$ "
        "BEGIN PERFORM nextval('pg_temp.atualizacoes_historico'); p_atualizou := 1; END $$"));
    const auto atualizacoes = [this] {
        return sql(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM "
                                  "pg_temp.atualizacoes_historico"))
            .toInt();
    };
    const qint64 p = pedido();
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET distribuicao_rede = 1 WHERE sequencial_pedido = $1"),
        {p});
    // The order's distribution row is refused while `recusa` holds: the session turns read-only
    // right before it (no trigger on the shared distribution table, which would hold it against
    // the tests running beside this one).
    bool recusa = true;
    db::Database &banco = DataBase();
    banco.onStatement = [&](const QString &texto) {
        if (recusa && texto.contains(QLatin1String("INTO NUVRA_VEN.PEDIDO_DISTRIBUICAO_REDE")))
            PQclear(PQexec(banco.handle(), "SET LOCAL transaction_read_only = on"));
    };
    const std::unique_ptr<void, std::function<void(void *)>> semGancho(&banco, [&](void *) {
        banco.onStatement = nullptr;
    });
    TF_DigitacaoPedido &l = listaDoPedido(p);
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        EXPECT_EQ(j.vUtilizaLimiteCreditoRpl.toInt(), 1);
        novoItem(j, [&](TF_DigitacaoPedidoDetalheProduto &d) {
            digitaProduto(d);
            d.MainTable->fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(1));
            d.MainTable->fieldByName(QStringLiteral("VALOR_UNITARIO")).setValue(Value(10));
            d.MostraItem();
            const int antes = atualizacoes();
            const auto total = [&j] {
                return j.Cabecalho().fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
            };
            const double totalAntes = total();
            EXPECT_THROW(d.B_GravaClick(), erp::Error);
            EXPECT_GT(atualizacoes(), antes);
            // the header's total grows only by a stored item: once, on the retry below
            EXPECT_DOUBLE_EQ(total(), totalAntes);
            EXPECT_EQ(guardados(p), 0);
            EXPECT_EQ(guardados(p, "pedido_distribuicao_rede"), 0);
            EXPECT_TRUE(d.isVisible());
            recusa = false;
            d.B_GravaClick();
            EXPECT_DOUBLE_EQ(total(), totalAntes + 10);
            return ui::Result::Ok;
        });
        EXPECT_EQ(j.Q_Item_Pedido->recordCount(), 1);
    });
    EXPECT_EQ(guardados(p), 1);
    EXPECT_EQ(guardados(p, "pedido_distribuicao_rede"), 1);
}

// Two users on one order. The other user's session acts, and commits, between the window's read
// and its write; the window's write then stores nothing the change made stale and says why. The
// orders are committed, so the other session sees them, and removed after the test.
class CorridaPedidoTest : public ItensPedidoTest
{
protected:
    void SetUp() override
    {
        ItensPedidoTest::SetUp();
        // Tables are found by their number: a committed one must not share the number the other
        // tests' own tables use while they run beside this one.
        sql(QStringLiteral("UPDATE nuvra_ven.tabela_preco SET numero_tabela = $2 WHERE "
                           "sequencial_tabela_preco = $1"),
            {tabela, c->chave()});
    }

    void TearDown() override
    {
        janelaAberta.reset();
        lista.reset();
        F_DigitacaoPedido = nullptr;
        if (publicado) {
            if (DataBase().inTransaction())
                DataBase().rollback();
            sql(QStringLiteral("RESET SESSION AUTHORIZATION"));
            const QString pedidos = QStringLiteral(
                "(SELECT sequencial_pedido FROM nuvra_ven.pedido WHERE codigo_cliente = $1)");
            sql(QStringLiteral("DELETE FROM nuvra_mat.inutilizacao_nfe WHERE -sequencial_pedido "
                               "IN %1")
                    .arg(pedidos),
                {c->clientePadrao});
            for (const char *tabela : {"nuvra_ven.pedido_distribuicao_rede",
                                       "nuvra_mat.inutilizacao_nfe",
                                       "nuvra_ven.item_pedido"})
                sql(QStringLiteral("DELETE FROM %1 WHERE sequencial_pedido IN %2")
                        .arg(QString::fromUtf8(tabela), pedidos),
                    {c->clientePadrao});
            sql(QStringLiteral("DELETE FROM nuvra_ven.pedido WHERE codigo_cliente = $1"),
                {c->clientePadrao});
            // The committed price tables go with the orders.
            const QString tabelas = QStringLiteral("(SELECT sequencial_tabela_preco FROM "
                                                   "nuvra_ven.tabela_preco WHERE codigo_empresa = "
                                                   "$1)");
            for (const char *tabela : {"nuvra_ven.item_preco",
                                       "nuvra_ven.tabela_preco_representante",
                                       "nuvra_ven.tabela_preco"})
                sql(QStringLiteral("DELETE FROM %1 WHERE sequencial_tabela_preco IN %2")
                        .arg(QString::fromUtf8(tabela), tabelas),
                    {c->empresa});
        }
        ItensPedidoTest::TearDown();
    }

    /// Commits what the test wrote and goes on as the scenario's user outside any transaction, as
    /// the module runs.
    void publica()
    {
        DataBase().commit();
        publicado = true;
        sql(QStringLiteral("SET SESSION AUTHORIZATION \"%1\"").arg(c->usuario));
        sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, false)"),
            {QString::number(c->empresa)});
        // the other user works with the same rights
        execOn(outra.get(), QStringLiteral("SET SESSION AUTHORIZATION \"%1\"").arg(c->usuario));
    }

    /// A statement of the other user, committed at once.
    void outro(const QString &texto, const std::vector<Value> &parametros)
    {
        execOn(outra.get(), texto, parametros);
    }

    Value guardado(const QString &consulta, const std::vector<Value> &parametros)
    {
        return execOn(outra.get(), consulta, parametros);
    }

    /// Runs a write that the other user's change must refuse; its message.
    QString refusada(const std::function<void()> &escrita)
    {
        const auto antes = m_dialogs.messages().size();
        try {
            escrita();
        } catch (const Abort &) {
            return m_dialogs.messages().size() > antes ? m_dialogs.messages().last().text
                                                       : QStringLiteral("(abortada sem mensagem)");
        } catch (const erp::Error &e) {
            return e.message();
        }
        return {};
    }

    Connection outra{connect()};
    bool publicado = false;
};

TEST_F(CorridaPedidoTest, TheWriteAfterAnotherUsersChangeStoresNothingAndSaysSo)
{
    const QString alterado = QString::fromUtf8(TextoPedidoAlterado);
    const qint64 destino = c->novaEmpresa(QStringLiteral("Destino"));
    sql(QStringLiteral("INSERT INTO nuvra_ven.parametros (codigo_empresa) VALUES ($1)"), {destino});
    struct Caso
    {
        const char *nome;
        /// The window's side: reads and types, lets the other user act (`age`), and writes;
        /// returns the refusal's message.
        std::function<QString(TF_DigitacaoPedidoDetalhe &,
                              qint64 pedido,
                              qint64 item,
                              const std::function<void()> &age)>
            janela;
        /// The other user's statement: $1 the order, $2 its item, $3 another company.
        QString outro;
        QString mensagem;
        /// What must be stored afterwards.
        std::function<void(qint64 pedido, qint64 item)> confere;
    };
    const auto header = [this](const QString &coluna, qint64 p) {
        return guardado(QStringLiteral("SELECT %1 FROM nuvra_ven.pedido WHERE sequencial_pedido "
                                       "= $1")
                            .arg(coluna),
                        {p});
    };
    // The header: one user types a discount while the other changes the order.
    const auto salvaDesconto =
        [this](TF_DigitacaoPedidoDetalhe &j, qint64, qint64, const std::function<void()> &age) {
            db::Query &cab = j.Cabecalho();
            if (cab.state() == db::DataSetState::Browse)
                cab.edit();
            cab.fieldByName(QStringLiteral("DESCONTO_PROMOCIONAL")).setValue(Value(3));
            age();
            const QString m = refusada([&] { j.Grava(); });
            respondeNao();
            // the window stays in edit with what the user typed
            EXPECT_TRUE(cab.state() == db::DataSetState::Edit);
            EXPECT_EQ(cab.fieldByName(QStringLiteral("DESCONTO_PROMOCIONAL")).asFloat(), 3);
            return m;
        };
    const auto semDesconto = [header](qint64 p) {
        EXPECT_EQ(header(QStringLiteral("desconto_promocional"), p).toDouble(), 0);
    };
    // An item: one user saves it while the other changes the order or the item.
    const auto salvaItem = [this](bool novo) {
        return [this, novo](TF_DigitacaoPedidoDetalhe &j,
                            qint64,
                            qint64 i,
                            const std::function<void()> &age) {
            QString m;
            m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [&](QWidget *w) {
                auto &d = *static_cast<TF_DigitacaoPedidoDetalheProduto *>(w);
                if (novo)
                    digitaProduto(d);
                d.MainTable->fieldByName(QStringLiteral("QUANTIDADE")).setValue(Value(12));
                if (novo) {
                    d.MainTable->fieldByName(QStringLiteral("VALOR_UNITARIO")).setValue(Value(10));
                    d.MostraItem();
                }
                age();
                m = refusada([&] { d.Grava(); });
                respondeNao();
                return ui::Result::Cancel;
            });
            if (novo) {
                j.B_AdicionaClick();
            } else {
                EXPECT_TRUE(
                    j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(i)}));
                j.B_Altera->setEnabled(true);
                j.B_AlteraClick();
            }
            return m;
        };
    };
    const auto itens = [this](qint64 p) {
        return guardado(QStringLiteral("SELECT string_agg(quantidade::int || '/' || "
                                       "COALESCE(quantidade_corte, 0)::int, ',' ORDER BY "
                                       "sequencial_item_pedido) FROM nuvra_ven.item_pedido WHERE "
                                       "sequencial_pedido = $1"),
                        {p})
            .toString();
    };
    const Caso casos[] = {
        {"header against a header save",
         salvaDesconto,
         QStringLiteral("UPDATE nuvra_ven.pedido SET situacao_sintegra = 'F' WHERE "
                        "sequencial_pedido = $1 AND $2 > 0"),
         alterado,
         [&](qint64 p, qint64) {
             semDesconto(p);
             EXPECT_EQ(header(QStringLiteral("situacao_sintegra"), p).toString(),
                       QStringLiteral("F"));
         }},
        {"header against a cancel",
         salvaDesconto,
         QStringLiteral("SELECT nuvra_ven.pkg_pedido__cancelar($1, localtimestamp(0), NULL) "
                        "WHERE $2 > 0"),
         alterado,
         [&](qint64 p, qint64) {
             semDesconto(p);
             EXPECT_EQ(header(QStringLiteral("situacao"), p).toString(), QStringLiteral("C"));
             EXPECT_FALSE(header(QStringLiteral("data_cancelamento"), p).isNull());
         }},
        {"header against a closing",
         salvaDesconto,
         QStringLiteral("UPDATE nuvra_ven.pedido SET fechado = 1, revalidar_pedido = 0 WHERE "
                        "sequencial_pedido = $1 AND $2 > 0"),
         alterado,
         [&](qint64 p, qint64) {
             semDesconto(p);
             EXPECT_EQ(header(QStringLiteral("fechado"), p).toInt(), 1);
         }},
        {"header against a reopening",
         salvaDesconto,
         QStringLiteral("UPDATE nuvra_ven.pedido SET fechado = 0, revalidar_pedido = 1 WHERE "
                        "sequencial_pedido = $1 AND $2 > 0"),
         alterado,
         [&](qint64 p, qint64) {
             semDesconto(p);
             EXPECT_EQ(header(QStringLiteral("revalidar_pedido"), p).toInt(), 1);
         }},
        {"an item changed against its cut",
         salvaItem(false),
         QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade = quantidade - 4, "
                        "quantidade_corte = 4 WHERE sequencial_item_pedido = $2 AND $1 > 0"),
         QString::fromUtf8(TextoRegistroAlterado),
         [&](qint64 p, qint64) { EXPECT_EQ(itens(p), QStringLiteral("6/4")); }},
        {"a new item against a cancel",
         salvaItem(true),
         QStringLiteral("SELECT nuvra_ven.pkg_pedido__cancelar($1, localtimestamp(0), NULL) "
                        "WHERE $2 > 0"),
         alterado,
         [&](qint64 p, qint64) { EXPECT_EQ(itens(p), QStringLiteral("10/0")); }},
        {"a new item against a move to another company",
         salvaItem(true),
         QStringLiteral("SELECT nuvra_ven.pkg_pedido__mover_pedido_empresa($1, $3) WHERE $2 > 0"),
         alterado,
         [&](qint64 p, qint64) {
             EXPECT_EQ(itens(p), QStringLiteral("10/0"));
             EXPECT_EQ(header(QStringLiteral("situacao"), p).toString(), QStringLiteral("C"));
             // the moved copy holds the old item alone
             EXPECT_EQ(guardado(QStringLiteral("SELECT string_agg(quantidade::int || '', ',') FROM "
                                               "nuvra_ven.item_pedido WHERE sequencial_pedido = "
                                               "(SELECT max(sequencial_pedido) FROM "
                                               "nuvra_ven.pedido WHERE codigo_empresa = $1)"),
                                {destino})
                           .toString(),
                       QStringLiteral("10"));
         }},
        {"both reserve one invoice number",
         [this](TF_DigitacaoPedidoDetalhe &j, qint64, qint64, const std::function<void()> &age) {
             db::Query &cab = j.Cabecalho();
             if (cab.state() == db::DataSetState::Browse)
                 cab.edit();
             j.pnlNumeroReservado->show(); // the company reserves invoice numbers
             cab.fieldByName(QStringLiteral("SERIE_RESERVADO_NOTA")).setValue(Value("1"));
             cab.fieldByName(QStringLiteral("NUMERO_RESERVADO_NOTA")).setValue(Value(100));
             age();
             const QString m = refusada([&] { j.Grava(); });
             respondeNao();
             return m;
         },
         QStringLiteral("INSERT INTO nuvra_mat.inutilizacao_nfe (serie, numero_inicial, "
                        "numero_final, motivo, codigo_empresa, sequencial_pedido) SELECT '1', "
                        "100, 100, 'Numeração Reservada para o Pedido 7', codigo_empresa, -$1 "
                        "FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 AND $2 > 0"),
         QStringLiteral("Numeração de Nota Fiscal Reservada não permitida! Numeração Reservada "
                        "para o Pedido 7! Verifique!"),
         [&](qint64 p, qint64) {
             // the other user's reservation alone
             EXPECT_EQ(guardado(QStringLiteral("SELECT string_agg(sign(sequencial_pedido) || '', "
                                               "',') FROM nuvra_mat.inutilizacao_nfe WHERE "
                                               "sequencial_pedido IN ($1, -$1)"),
                                {p})
                           .toString(),
                       QStringLiteral("-1"));
         }},
    };
    // Each case on an order of its own with one item of 10 units, read and written by the window.
    sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET cancelar_pedido = 1 WHERE username = $1"),
        {c->usuario});
    std::vector<std::pair<qint64, qint64>> pedidos;
    for (size_t n = 0; n < std::size(casos); ++n) {
        const qint64 p = pedido();
        const qint64 i = item(p, 10, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
        sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade_original = 10 WHERE "
                           "sequencial_item_pedido = $1"),
            {i});
        pedidos.emplace_back(p, i);
    }
    publica();
    for (size_t n = 0; n < std::size(casos); ++n) {
        const Caso &caso = casos[n];
        SCOPED_TRACE(caso.nome);
        const auto [p, i] = pedidos[n];
        const auto age = [&] {
            if (caso.outro.contains(QLatin1String("$3")))
                outro(caso.outro, {Value(p), Value(i), Value(destino)});
            else
                outro(caso.outro, {Value(p), Value(i)});
        };
        QString mensagem;
        TF_DigitacaoPedido &l = listaDoPedido(p);
        abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) { mensagem = caso.janela(j, p, i, age); });
        EXPECT_EQ(mensagem.toStdString(), caso.mensagem.toStdString())
            << textos().join(QLatin1Char('|')).toStdString();
        caso.confere(p, i);
    }
}

// "&Calcular" gives every item its minimum price or none: the other user holds the second item,
// so its price fails half-way (the session waits for no lock), and the first keeps its price.
TEST_F(CorridaPedidoTest, CalculateGivesEveryItemItsMinimumOrNone)
{
    const qint64 p = pedido();
    const qint64 primeiro = item(p, 3, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    const qint64 segundo = item(p, 4, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    publica();
    TF_DigitacaoPedido &l = listaDoPedido(p);
    const auto bloco = [this](const QByteArray &comandos) {
        PGresult *r = PQexec(outra.get(), comandos.constData());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(outra.get());
        PQclear(r);
    };
    bloco("BEGIN; SELECT 1 FROM nuvra_ven.item_pedido WHERE sequencial_item_pedido = "
          + QByteArray::number(segundo) + " FOR UPDATE");
    sql(QStringLiteral("SET lock_timeout = 1"));
    abreJanela(l, [&](TF_DigitacaoPedidoDetalhe &j) {
        j.btnCalcular->setEnabled(true);
        EXPECT_THROW(j.btnCalcularClick(), db::DbError);
        respondeNao();
    });
    sql(QStringLiteral("RESET lock_timeout"));
    PQclear(PQexec(outra.get(), "ROLLBACK"));
    EXPECT_EQ(guardado(QStringLiteral("SELECT string_agg(valor_unitario::int || '', ',' ORDER BY "
                                      "sequencial_item_pedido) FROM nuvra_ven.item_pedido WHERE "
                                      "sequencial_pedido = $1"),
                       {Value(p)})
                  .toString(),
              QStringLiteral("10,10"));
    EXPECT_NE(primeiro, segundo);
}

} // namespace
} // namespace erp::test
