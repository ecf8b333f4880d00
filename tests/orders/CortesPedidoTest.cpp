// Product cuts of an order: the cut window, the list of the customer's cuts with its reclaim and
// discard, and the order window's commands that open them.
#include "PedidoFixture.h"

#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "orders/U_DigitacaoPedidoCorteProduto.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoListaCortesProdutos.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <chrono>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <thread>

namespace erp::test {
namespace {

class CortesPedidoTest : public PedidoTest
{
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        sql(QStringLiteral("INSERT INTO nuvra_mat.material (codigo_material) VALUES ($1), ($2)"),
            {base + 9710, base + 9720});
        sql(QStringLiteral("INSERT INTO nuvra_mat.almoxarifado (codigo_almoxarifado, "
                           "codigo_empresa) VALUES ($2, $1)"),
            {c->empresa, base + 9730});
        sql(QStringLiteral(
                "UPDATE nuvra_ven.produto SET codigo_material = CASE "
                "sequencial_produto WHEN $1 THEN CAST($3 AS numeric) ELSE CAST($4 AS numeric) END "
                "WHERE sequencial_produto IN ($1, $2)"),
            {produtoPeca, produtoUnidade, base + 9710, base + 9720});
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET corte_automatico_pedido = 1 "
                           "WHERE codigo_empresa = $1"),
            {c->empresa});
    }

    /// Units and kg in stock of a material (9710 or 9720) in the company's warehouse.
    void estoque(int material, double unidades, double quilos)
    {
        sql(QStringLiteral("INSERT INTO nuvra_mat.saldo_estoque_comercial (codigo_almoxarifado, "
                           "codigo_material, quantidade, peso) VALUES ($4, $1, $2, $3)"),
            {base + material, unidades, quilos, base + 9730});
    }

    qint64 pedidoAberto()
    {
        Pedido p;
        p.fechado = 0;
        return pedido(p);
    }

    /// An item of pieces ('U', 0.5 kg each) with its initial quantity and what was cut of it.
    qint64 itemPeca(
        qint64 pedido, double quantidade, double original, double cortado = 0, double resgatado = 0)
    {
        const qint64 chave
            = item(pedido, quantidade, 10, 0, {}, {}, QStringLiteral("U"), Value(0.5), produtoPeca);
        sql(QStringLiteral(
                "UPDATE nuvra_ven.item_pedido SET quantidade_original = $2, "
                "quantidade_corte = $3, quantidade_resgatada = $4, data_corte = "
                "localtimestamp(0), usuario_corte = 'X' WHERE sequencial_item_pedido = $1"),
            {chave, original, cortado, resgatado});
        return chave;
    }

    Value daItem(qint64 chave, const QString &coluna)
    {
        return sql(QStringLiteral("SELECT %1 FROM nuvra_ven.item_pedido WHERE "
                                  "sequencial_item_pedido = $1")
                       .arg(coluna),
                   {chave});
    }

    /// The stored cut columns of an item, as one text.
    QString retrato(qint64 chave)
    {
        return daItem(chave,
                      QStringLiteral("concat_ws('|', quantidade, quantidade_corte, "
                                     "quantidade_resgatada, expedido, justificativa_corte, "
                                     "data_descarte)"))
            .toString();
    }

    QString replicacao()
    {
        return sql(QStringLiteral("SELECT current_setting('nuvra.replication_mode', true)"))
            .toString();
    }

    /// Cuts the current item of the window through its cut window.
    void corta(TF_DigitacaoPedidoDetalhe &j, double quantidade, const QString &justificativa)
    {
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoCorteProduto"), [&](QWidget *w) {
            auto &f = *static_cast<TF_DigitacaoPedidoCorteProduto *>(w);
            f.nedtQtdeCortar->setValue(quantidade);
            f.mmJustificativa->setPlainText(justificativa);
            f.btnCortarProduto->Click();
            fechouCorte = f.modalResult() != ui::Result::None;
            return ui::Result::Cancel;
        });
        j.btnCortarProdutoPedido->click();
    }

    /// Runs the cut list of the window; `dentro` drives it.
    void lista(TF_DigitacaoPedidoDetalhe &j,
               const std::function<void(TF_DigitacaoPedidoListaCortesProdutos &)> &dentro)
    {
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoListaCortesProdutos"), [&](QWidget *w) {
            dentro(*static_cast<TF_DigitacaoPedidoListaCortesProdutos *>(w));
            return ui::Result::Cancel;
        });
        // through the popup item, which acts as the button does
        j.findChild<forms::MenuItem *>(QStringLiteral("ListadeCortesdeProdutos1"))->Click();
    }

    static QList<qint64> chaves(db::Query &q)
    {
        QList<qint64> out;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, q.fieldByName(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).index())
                       .toInt();
        return out;
    }

    static void marca(TF_DigitacaoPedidoListaCortesProdutos &f, qint64 chave)
    {
        db::Query &q = *f.Q_Pendentes;
        ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(chave)}));
        q.edit();
        q.fieldByName(QStringLiteral("FLAG")).setValue(Value(1));
        q.post();
    }

    bool fechouCorte = false; ///< the cut window closed itself
    /// Added to the material and warehouse keys: committed ones must not meet the keys the tests
    /// running beside them write.
    int base = 0;
};

// The cut window's checks and its cut: the whole remaining quantity empties the item and marks it
// shipped; a cut of exactly what the initial quantity leaves passes, one unit more is refused and
// changes nothing; the replication mode is off again afterwards.
TEST_F(CortesPedidoTest, CutsAnItemWithinItsInitialQuantity)
{
    struct Caso
    {
        const char *nome;
        double quantidade, original, cortado, corte;
        const char *justificativa;
        const char *mensagem; // empty: the cut is made
        double quantidadeFinal, corteFinal;
        int expedido;
    };
    const Caso casos[] = {
        {"whole", 10, 10, 0, 10, "sem estoque", "", 0, 10, 1},
        {"part", 10, 10, 0, 4, "sem estoque", "", 6, 4, 0},
        {"exactly what is left", 6, 10, 4, 6, "falta", "", 0, 10, 1},
        {"more than is left",
         6,
         10,
         4,
         7,
         "falta",
         "Operação não permitida! A Quantidade de Corte não pode ser maior que a Quantidade "
         "Original do item do pedido!",
         6,
         4,
         0},
        {"nothing", 10, 10, 0, 0, "x", "A quantidade à cortar deve ser maior que zero!", 10, 0, 0},
        {"no reason", 10, 10, 0, 3, "  ", "A Justificativa deve ser preenchida!", 10, 0, 0},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedidoAberto();
        const qint64 chave = itemPeca(p, k.quantidade, k.original, k.cortado);
        sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET expedido = 0 WHERE "
                           "sequencial_item_pedido = $1"),
            {chave});
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        ASSERT_TRUE(j.btnCortarProdutoPedido->isEnabled());
        m_dialogs.clearRecords();
        corta(j, k.corte, QString::fromUtf8(k.justificativa));
        const QString mensagem = QString::fromUtf8(k.mensagem);
        if (mensagem.isEmpty())
            EXPECT_TRUE(m_dialogs.messages().isEmpty())
                << m_dialogs.lastMessage().text.toStdString();
        else
            EXPECT_EQ(m_dialogs.lastMessage().text, mensagem);
        EXPECT_DOUBLE_EQ(daItem(chave, QStringLiteral("quantidade")).toDouble(), k.quantidadeFinal);
        EXPECT_DOUBLE_EQ(daItem(chave, QStringLiteral("quantidade_corte")).toDouble(), k.corteFinal);
        EXPECT_EQ(daItem(chave, QStringLiteral("expedido")).toInt(), k.expedido);
        if (mensagem.isEmpty()) {
            EXPECT_EQ(daItem(chave, QStringLiteral("justificativa_corte")).toString(),
                      QString::fromUtf8(k.justificativa));
            EXPECT_FALSE(daItem(chave, QStringLiteral("data_corte")).isNull());
        }
        EXPECT_EQ(fechouCorte, mensagem.isEmpty());
        EXPECT_NE(replicacao(), QStringLiteral("1"));
        // the order window shows the stored item again
        ASSERT_TRUE(
            j.Q_Item_Pedido->locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(chave)}));
        EXPECT_DOUBLE_EQ(j.Q_Item_Pedido->fieldByName(QStringLiteral("QUANTIDADE")).asFloat(),
                         k.quantidadeFinal);
    }
}

// Enter or Tab in the cut window cuts once a quantity and a justification are there, and does
// nothing, silently, before.
TEST_F(CortesPedidoTest, EnterCutsOnceTheCutIsFilledIn)
{
    const qint64 p = pedidoAberto();
    const qint64 chave = itemPeca(p, 10, 10);
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    bool fechou = false;
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoCorteProduto"), [&](QWidget *w) {
        auto &f = *static_cast<TF_DigitacaoPedidoCorteProduto *>(w);
        f.nedtQtdeCortar->setValue(2);
        int tecla = Qt::Key_Return;
        f.onKeyDown(tecla, Qt::NoModifier);
        EXPECT_EQ(f.modalResult(), ui::Result::None);
        f.mmJustificativa->setPlainText(QStringLiteral("avaria"));
        tecla = Qt::Key_Tab;
        f.onKeyDown(tecla, Qt::NoModifier);
        fechou = f.modalResult() != ui::Result::None;
        return ui::Result::Cancel;
    });
    j.btnCortarProdutoPedido->click();
    EXPECT_TRUE(fechou);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_DOUBLE_EQ(daItem(chave, QStringLiteral("quantidade_corte")).toDouble(), 2);
}

// A closed order offers no cuts: its commands are disabled and do nothing.
TEST_F(CortesPedidoTest, AClosedOrderOffersNoCuts)
{
    const qint64 p = pedido(); // closed
    itemPeca(p, 10, 10);
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    EXPECT_FALSE(j.btnCortarProdutoPedido->isEnabled());
    EXPECT_FALSE(j.btnListaCortesProdutos->isEnabled());
    j.btnCortarProdutoPedidoClick();
    j.findChild<forms::MenuItem *>(QStringLiteral("ListadeCortesdeProdutos1"))->Click();
    EXPECT_TRUE(m_dialogs.modalRuns().isEmpty());
}

// An item with batch rows is being shipped: the cut window does not open.
TEST_F(CortesPedidoTest, AnItemBeingShippedIsNotCut)
{
    const qint64 p = pedidoAberto();
    const qint64 chave = itemPeca(p, 10, 10);
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_pedido_lote (sequencial_item_pedido, lote, "
                       "quantidade) VALUES ($1, 'L1', 2)"),
        {chave});
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    const QString antes = retrato(chave);
    j.btnCortarProdutoPedido->setEnabled(true); // the window itself disables it for such items
    j.btnCortarProdutoPedidoClick();
    EXPECT_FALSE(m_dialogs.modalRuns().contains(QStringLiteral("F_DigitacaoPedidoCorteProduto")));
    ASSERT_FALSE(m_dialogs.messages().isEmpty());
    EXPECT_TRUE(m_dialogs.lastMessage().text.startsWith(QStringLiteral("ATENÇÃO: O produto ")));
    EXPECT_TRUE(m_dialogs.lastMessage().text.endsWith(QStringLiteral(
        " encontra-se em expedição! Não será possível realizar o corte de produtos.")));
    EXPECT_EQ(m_dialogs.lastMessage().icon, ui::Icon::Information);
    EXPECT_EQ(retrato(chave), antes);
    EXPECT_FALSE(j.ValidaCorteItem(static_cast<double>(chave)));
    EXPECT_TRUE(j.ValidaCorteItem(static_cast<double>(itemPeca(p, 1, 1))));
}

// "Meu Pedido" lists the cuts of the order in the window only, "Todos" those of every order of
// its customer; cuts fully reclaimed or of another customer are never listed.
TEST_F(CortesPedidoTest, TheFilterListsTheOrderOrTheCustomer)
{
    estoque(9710, 100, 50);
    const qint64 meu = pedidoAberto();
    const qint64 outro = pedidoAberto();
    Pedido deOutroCliente;
    deOutroCliente.cliente = c->cliente(QStringLiteral("11222333000181"));
    const qint64 alheio = pedido(deOutroCliente);
    const qint64 noMeu = itemPeca(meu, 6, 10, 4);
    const qint64 noOutro = itemPeca(outro, 6, 10, 4);
    itemPeca(outro, 6, 10, 4, 4); // reclaimed
    itemPeca(alheio, 6, 10, 4);
    TF_DigitacaoPedidoDetalhe &j = janela(meu);
    lista(j, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        EXPECT_EQ(chaves(*f.Q_Pendentes), (QList<qint64>{noMeu, noOutro}));
        f.rdgTipoFiltroMeuPedido->click();
        EXPECT_EQ(chaves(*f.Q_Pendentes), QList<qint64>{noMeu});
        f.rdgTipoFiltroTodos->click();
        EXPECT_EQ(chaves(*f.Q_Pendentes).size(), 2);
        // the row's figures: 4 pieces of 0.5 kg at 10 each
        db::Query &q = *f.Q_Pendentes;
        ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO"), {Value(noMeu)}));
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("QTDE_CORTE")).asFloat(), 4);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("PESO_CORTE")).asFloat(), 2);
        EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDO")).asString(),
                  QStringLiteral("UN"));
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("VALOR_TOTAL_ITEM")).asFloat(), 40);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("DISPONIVEL_CAIXA")).asFloat(), 100);
        EXPECT_TRUE(f.btnRecuperar->isEnabled());
    });
}

// Discarding needs a selected row; the discarded row moves from the pending to the discarded
// list and stays in the database with who discarded it.
TEST_F(CortesPedidoTest, DiscardingMovesTheSelectedRows)
{
    estoque(9710, 100, 50);
    const qint64 p = pedidoAberto();
    const qint64 a = itemPeca(p, 6, 10, 4);
    const qint64 b = itemPeca(p, 6, 10, 2);
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    lista(j, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        f.btnDescartarClick();
        EXPECT_EQ(m_dialogs.lastMessage().text,
                  QStringLiteral("Não há itens selecionados para realizar o descarte!"));
        marca(f, b);
        m_dialogs.pushAnswer(ui::Result::No);
        f.btnDescartarClick();
        EXPECT_EQ(chaves(*f.Q_Pendentes).size(), 2);
        f.btnInverterSelecaoClick(); // a only
        m_dialogs.pushAnswer(ui::Result::Yes);
        f.btnDescartarClick();
        EXPECT_EQ(chaves(*f.Q_Pendentes), QList<qint64>{b});
        EXPECT_EQ(chaves(*f.Q_Descartados), QList<qint64>{a});
    });
    EXPECT_FALSE(daItem(a, QStringLiteral("data_descarte")).isNull());
    EXPECT_FALSE(daItem(a, QStringLiteral("usuario_descarte")).isNull());
    EXPECT_TRUE(daItem(b, QStringLiteral("data_descarte")).isNull());
}

// Reclaiming into the order in the window: a product the order has gets the cut added to its
// item, one it lacks gets a new item; only what the stock covers is reclaimed, the rest stays
// pending. Rows without stock write nothing, and the list closes all the same.
TEST_F(CortesPedidoTest, ReclaimingAddsWhatTheStockCovers)
{
    estoque(9710, 3, 1.5);
    const qint64 meu = pedidoAberto();
    const qint64 outro = pedidoAberto();
    const qint64 doMeu = itemPeca(meu, 6, 10);
    const qint64 corte = itemPeca(outro, 6, 10, 4);
    TF_DigitacaoPedidoDetalhe &j = janela(meu);
    bool abriu = false;
    lista(j, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        abriu = true;
        f.btnSelecionarTodosClick();
        f.btnRecuperarClick();
        EXPECT_TRUE(m_dialogs.messages().isEmpty());
    });
    ASSERT_TRUE(abriu);
    // 3 of the 4 pieces were in stock
    EXPECT_DOUBLE_EQ(daItem(doMeu, QStringLiteral("quantidade")).toDouble(), 9);
    EXPECT_DOUBLE_EQ(daItem(corte, QStringLiteral("quantidade_resgatada")).toDouble(), 3);
    EXPECT_NE(replicacao(), QStringLiteral("1"));

    // the last piece, into an order without the product
    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET sequencial_produto = $2 WHERE "
                       "sequencial_item_pedido = $1"),
        {doMeu, produtoUnidade});
    janela(meu);
    lista(*janelaAberta, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        EXPECT_EQ(chaves(*f.Q_Pendentes), QList<qint64>{corte});
        EXPECT_DOUBLE_EQ(f.Q_Pendentes->fieldByName(QStringLiteral("QTDE_CORTE")).asFloat(), 1);
        f.btnSelecionarTodosClick();
        f.btnRecuperarClick();
    });
    EXPECT_DOUBLE_EQ(sql(QStringLiteral("SELECT quantidade FROM nuvra_ven.item_pedido WHERE "
                                        "sequencial_pedido = $1 AND sequencial_produto = $2"),
                         {meu, produtoPeca})
                         .toDouble(),
                     1);
    EXPECT_DOUBLE_EQ(daItem(corte, QStringLiteral("quantidade_resgatada")).toDouble(), 4);
    EXPECT_DOUBLE_EQ(sql(QStringLiteral("SELECT quantidade_original FROM nuvra_ven.item_pedido "
                                        "WHERE sequencial_pedido = $1 AND sequencial_produto = $2"),
                         {meu, produtoPeca})
                         .toDouble(),
                     1);

    // nothing left in stock: nothing is written, the list closes
    c->comoAdministrador();
    const qint64 semEstoque = itemPeca(outro, 6, 10, 2);
    sql(QStringLiteral("UPDATE nuvra_mat.saldo_estoque_comercial SET quantidade = 0, peso = 0 "
                       "WHERE codigo_material = 9710"));
    const QString antes = retrato(semEstoque);
    const QString itensAntes = sql(QStringLiteral(
                                       "SELECT string_agg(sequencial_item_pedido || ':' "
                                       "|| quantidade, ',' ORDER BY 1) FROM "
                                       "nuvra_ven.item_pedido WHERE sequencial_pedido = $1"),
                                   {meu})
                                   .toString();
    janela(meu);
    bool fechou = false;
    lista(*janelaAberta, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        f.btnSelecionarTodosClick();
        f.btnRecuperarClick();
        fechou = f.modalResult() != ui::Result::None;
    });
    EXPECT_TRUE(fechou);
    EXPECT_EQ(retrato(semEstoque), antes);
    EXPECT_EQ(sql(QStringLiteral("SELECT string_agg(sequencial_item_pedido || ':' || quantidade, "
                                 "',' ORDER BY 1) FROM nuvra_ven.item_pedido WHERE "
                                 "sequencial_pedido = $1"),
                  {meu})
                  .toString(),
              itensAntes);
}

// A cut of an item sold by weight is listed in whole units rounded up and in kg; with stock for
// fewer units than that, the order gets the weight of the units there are, and only that weight
// counts as reclaimed: the rest stays pending, never to be reclaimed twice.
TEST_F(CortesPedidoTest, AWeightCutReclaimedInPartKeepsTheRestPending)
{
    estoque(9720, 2, 20);
    const qint64 meu = pedidoAberto();
    const qint64 doMeu = item(meu, 30, 10, 0, {}, {}, QStringLiteral("P"), Value(10.0));
    const qint64 corte = item(pedidoAberto(), 0, 10, 0, {}, {}, QStringLiteral("P"), Value(10.0));
    sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade_original = 25, "
                       "quantidade_corte = 25 WHERE sequencial_item_pedido = $1"),
        {corte});
    TF_DigitacaoPedidoDetalhe &j = janela(meu);
    lista(j, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        db::Query &q = *f.Q_Pendentes;
        ASSERT_EQ(chaves(q), QList<qint64>{corte});
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("QTDE_CORTE")).asFloat(), 3);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("PESO_CORTE")).asFloat(), 25);
        EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO_UNIDADE_MEDIDO")).asString(),
                  QStringLiteral("KG"));
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("VALOR_TOTAL_ITEM")).asFloat(), 250);
        f.btnSelecionarTodosClick();
        f.btnRecuperarClick();
    });
    EXPECT_DOUBLE_EQ(daItem(doMeu, QStringLiteral("quantidade")).toDouble(), 50);
    EXPECT_DOUBLE_EQ(daItem(corte, QStringLiteral("quantidade_resgatada")).toDouble(), 20);
    janela(meu);
    lista(*janelaAberta, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        db::Query &q = *f.Q_Pendentes;
        ASSERT_EQ(chaves(q), QList<qint64>{corte});
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("QTDE_CORTE")).asFloat(), 1);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("PESO_CORTE")).asFloat(), 5);
    });
}

// A reclaim worth more than the customer's limit per order is refused before anything is written;
// the list stays open.
TEST_F(CortesPedidoTest, AReclaimAboveTheOrderLimitWritesNothing)
{
    estoque(9710, 100, 50);
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET limite_pedido = 1 WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    const qint64 meu = pedidoAberto();
    const qint64 doMeu = itemPeca(meu, 6, 10);
    const qint64 corte = itemPeca(pedidoAberto(), 6, 10, 4);
    const QString antesMeu = retrato(doMeu);
    const QString antesCorte = retrato(corte);
    TF_DigitacaoPedidoDetalhe &j = janela(meu);
    lista(j, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        f.btnSelecionarTodosClick();
        m_dialogs.clearRecords();
        f.btnRecuperarClick();
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_EQ(m_dialogs.lastMessage().text,
                  QStringLiteral("Valor do Pedido Ultrapassou o limite por Pedido do Cliente !"));
        EXPECT_EQ(m_dialogs.lastMessage().caption, QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(f.modalResult(), ui::Result::None);
    });
    EXPECT_EQ(retrato(doMeu), antesMeu);
    EXPECT_EQ(retrato(corte), antesCorte);
}

// A reclaim whose second cut cannot be added (the order's item would pass the largest quantity
// stored) leaves every item as it was, the first cut's writes included, the replication mode off.
TEST_F(CortesPedidoTest, AFailedReclaimWritesNothing)
{
    estoque(9710, 100, 50);
    const qint64 meu = pedidoAberto();
    const qint64 doMeu = itemPeca(meu, 999999999990.0, 999999999990.0);
    const qint64 outro = pedidoAberto();
    const qint64 primeiro = itemPeca(outro, 6, 10, 4);
    const qint64 segundo = itemPeca(outro, 4, 10, 6);
    const QString antes = retrato(doMeu) + retrato(primeiro) + retrato(segundo);
    TF_DigitacaoPedidoDetalhe &j = janela(meu);
    lista(j, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
        f.btnSelecionarTodosClick();
        EXPECT_ANY_THROW(f.btnRecuperarClick());
        EXPECT_EQ(chaves(*f.Q_Pendentes).size(), 2);
    });
    EXPECT_EQ(retrato(doMeu) + retrato(primeiro) + retrato(segundo), antes);
    EXPECT_NE(replicacao(), QStringLiteral("1"));
}

// Two users reclaim the same cut, each into his own order of the customer, the other one acting
// (and committing) after our list was read and before our "&Recuperar". Nothing is reclaimed twice:
// what he took is left alone and named, what he left of it comes into our order. While his reclaim
// is still open, ours waits on the cut's row and then reads what he stored.
class CorridaCortesTest : public CortesPedidoTest
{
protected:
    CorridaCortesTest() { base = 860000; }

    void TearDown() override
    {
        janelaAberta.reset();
        PedidoTest::lista.reset();
        F_DigitacaoPedido = nullptr;
        if (publicado) {
            if (DataBase().inTransaction())
                DataBase().rollback();
            c->comoAdministrador();
            sql(QStringLiteral("DELETE FROM nuvra_ven.item_pedido WHERE sequencial_pedido IN "
                               "(SELECT sequencial_pedido FROM nuvra_ven.pedido WHERE "
                               "codigo_cliente = $1)"),
                {c->clientePadrao});
            sql(QStringLiteral("DELETE FROM nuvra_ven.pedido WHERE codigo_cliente = $1"),
                {c->clientePadrao});
            sql(QStringLiteral("UPDATE nuvra_ven.produto SET codigo_material = NULL WHERE "
                               "sequencial_produto IN ($1, $2)"),
                {produtoPeca, produtoUnidade});
            sql(QStringLiteral("DELETE FROM nuvra_mat.saldo_estoque_comercial WHERE "
                               "codigo_almoxarifado = $1"),
                {base + 9730});
            sql(QStringLiteral("DELETE FROM nuvra_mat.almoxarifado WHERE codigo_almoxarifado = $1"),
                {base + 9730});
            sql(QStringLiteral("DELETE FROM nuvra_mat.material WHERE codigo_material IN ($1, $2)"),
                {base + 9710, base + 9720});
        }
        CortesPedidoTest::TearDown();
    }

    /// Commits what the test wrote; the module then runs as the scenario's user outside any
    /// transaction, and the other user works with the same rights.
    void publica()
    {
        DataBase().commit();
        publicado = true;
        sql(QStringLiteral("SET SESSION AUTHORIZATION \"%1\"").arg(c->usuario));
        sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, false)"),
            {QString::number(c->empresa)});
        execOn(outra.get(), QStringLiteral("SET SESSION AUTHORIZATION \"%1\"").arg(c->usuario));
    }

    /// The other user's reclaim of `quantidade` of the cut into his item, as the list writes it
    /// (his order, then the cut's row, locked first); a discard when `quantidade` is 0. Committed
    /// unless `aberta`.
    void outroResgata(qint64 seuPedido, qint64 seuItem, qint64 corte, double quantidade, bool aberta)
    {
        PQclear(PQexec(outra.get(), "BEGIN"));
        execOn(outra.get(),
               QStringLiteral("SELECT 1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 FOR "
                              "UPDATE"),
               {Value(seuPedido)});
        execOn(outra.get(),
               QStringLiteral("SELECT 1 FROM nuvra_ven.item_pedido WHERE sequencial_item_pedido "
                              "= $1 FOR UPDATE"),
               {Value(corte)});
        if (quantidade > 0) {
            execOn(outra.get(),
                   QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade = quantidade + $2 "
                                  "WHERE sequencial_item_pedido = $1"),
                   {Value(seuItem), Value(quantidade)});
            execOn(outra.get(), QStringLiteral("SELECT nuvra.pkg_rpl__enable_replication_mode()"));
            execOn(outra.get(),
                   QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade_resgatada = "
                                  "COALESCE(quantidade_resgatada, 0) + $2 WHERE "
                                  "sequencial_item_pedido = $1"),
                   {Value(corte), Value(quantidade)});
            execOn(outra.get(), QStringLiteral("SELECT nuvra.pkg_rpl__disable_replication_mode()"));
        } else {
            execOn(outra.get(),
                   QStringLiteral("UPDATE nuvra_ven.item_pedido SET data_descarte = "
                                  "localtimestamp(0), usuario_descarte = session_user WHERE "
                                  "sequencial_item_pedido = $1 AND data_descarte IS NULL"),
                   {Value(corte)});
        }
        if (!aberta)
            confirmaOutro();
    }

    /// Commits the other user's open reclaim once session `pid` waits for a lock he holds.
    std::jthread confirmaQuandoEsperarem(int pid)
    {
        return std::jthread([this, pid] {
            waitsForLock(pid, {}, std::chrono::seconds(10));
            confirmaOutro();
        });
    }

    void confirmaOutro()
    {
        PGresult *r = PQexec(outra.get(), "COMMIT");
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(outra.get());
        PQclear(r);
    }

    Connection outra{connect()};
    bool publicado = false;
};

TEST_F(CorridaCortesTest, OCorteResgatadoPorOutroNaoEResgatadoDuasVezes)
{
    struct Caso
    {
        const char *nome;
        double dele;  ///< what the other user reclaims of the 4 cut pieces (0: he discards it)
        bool aberta;  ///< his reclaim still open when ours is clicked
        double nosso; ///< what comes into our item
        bool nomeado; ///< the cut is named as taken by another user
    };
    const Caso casos[] = {
        {"ele resgatou tudo", 4, false, 0, true},
        {"ele resgatou parte", 3, false, 1, false},
        {"ele descartou", 0, false, 0, true},
        {"o resgate dele ainda aberto", 4, true, 0, true},
    };
    estoque(9710, 100, 50);
    struct Pedidos
    {
        qint64 meu, doMeu, dele, doDele, corte;
    };
    std::vector<Pedidos> pedidos;
    for (size_t n = 0; n < std::size(casos); ++n) {
        Pedidos p;
        p.meu = pedidoAberto();
        p.doMeu = itemPeca(p.meu, 6, 6);
        p.dele = pedidoAberto();
        p.doDele = itemPeca(p.dele, 6, 6);
        p.corte = itemPeca(pedidoAberto(), 6, 10, 4);
        pedidos.push_back(p);
    }
    publica();
    for (size_t n = 0; n < std::size(casos); ++n) {
        const Caso &k = casos[n];
        const Pedidos &p = pedidos[n];
        SCOPED_TRACE(k.nome);
        TF_DigitacaoPedidoDetalhe &j = janela(p.meu);
        m_dialogs.clearRecords();
        lista(j, [&](TF_DigitacaoPedidoListaCortesProdutos &f) {
            marca(f, p.corte);
            outroResgata(p.dele, p.doDele, p.corte, k.dele, k.aberta);
            std::jthread confirma; // joined however the reclaim ends
            if (k.aberta)
                confirma = confirmaQuandoEsperarem(PQbackendPID(DataBase().handle()));
            f.btnRecuperarClick();
        });
        EXPECT_DOUBLE_EQ(daItem(p.doMeu, QStringLiteral("quantidade")).toDouble(), 6 + k.nosso);
        EXPECT_DOUBLE_EQ(daItem(p.doDele, QStringLiteral("quantidade")).toDouble(), 6 + k.dele);
        EXPECT_DOUBLE_EQ(daItem(p.corte, QStringLiteral("coalesce(quantidade_resgatada, 0)"))
                             .toDouble(),
                         k.dele + k.nosso);
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.item_pedido WHERE "
                                     "sequencial_pedido IN ($1, $2)"),
                      {p.meu, p.dele})
                      .toInt(),
                  2);
        if (k.nomeado) {
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_TRUE(m_dialogs.lastMessage().text.startsWith(
                QStringLiteral("Corte(s) recuperado(s) ou descartado(s) por outro usuário e não "
                               "incluído(s) no pedido: ")))
                << m_dialogs.lastMessage().text.toStdString();
            EXPECT_TRUE(m_dialogs.lastMessage().text.contains(QStringLiteral("(pedido ")));
            EXPECT_EQ(m_dialogs.lastMessage().icon, ui::Icon::Warning);
        } else {
            EXPECT_TRUE(m_dialogs.messages().isEmpty())
                << m_dialogs.lastMessage().text.toStdString();
        }
    }
}

} // namespace
} // namespace erp::test
