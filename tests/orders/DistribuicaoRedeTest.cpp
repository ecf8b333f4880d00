// The store-chain distribution of an order: the store picker, the grid of items against stores and
// the checks that keep the quantities sent to the stores within the item's quantity.
#include "PedidoFixture.h"

#include "core/Error.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "orders/PedidoRedeSql.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoDetalhesRedeLojas.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QTabWidget>

#include <chrono>
#include <functional>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace erp::test {
namespace {

const QString Matriz = QStringLiteral("11222333000181");
const QString AcimaDoPedido = QStringLiteral(
    "Operação não permitida! A quantidade total distribuída não pode ultrapassar a quantidade do "
    "pedido. Por favor verifique.");

class DistribuicaoRedeTest : public PedidoTest
{
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        // The order's customer is the head office; its stores carry its CNPJ as their head office.
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET cgc = $2, cgc_matriz = NULL "
                           "WHERE codigo_cliente = $1"),
            {c->clientePadrao, Matriz});
        for (int i = 0; i < 4; ++i)
            lojas.push_back(loja(QStringLiteral("Loja %1 Fantasia Longa").arg(i)));
    }

    qint64 loja(const QString &fantasia)
    {
        const qint64 codigo = c->cliente(QStringLiteral("1122233300%1").arg(lojas.size() + 200),
                                         Matriz);
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET nome_fantazia = $2 "
                           "WHERE codigo_cliente = $1"),
            {codigo, fantasia});
        return codigo;
    }

    /// A chain order with two items; the first has a distribution row, the second none.
    qint64 pedidoRede(const QString &situacao = QStringLiteral("A"))
    {
        Pedido p;
        p.situacao = situacao;
        p.fechado = 0;
        const qint64 chave = pedido(p);
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET distribuicao_rede = 1 "
                           "WHERE sequencial_pedido = $1"),
            {chave});
        itens = {item(chave, 10, 5), item(chave, 8, 5)};
        linha1 = sql(QStringLiteral("INSERT INTO nuvra_ven.pedido_distribuicao_rede "
                                    "(sequencial_pedido, sequencial_item_pedido) VALUES ($1, $2) "
                                    "RETURNING id_pedido_distribuicao_rede"),
                     {chave, itens[0]})
                     .toInt();
        return chave;
    }

    /// Puts store `loja` into column `coluna` of the order's rows, with an optional quantity.
    void coloca(qint64 pedido, int coluna, qint64 loja, const Value &quantidade = {})
    {
        sql(QStringLiteral("UPDATE nuvra_ven.pedido_distribuicao_rede SET codigo_cliente_%1 = $2, "
                           "quantidade_%1 = $3 WHERE sequencial_pedido = $1")
                .arg(coluna),
            {pedido, loja, quantidade});
    }

    /// Column -> store of each distribution row of the order (by item), and the row count.
    std::vector<std::map<int, qint64>> colunas(qint64 pedido)
    {
        std::vector<std::map<int, qint64>> out;
        const int linhas = sql(QStringLiteral(
                                   "SELECT count(*) FROM nuvra_ven.pedido_distribuicao_rede "
                                   "WHERE sequencial_pedido = $1"),
                               {pedido})
                               .toInt();
        for (int r = 0; r < linhas; ++r) {
            std::map<int, qint64> linha;
            for (int n = 1; n <= 50; ++n) {
                const Value v = sql(QStringLiteral("SELECT codigo_cliente_%1 FROM "
                                                   "nuvra_ven.pedido_distribuicao_rede WHERE "
                                                   "sequencial_pedido = $1 ORDER BY "
                                                   "sequencial_item_pedido OFFSET $2 LIMIT 1")
                                        .arg(n),
                                    {pedido, r});
                if (!v.isNull())
                    linha[n] = v.toInt();
            }
            out.push_back(linha);
        }
        return out;
    }

    Value quantidade(qint64 linha, int coluna)
    {
        return sql(QStringLiteral("SELECT quantidade_%1 FROM nuvra_ven.pedido_distribuicao_rede "
                                  "WHERE id_pedido_distribuicao_rede = $1")
                       .arg(coluna),
                   {linha});
    }

    /// The order window on the order, never shown, as the change command leaves it but with the
    /// header browsing (nothing to save before the picker).
    TF_DigitacaoPedidoDetalhe &janela(qint64 pedido)
    {
        TF_DigitacaoPedidoDetalhe &j = PedidoTest::janela(pedido);
        if (j.Cabecalho().state() != db::DataSetState::Browse)
            j.Cabecalho().cancel();
        m_dialogs.clearRecords();
        return j;
    }

    /// Runs the picker through "Destinos": `marca` ticks (1) or unticks (0) stores by code, then
    /// "&Confirmar" is clicked.
    void destinos(TF_DigitacaoPedidoDetalhe &j,
                  const std::vector<std::pair<qint64, int>> &marca,
                  const std::function<void(TF_DigitacaoPedidoDetalhesRedeLojas &)> &depois = {})
    {
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhesRedeLojas"), [&](QWidget *w) {
            auto &d = *static_cast<TF_DigitacaoPedidoDetalhesRedeLojas *>(w);
            for (const auto &[codigo, marcado] : marca)
                marcaLoja(d, codigo, marcado);
            if (depois)
                depois(d);
            else
                d.B_Adicionar->Click();
            return ui::Result::Cancel;
        });
        j.btnDestinosClick();
    }

    /// Ticks or unticks a store's check box in the picker's grid, as a click does.
    static void marcaLoja(TF_DigitacaoPedidoDetalhesRedeLojas &d, qint64 codigo, int marcado)
    {
        db::Query &q = *d.Q_RedesLojas;
        const int campo = q.fieldByName(QStringLiteral("CODIGO_CLIENTE")).index();
        for (int r = 0; r < q.recordCount(); ++r)
            if (q.valueAt(r, campo).toInt() == codigo) {
                ui::Grid &g = *d.cxGridRedesLojas;
                const int col = g.columnByField(QStringLiteral("SELECIONADO"))->index();
                g.gridModel()->setData(g.gridModel()->index(g.viewRowOf(r), col),
                                       marcado ? Qt::Checked : Qt::Unchecked,
                                       Qt::CheckStateRole);
                return;
            }
        ADD_FAILURE() << "store not listed: " << codigo;
    }

    /// Types a text into store column n of the grid's row, as the user does.
    static void digita(TF_DigitacaoPedidoDetalhe &j, int row, int n, const QString &texto)
    {
        ui::Grid &g = *j.cxGridDistribuicaoRede;
        const int col = g.columnByField(QStringLiteral("QUANTIDADE_%1").arg(n))->index();
        g.gridModel()->setData(g.gridModel()->index(row, col), texto, Qt::EditRole);
    }

    std::vector<qint64> lojas;
    std::vector<qint64> itens;
    qint64 linha1 = 0;
};

// What the picker's confirmation writes: ticking places a store in a column of its own on every
// item's row (items without a row get one), unticking empties the store's column with its
// quantities, and unticking every store deletes the distribution.
TEST_F(DistribuicaoRedeTest, OConfirmarDosDestinosColocaERetiraLojas)
{
    struct Caso
    {
        const char *nome;
        std::vector<std::pair<int, int>> antes; ///< column, store index
        std::vector<std::pair<int, int>> marca; ///< store index, ticked
        std::map<int, int> depois;              ///< column -> store index on every row
        int linhas;
        std::vector<int> quantidadesLimpas; ///< columns whose quantity goes
    };
    const Caso casos[] = {
        // the rows go with their stores and quantities; the grid rebuilt afterwards gives each
        // item an empty one again
        {"nenhuma loja apaga a distribuição", {{1, 0}}, {{0, 0}}, {}, 2, {1}},
        {"sem mudança completa as linhas", {{1, 0}}, {}, {{1, 0}}, 2, {}},
        {"nova loja toma a primeira coluna livre",
         {{1, 0}, {3, 1}},
         {{2, 1}},
         {{1, 0}, {2, 2}, {3, 1}},
         2,
         {}},
        {"loja desmarcada leva suas quantidades", {{1, 0}, {2, 1}}, {{1, 0}}, {{1, 0}}, 2, {2}},
        {"a loja nova ocupa a coluna liberada sem herdar quantidades",
         {{1, 0}, {2, 1}},
         {{0, 0}, {2, 1}},
         {{1, 2}, {2, 1}},
         2,
         {1}},
        {"a loja da coluna 50 fica onde está", {{50, 0}}, {{1, 1}}, {{1, 1}, {50, 0}}, 2, {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedidoRede();
        for (const auto &[coluna, loja] : k.antes)
            coloca(p, coluna, lojas[size_t(loja)], Value(3));
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        std::vector<std::pair<qint64, int>> marca;
        for (const auto &[loja, marcado] : k.marca)
            marca.emplace_back(lojas[size_t(loja)], marcado);
        destinos(j, marca);
        c->comoAdministrador();
        const auto linhas = colunas(p);
        ASSERT_EQ(int(linhas.size()), k.linhas);
        std::map<int, qint64> esperado;
        for (const auto &[coluna, loja] : k.depois)
            esperado[coluna] = lojas[size_t(loja)];
        for (const auto &linha : linhas)
            EXPECT_EQ(linha, esperado);
        for (const int coluna : k.quantidadesLimpas)
            EXPECT_EQ(sql(QStringLiteral("SELECT count(quantidade_%1) FROM "
                                         "nuvra_ven.pedido_distribuicao_rede WHERE "
                                         "sequencial_pedido = $1")
                              .arg(coluna),
                          {p})
                          .toInt(),
                      0)
                << coluna;
        for (const auto &[coluna, loja] : k.antes) {
            if (k.linhas > 0 && esperado.count(coluna) && esperado[coluna] == lojas[size_t(loja)]) {
                EXPECT_EQ(quantidade(linha1, coluna).toDouble(), 3) << coluna;
            }
        }
        // the grid shows what was written once the picker is gone
        EXPECT_EQ(F_DigitacaoPedidoDetalhesRedeLojas, nullptr);
        EXPECT_EQ(j.cxGridDistribuicaoRede->isBandVisible(1), !k.depois.empty());
    }
}

// Stores another user placed while the picker was open are read again under the order's lock:
// ours take the columns still free, and a store he placed too is not placed twice.
TEST_F(DistribuicaoRedeTest, LojasColocadasPorOutroUsuarioNaoSaoSobrepostas)
{
    const qint64 p = pedidoRede();
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    destinos(j, {{lojas[0], 1}, {lojas[1], 1}}, [&](TF_DigitacaoPedidoDetalhesRedeLojas &d) {
        c->comoAdministrador();
        coloca(p, 1, lojas[1]); // the other user's store, in the first free column
        c->comoUsuario();
        d.B_Adicionar->Click();
    });
    c->comoAdministrador();
    const auto linhas = colunas(p);
    ASSERT_EQ(linhas.size(), 2u);
    for (const auto &linha : linhas)
        EXPECT_EQ(linha, (std::map<int, qint64>{{1, lojas[1]}, {2, lojas[0]}}));
}

// Two users place stores on one chain order at once: the other user's session places its store
// with the picker's own statements, under the order's lock, and commits while our picker is open.
// The orders are committed and removed after the test; their head office has a CNPJ of its own,
// so the pickers of the tests running beside this one never list its stores.
class CorridaRedeTest : public DistribuicaoRedeTest
{
protected:
    void SetUp() override
    {
        DistribuicaoRedeTest::SetUp();
        const QString matriz = QStringLiteral("77%1").arg(c->chave(), 12, 10, QLatin1Char('0'));
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET cgc = $2 WHERE codigo_cliente = $1"),
            {c->clientePadrao, matriz});
        for (const qint64 l : lojas)
            sql(QStringLiteral("UPDATE nuvra_fin.cliente SET cgc_matriz = $2 WHERE "
                               "codigo_cliente = $1"),
                {l, matriz});
    }

    void TearDown() override
    {
        janelaAberta.reset();
        lista.reset();
        F_DigitacaoPedido = nullptr;
        if (publicado) {
            if (DataBase().inTransaction())
                DataBase().rollback();
            c->comoAdministrador();
            const QString pedidos = QStringLiteral(
                "(SELECT sequencial_pedido FROM nuvra_ven.pedido WHERE codigo_cliente = $1)");
            for (const char *tabela :
                 {"nuvra_ven.pedido_distribuicao_rede", "nuvra_ven.item_pedido"})
                sql(QStringLiteral("DELETE FROM %1 WHERE sequencial_pedido IN %2")
                        .arg(QString::fromUtf8(tabela), pedidos),
                    {c->clientePadrao});
            sql(QStringLiteral("DELETE FROM nuvra_ven.pedido WHERE codigo_cliente = $1"),
                {c->clientePadrao});
        }
        DistribuicaoRedeTest::TearDown();
    }

    /// Commits what the test wrote; the module then runs outside any transaction.
    void publica()
    {
        DataBase().commit();
        publicado = true;
    }

    /// The window's user, as the module runs.
    void comoUsuarioDaSessao()
    {
        sql(QStringLiteral("SET SESSION AUTHORIZATION \"%1\"").arg(c->usuario));
        sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, false)"),
            {QString::number(c->empresa)});
    }

    /// The other user's confirmation placing `loja` in column `coluna`; committed unless
    /// `aberta`, when his transaction stays open (holding the order) until `confirmaOutro`.
    void colocaOutro(qint64 pedido, int coluna, qint64 loja, bool aberta = false)
    {
        PQclear(PQexec(outra.get(), "BEGIN"));
        execOn(outra.get(),
               QStringLiteral("SELECT 1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 FOR "
                              "UPDATE"),
               {Value(pedido)});
        execOn(outra.get(), SqlCompletaLinhasRede(), {Value(pedido)});
        execOn(outra.get(), SqlColocaLojaRede(coluna), {Value(pedido), Value(loja)});
        if (!aberta)
            confirmaOutro();
    }

    /// Commits the other user's open confirmation once session `pid` waits for a lock he holds.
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

// Each user's store gets a column of its own, a store both placed is placed once, and every item
// has one distribution row (the second item had none: both confirmations add it). While the other
// user's confirmation is still open, ours waits for the order and then reads the columns he took
// (every item has its row there, so only the order's lock stands between the two).
TEST_F(CorridaRedeTest, NenhumaLojaSePerdeENenhumaLinhaSeRepete)
{
    struct Caso
    {
        const char *nome;
        int outraLoja;             ///< the store index the other user places in column 1
        bool aberta;               ///< his confirmation still open when ours is clicked
        std::map<int, int> depois; ///< column -> store index on every row
    };
    const Caso casos[] = {
        {"lojas diferentes", 1, false, {{1, 1}, {2, 0}}},
        {"a mesma loja", 0, false, {{1, 0}}},
        {"a confirmação dele ainda aberta", 1, true, {{1, 1}, {2, 0}}},
    };
    std::vector<qint64> pedidos;
    for (const Caso &k : casos) {
        pedidos.push_back(pedidoRede());
        if (k.aberta)
            sql(QStringLiteral("INSERT INTO nuvra_ven.pedido_distribuicao_rede (sequencial_pedido, "
                               "sequencial_item_pedido) VALUES ($1, $2)"),
                {pedidos.back(), itens[1]});
    }
    publica();
    for (size_t n = 0; n < std::size(casos); ++n) {
        const Caso &k = casos[n];
        SCOPED_TRACE(k.nome);
        const qint64 p = pedidos[n];
        comoUsuarioDaSessao();
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        destinos(j, {{lojas[0], 1}}, [&](TF_DigitacaoPedidoDetalhesRedeLojas &d) {
            colocaOutro(p, 1, lojas[size_t(k.outraLoja)], k.aberta);
            std::jthread confirma; // joined however the confirmation ends
            if (k.aberta)
                confirma = confirmaQuandoEsperarem(PQbackendPID(DataBase().handle()));
            d.B_Adicionar->Click();
        });
        c->comoAdministrador();
        std::map<int, qint64> esperado;
        for (const auto &[coluna, loja] : k.depois)
            esperado[coluna] = lojas[size_t(loja)];
        const auto linhas = colunas(p);
        ASSERT_EQ(linhas.size(), 2u);
        for (const auto &linha : linhas)
            EXPECT_EQ(linha, esperado);
        EXPECT_EQ(sql(QStringLiteral("SELECT count(DISTINCT sequencial_item_pedido) FROM "
                                     "nuvra_ven.pedido_distribuicao_rede WHERE sequencial_pedido "
                                     "= $1"),
                      {p})
                      .toInt(),
                  2);
    }
}

// The picker refuses a blocked store and a 51st store: the box is unticked again, the count stays,
// and nothing is written for it.
TEST_F(DistribuicaoRedeTest, LojaBloqueadaEQuinquagesimaPrimeiraSaoRecusadas)
{
    const qint64 bloqueada = lojas[1];
    sql(QStringLiteral("INSERT INTO nuvra_fin.historico_bloqueio_cliente (codigo_cliente, data, "
                       "tipo) VALUES ($1, '2030-01-01', 'D'), ($1, '2030-02-01', 'B')"),
        {bloqueada});
    // desbloqueada depois: the latest row counts
    sql(QStringLiteral("INSERT INTO nuvra_fin.historico_bloqueio_cliente (codigo_cliente, data, "
                       "tipo) VALUES ($1, '2030-01-01', 'B'), ($1, '2030-02-01', 'D')"),
        {lojas[2]});
    const qint64 p = pedidoRede();
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    destinos(j, {{bloqueada, 1}, {lojas[2], 1}}, [&](TF_DigitacaoPedidoDetalhesRedeLojas &d) {
        ASSERT_FALSE(m_dialogs.messages().isEmpty());
        EXPECT_EQ(m_dialogs.messages().first().text,
                  QStringLiteral("ATENÇÃO! O Cliente está Bloqueado. Por favor verifique."));
        EXPECT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_EQ(d.quantidadeAdicionada(), 1);
        db::Query &q = *d.Q_RedesLojas;
        q.first();
        EXPECT_TRUE(q.locate(QStringLiteral("CODIGO_CLIENTE"), {Value(bloqueada)}));
        EXPECT_EQ(q.fieldByName(QStringLiteral("SELECIONADO")).asInteger(), 0);
        EXPECT_EQ(q.fieldByName(QStringLiteral("DESCRICAO_SIT_CLIENTE")).asString(),
                  QStringLiteral("Bloqueado"));
        d.B_Adicionar->Click();
    });
    c->comoAdministrador();
    EXPECT_EQ(colunas(p)[0], (std::map<int, qint64>{{1, lojas[2]}}));

    // 50 stores placed: the 51st is refused
    for (int n = 1; n <= 50; ++n) {
        const qint64 l = n <= int(lojas.size()) ? lojas[size_t(n - 1)] : loja(QStringLiteral("L"));
        if (n > int(lojas.size()))
            lojas.push_back(l);
        coloca(p, n, l);
    }
    const qint64 ultima = loja(QStringLiteral("Última"));
    TF_DigitacaoPedidoDetalhe &j2 = janela(p);
    m_dialogs.clearRecords();
    destinos(j2, {{ultima, 1}}, [&](TF_DigitacaoPedidoDetalhesRedeLojas &d) {
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_EQ(m_dialogs.messages().first().text,
                  QStringLiteral("ATENÇÃO! É permitido selecionar apenas 50 Lojas para a "
                                 "distribuição. Por favor verifique."));
        EXPECT_EQ(d.quantidadeAdicionada(), 50);
        d.B_Adicionar->Click();
    });
    c->comoAdministrador();
    const auto depois = colunas(p);
    EXPECT_EQ(depois[0].size(), 50u);
    EXPECT_EQ(depois[0].at(50), lojas[49]);
}

// A confirmation that fails half-way leaves the distribution as it was: the store unticked before
// the failure keeps its column and its quantities. The failure is a store code the database
// refuses, read after the untick was written.
TEST_F(DistribuicaoRedeTest, ConfirmacaoQueFalhaNaoMudaNada)
{
    const qint64 p = pedidoRede();
    coloca(p, 1, lojas[0], Value(4));
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    QString falha;
    try {
        destinos(j, {{lojas[0], 0}, {lojas[2], 1}}, [&](TF_DigitacaoPedidoDetalhesRedeLojas &d) {
            db::Query &q = *d.Q_RedesLojas;
            ASSERT_TRUE(q.locate(QStringLiteral("CODIGO_CLIENTE"), {Value(lojas[2])}));
            q.setValueAt(q.recNo(),
                         q.fieldByName(QStringLiteral("CODIGO_CLIENTE")).index(),
                         Value(QDateTime(QDate(2030, 1, 1), QTime())));
            d.B_Adicionar->Click();
        });
    } catch (const erp::Error &e) {
        falha = QString::fromUtf8(e.what());
    }
    // the placing of the new store failed, after the untick had been written
    EXPECT_TRUE(falha.contains(QStringLiteral("SET CODIGO_CLIENTE_1 = $2"))) << falha.toStdString();
    c->comoAdministrador();
    // the grid rebuilt after the failure gives the second item its row with the same store
    const auto linhas = colunas(p);
    ASSERT_EQ(linhas.size(), 2u);
    for (const auto &linha : linhas)
        EXPECT_EQ(linha, (std::map<int, qint64>{{1, lojas[0]}}));
    EXPECT_EQ(quantidade(linha1, 1).toDouble(), 4);
    EXPECT_EQ(F_DigitacaoPedidoDetalhesRedeLojas, nullptr);
}

// Building the grid: every item gets a row with the stores already chosen (on a cancelled order a
// row without stores), one column per store captioned with its code and the first 11 letters of
// its trade name; without stores the distribution band stays hidden.
TEST_F(DistribuicaoRedeTest, MontaGradeCompletaLinhasEMostraUmaColunaPorLoja)
{
    struct Caso
    {
        const char *nome;
        QString situacao;
        bool comLojas;
    };
    const Caso casos[] = {
        {"aberto com lojas", QStringLiteral("A"), true},
        {"cancelado", QStringLiteral("C"), true},
        {"sem lojas", QStringLiteral("A"), false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedidoRede(k.situacao);
        if (k.comLojas) {
            coloca(p, 2, lojas[0]);
            coloca(p, 5, lojas[1]);
        }
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        j.MontaGradeDistribuicaoRede();
        c->comoAdministrador();
        const auto linhas = colunas(p);
        ASSERT_EQ(linhas.size(), 2u);
        const std::map<int, qint64> lojasColocadas{{2, lojas[0]}, {5, lojas[1]}};
        const std::map<int, qint64> nenhuma;
        EXPECT_EQ(linhas[0], k.comLojas ? lojasColocadas : nenhuma);
        EXPECT_EQ(linhas[1],
                  k.comLojas && k.situacao != QStringLiteral("C") ? lojasColocadas : nenhuma);
        ui::Grid &g = *j.cxGridDistribuicaoRede;
        EXPECT_EQ(g.bandWidth(0), 531);
        EXPECT_EQ(g.isBandVisible(1), k.comLojas);
        for (int n = 1; n <= 50; ++n)
            EXPECT_EQ(g.columnByField(QStringLiteral("QUANTIDADE_%1").arg(n))->isVisible(),
                      k.comLojas && (n == 2 || n == 5))
                << n;
        if (k.comLojas) {
            EXPECT_EQ(g.bandWidth(1), 160);
            EXPECT_EQ(g.columnByField(QStringLiteral("QUANTIDADE_2"))->caption(),
                      QString::number(lojas[0]) + QChar(13) + QStringLiteral("Loja 0 Fant"));
        }
    }
}

// The quantity typed for a store: the row's total with the new value may reach the item's
// QUANTIDADE (not the "Qtde" or "Peso" shown) but not pass it; an empty cell counts 0. What is
// refused keeps the stored value; what is accepted is written at once.
TEST_F(DistribuicaoRedeTest, QuantidadeDigitadaNaoPassaDaQuantidadeDoItem)
{
    struct Caso
    {
        const char *nome;
        int coluna;
        QString texto;
        bool aceito;
        Value gravado;
    };
    const Caso casos[] = {
        {"completa a quantidade", 3, QStringLiteral("1"), true, Value(1.0)},
        {"passa por pouco", 3, QStringLiteral("1,001"), false, Value()},
        {"vazio conta zero", 1, QString(), true, Value()},
        {"troca o valor da própria coluna", 1, QStringLiteral("5"), true, Value(5.0)},
        {"própria coluna acima", 2, QStringLiteral("6,5"), false, Value(5.0)},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoAdministrador();
        const qint64 p = pedidoRede();
        // by weight: the item's 10 kg are 5 pieces of 2 kg ("Qtde" 5), yet 10 is the limit
        sql(QStringLiteral("UPDATE nuvra_ven.item_pedido SET tipo_unidade_medida = 'P', "
                           "peso_medio = 2 WHERE sequencial_item_pedido = $1"),
            {itens[0]});
        coloca(p, 1, lojas[0], Value(4));
        coloca(p, 2, lojas[1], Value(5));
        coloca(p, 3, lojas[2]);
        TF_DigitacaoPedidoDetalhe &j = janela(p);
        j.MontaGradeDistribuicaoRede();
        m_dialogs.clearRecords();
        db::Query &q = *j.Q_ItemDistribuicaoRede;
        EXPECT_EQ(q.fieldByName(QStringLiteral("QUANTIDADE_ITEM")).asFloat(), 5);
        const Value antes = q.fieldByName(QStringLiteral("QUANTIDADE_%1").arg(k.coluna)).value();
        digita(j, 0, k.coluna, k.texto);
        c->comoAdministrador();
        EXPECT_EQ(quantidade(linha1, k.coluna),
                  k.aceito ? k.gravado : (antes.isNull() ? Value() : Value(antes.toDouble())));
        if (k.aceito) {
            EXPECT_TRUE(m_dialogs.messages().isEmpty());
        } else {
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            EXPECT_EQ(m_dialogs.messages().first().text, AcimaDoPedido);
            EXPECT_EQ(q.state(), db::DataSetState::Browse);
        }
    }
}

// A row whose stored quantities already pass the item's cannot be posted: the message is shown,
// the row stays in edit and the table keeps what it had.
TEST_F(DistribuicaoRedeTest, LinhaAcimaDaQuantidadeNaoEGravada)
{
    const qint64 p = pedidoRede();
    coloca(p, 1, lojas[0], Value(4));
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    j.MontaGradeDistribuicaoRede();
    db::Query &q = *j.Q_ItemDistribuicaoRede;
    q.first();
    q.edit();
    q.fieldByName(QStringLiteral("QUANTIDADE_1")).setValue(Value(6.0));
    q.fieldByName(QStringLiteral("QUANTIDADE_2")).setValue(Value(4.5));
    EXPECT_THROW(j.cxGridDistribuicaoRedeExit(), erp::Abort);
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.messages().first().text, AcimaDoPedido);
    EXPECT_EQ(q.state(), db::DataSetState::Edit);
    c->comoAdministrador();
    EXPECT_EQ(quantidade(linha1, 1).toDouble(), 4);
    EXPECT_TRUE(quantidade(linha1, 2).isNull());

    // within the quantity, leaving the grid writes the row and its total
    q.fieldByName(QStringLiteral("QUANTIDADE_2")).setValue(Value(4.0));
    j.cxGridDistribuicaoRedeExit();
    EXPECT_EQ(q.fieldByName(QStringLiteral("TOTAL_DISTRIBUIDO")).asFloat(), 10);
    EXPECT_EQ(quantidade(linha1, 1).toDouble(), 6);
    EXPECT_EQ(quantidade(linha1, 2).toDouble(), 4);
}

// The grid's total: the row's quantities with one column replaced; empty counts 0, and a closed or
// empty grid totals 0. A row whose item has no distribution row writes nothing.
TEST_F(DistribuicaoRedeTest, TotalDistribuidoESemLinhaNadaMuda)
{
    const qint64 p = pedidoRede();
    coloca(p, 1, lojas[0], Value(4));
    coloca(p, 7, lojas[1], Value(2.5));
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    j.Q_ItemDistribuicaoRede->close();
    EXPECT_EQ(j.calculaTotalDistribuido(Value(3.0), 2), 0);
    j.Q_ItemDistribuicaoRede->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(p));
    j.Q_ItemDistribuicaoRede->open();
    db::Query &q = *j.Q_ItemDistribuicaoRede;
    q.first();
    EXPECT_DOUBLE_EQ(j.calculaTotalDistribuido(Value(3.0), 2), 9.5);
    EXPECT_DOUBLE_EQ(j.calculaTotalDistribuido(Value(QString()), 1), 2.5);
    EXPECT_DOUBLE_EQ(j.calculaTotalDistribuido(Value(1.0), 7), 5);

    // the second item has no distribution row (the grid was not rebuilt)
    q.next();
    ASSERT_TRUE(q.fieldByName(QStringLiteral("ID_PEDIDO_DISTRIBUICAO_REDE")).isNull());
    q.edit();
    q.fieldByName(QStringLiteral("QUANTIDADE_1")).setValue(Value(2.0));
    q.post();
    EXPECT_TRUE(q.fieldByName(QStringLiteral("QUANTIDADE_1")).isNull());
    c->comoAdministrador();
    EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra_ven.pedido_distribuicao_rede WHERE "
                                 "sequencial_item_pedido = $1"),
                  {itens[1]})
                  .toInt(),
              0);
}

// The switch writes the header's flag and shows or hides the tab with its grid; the stored rows
// stay either way. A disabled switch does nothing.
TEST_F(DistribuicaoRedeTest, ChaveDaDistribuicao)
{
    const qint64 p = pedidoRede();
    coloca(p, 1, lojas[0], Value(4));
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    j.Cabecalho().edit();
    j.ckbDistribuicaoRede->setEnabled(true);
    for (const bool ligada : {false, true}) {
        j.ckbDistribuicaoRede->setChecked(ligada);
        j.ckbDistribuicaoRedeClick();
        EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("DISTRIBUICAO_REDE")).asInteger(),
                  ligada ? 1 : 0);
        EXPECT_EQ(j.PageControl1->isTabVisible(j.PageControl1->indexOf(j.tabDistribuicaoRede)),
                  ligada);
        EXPECT_EQ(j.Q_ItemDistribuicaoRede->isActive(), ligada);
    }
    // showing the tab builds the grid: the second item gets its row with the order's store
    j.PageControl1->setCurrentWidget(j.tabDistribuicaoRede);
    j.PageControl1Change();
    EXPECT_TRUE(j.cxGridDistribuicaoRede->isBandVisible(1));
    EXPECT_EQ(j.Q_ItemDistribuicaoRede->recordCount(), 2);
    EXPECT_FALSE(
        j.Q_ItemDistribuicaoRede->fieldByName(QStringLiteral("ID_PEDIDO_DISTRIBUICAO_REDE"))
            .isNull());
    j.ckbDistribuicaoRede->setEnabled(false);
    j.ckbDistribuicaoRede->setChecked(false);
    j.ckbDistribuicaoRedeClick();
    EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("DISTRIBUICAO_REDE")).asInteger(), 1);
    EXPECT_TRUE(j.Q_ItemDistribuicaoRede->isActive());
    j.Cabecalho().cancel();
    c->comoAdministrador();
    EXPECT_EQ(colunas(p), (std::vector<std::map<int, qint64>>(2, {{1, lojas[0]}})));
}

// "Destinos" saves a header being edited first: a save the validation refuses shows its message,
// opens no picker and leaves the distribution alone.
TEST_F(DistribuicaoRedeTest, DestinosComCabecalhoRecusadoNaoAbreOSeletor)
{
    const qint64 p = pedidoRede();
    TF_DigitacaoPedidoDetalhe &j = janela(p);
    j.Cabecalho().beforePost = [](db::Query &) {
        ui::messageDlg(QStringLiteral("Recusado pela validação"),
                       ui::Icon::Warning,
                       {ui::Result::Ok});
        throw erp::Abort();
    };
    j.Cabecalho().edit();
    bool abriu = false;
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhesRedeLojas"), [&](QWidget *) {
        abriu = true;
        return ui::Result::Cancel;
    });
    EXPECT_THROW(j.btnDestinosClick(), erp::Abort);
    EXPECT_FALSE(abriu);
    ASSERT_FALSE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(m_dialogs.messages().last().text, QStringLiteral("Recusado pela validação"));
    c->comoAdministrador();
    EXPECT_EQ(colunas(p).size(), 1u);
}

} // namespace
} // namespace erp::test
