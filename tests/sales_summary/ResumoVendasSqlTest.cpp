/*
 * Runs the sales summary statement against a real database and checks the rows it returns against
 * sums worked out by hand. A test lays down its own orders, invoices and returns through the
 * scenario object, describes the wanted report in a filter struct, and gets the rows back as maps
 * from column name to value. The fixture keeps this work in one transaction that is rolled back,
 * so scenario and query must share the same database handle. Two tests at the end need no
 * scenario: one checks the query settings on a connection of its own, the other the text built for
 * code lists.
 */
#include "CenarioVendas.h"

#include "core/Error.h"
#include "db/Query.h"
#include "sales_summary/ResumoVendasSql.h"
#include "support/DbTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using erp::Value;
using erp::test::CenarioVendas;

namespace {

// The parameters of one run. The defaults describe the plain report: March 2031, sales only, line
// level, returns taken off and no agreement discount. In the tests a 0 in a region, team, agent,
// client or group filter leaves that filter out, so a test sets just the fields it is about.
struct Filtros
{
    // Both ends belong to the period, and the last day counts up to its end: a sale billed on 31
    // March at 23:59:59 is in, one billed on 1 April at 00:00 is not.
    QDate inicio = QDate(2031, 3, 1);
    QDate fim = QDate(2031, 3, 31);
    int grupoVenda = 0;
    qint64 regiao = 0;
    qint64 equipe = 0;
    qint64 representante = 0;
    qint64 cliente = 0;
    QString cgc;
    int descontarAcordo = 0;
    int incluirRede = 0;
    int desconsiderarDevolucoes = 0;
    // With 0 the categories are chosen by operacao. With 1 operacao is ignored and the fragment in
    // filtroCategoria decides; if that fragment is empty too, every category created by the
    // category test comes through.
    int categoria = 0;
    QString operacao = QStringLiteral("V");
    // A ready piece of SQL, as FiltroCategoria or FiltroLinha builds it, not a bare list of codes.
    // Left empty, the marker stays in the statement as it is.
    QString filtroCategoria;
    QString filtroLinha;
    NivelResumoVendas nivel = NivelResumoVendas::Linha;
    // The key of the line to open up. It is bound at product level only, so setting it without
    // also setting nivel changes nothing.
    qint64 linha = 0;
};

using Linha = std::map<QString, Value>;

// Gives each test an open transaction and a fresh scenario on the same handle. The query therefore
// sees uncommitted rows, and the tests do not need to delete what they insert.
class ResumoVendasSqlTest : public erp::test::DbTest
{
protected:
    void SetUp() override
    {
        // The order matters: the base class prepares the database first, then the transaction
        // opens, and the scenario is built last so that whatever its constructor writes is undone
        // by the rollback as well.
        DbTest::SetUp();
        db().startTransaction();
        c = std::make_unique<CenarioVendas>(db());
        // The company filter is read from a list kept through the scenario and not from a query
        // parameter. This puts the scenario's own company there, so roda works without further
        // set-up; a test about companies sets the list itself.
        c->empresasNaLista({c->empresa});
    }

    void TearDown() override
    {
        // The scenario goes first because it was built on the database that the base class is
        // about to take down.
        c.reset();
        // A rollback needs an open transaction, and a test may have ended before or after one
        // exists, so the state is asked for instead of assumed.
        if (db().inTransaction())
            db().rollback();
        DbTest::TearDown();
    }

    /// Runs the statement as the scenario's user (or `usuario`); the rows in their order.
    std::vector<Linha> roda(const Filtros &f, const QString &usuario = {})
    {
        erp::db::Query q(&db());
        QStringList texto = TextoResumoVendas(f.nivel);
        // The statement is a list of text lines and the markers are replaced line by line. A
        // marker must therefore stand whole within one line; split over two, it would not be
        // found. A marker that occurs in several places is replaced in each of them.
        for (QString &l : texto) {
            if (!f.filtroCategoria.isEmpty())
                l.replace(MarcadorFiltroCategoria, f.filtroCategoria);
            if (!f.filtroLinha.isEmpty())
                l.replace(MarcadorFiltroLinha, f.filtroLinha);
        }
        q.setSql(texto);
        // Every filter is bound on every run, even when it is 0 or empty. The statement itself
        // decides what such a value means, so a test with default filters still goes through those
        // conditions.
        q.setParam(QStringLiteral("DATA_INICIAL"), Value(f.inicio));
        q.setParam(QStringLiteral("DATA_FINAL"), Value(f.fim));
        q.setParam(QStringLiteral("GRUPO_VENDA"), f.grupoVenda);
        q.setParam(QStringLiteral("SEQUENCIAL_REGIAO_VENDA"), f.regiao);
        q.setParam(QStringLiteral("CODIGO_EQUIPE_VENDA"), f.equipe);
        q.setParam(QStringLiteral("CODIGO_REPRESENTANTE"), f.representante);
        q.setParam(QStringLiteral("CODIGO_CLIENTE"), f.cliente);
        q.setParam(QStringLiteral("CGC_CLIENTE"), f.cgc);
        q.setParam(QStringLiteral("DESCONTAR_ACORDO_COMERCIAL"), f.descontarAcordo);
        q.setParam(QStringLiteral("INCLUIR_REDE"), f.incluirRede);
        q.setParam(QStringLiteral("DESCONSIDERAR_DEVOLUCOES"), f.desconsiderarDevolucoes);
        q.setParam(QStringLiteral("CATEGORIA"), f.categoria);
        q.setParam(QStringLiteral("OPERACAO"), f.operacao);
        // The one parameter that depends on the level: the product statement shows the products of
        // a single line and needs its key.
        if (f.nivel == NivelResumoVendas::Produto)
            q.setParam(QStringLiteral("SEQUENCIAL_LINHA"), f.linha);
        // What a row shows depends on the user's rights, so the statement is opened under that
        // user. The switch back follows at once, because later set-up calls in the same test, such
        // as new companies or lists between two runs, are meant to run as administrator.
        c->comoUsuario(usuario);
        q.open();
        c->comoAdministrador();
        std::vector<Linha> linhas;
        for (q.first(); !q.eof(); q.next()) {
            Linha l;
            // Names are put in upper case so that the tests can look columns up in one spelling,
            // whichever case the database reports. The lookups themselves are case-sensitive: a
            // test asking for a lower-case name would not find it.
            for (const QString &nome : q.fieldNames())
                l[nome.toUpper()] = q.fieldByName(nome).value();
            linhas.push_back(l);
        }
        return linhas;
    }

    /// The row of one line (by SEQUENCIAL_LINHA); fails the test when it is missing.
    static Linha da(const std::vector<Linha> &linhas, qint64 linha)
    {
        for (const Linha &l : linhas) {
            if (l.at(QStringLiteral("SEQUENCIAL_LINHA")).toInt() == linha)
                return l;
        }
        ADD_FAILURE() << "line " << linha << " is not in the result";
        return {};
    }

    // The quiet counterpart of da, for tests where a missing line is an expected result. Used
    // together with a check on the row count, it proves that the result holds exactly the expected
    // lines.
    static bool tem(const std::vector<Linha> &linhas, qint64 linha)
    {
        for (const Linha &l : linhas) {
            if (l.at(QStringLiteral("SEQUENCIAL_LINHA")).toInt() == linha)
                return true;
        }
        return false;
    }

    // A wrong column name fails the test instead of passing as 0, which matters because several
    // tests expect a 0. The failure does not stop the test, so the remaining checks still run.
    static double num(const Linha &l, const char *campo)
    {
        const auto it = l.find(QString::fromLatin1(campo));
        if (it == l.end()) {
            ADD_FAILURE() << "no column " << campo;
            return 0;
        }
        return it->second.toDouble();
    }

    std::unique_ptr<CenarioVendas> c;
};

// Item values by unit and IPI: each case is a line of its own with one item.
TEST_F(ResumoVendasSqlTest, ValoresDoItemPorUnidadeEIpi)
{
    // The first block of numbers goes to the order item in the same order: shipped quantity,
    // weight, unit price, table price. The second block is what the summary row must show for it.
    struct Caso
    {
        const char *nome;
        const char *unidade;
        double ipi;
        double expedido, peso, unitario, tabela;
        double quantidade, pesoEsperado, valor, valorVenda;
    };
    // Rounding decides these numbers. For KG without IPI the sale value is 12.345 x 10.1 =
    // 124.6845, rounded to 124.68, and the table value is 12.35 x 11 = 135.85. With 5 % IPI the
    // sale value becomes 124.68 x 1.05 = 130.914. The table value is 12.345 x 11 = 135.795,
    // rounded to 135.80, plus 5 % of 135.85, which is 6.7925: together 142.5925.
    const Caso casos[] = {
        // unit: sale value on the rounded quantity, table value on the quantity as stored
        {"unidade sem IPI", "UN", 0, 3.456, 7.005, 2.5, 3.0, 3.45, 7.01, 8.65, 10.368},
        {"unidade com IPI", "CX", 10, 3.456, 7.005, 2.5, 3.0, 3.45, 7.01, 9.515, 11.4048},
        // KG: sale value on the weight as stored, table value on the rounded weight
        {"KG sem IPI", "KG", 0, 2, 12.345, 10.1, 11.0, 2, 12.35, 124.68, 135.85},
        // with IPI the table value adds the IPI of the rounded weight to the stored weight's value
        {"KG com IPI", "KG", 5, 2, 12.345, 10.1, 11.0, 2, 12.35, 130.914, 142.5925},
    };
    std::vector<qint64> linhas;
    for (const Caso &k : casos) {
        // A line of its own keeps the cases apart. On a shared line the statement would add them
        // up, and two errors could cancel out.
        const qint64 linha = c->linha(QString::fromLatin1(k.nome));
        const qint64 produto = c->produto(linha, QString::fromLatin1(k.unidade), k.ipi);
        c->item(c->pedido(), produto, k.expedido, k.peso, k.unitario, k.tabela);
        linhas.push_back(linha);
    }
    const auto r = roda({});
    // The count is checked before the rows are looked up, so a stray extra line fails the test
    // even though da would never look at it.
    ASSERT_EQ(r.size(), std::size(casos));
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].nome);
        const Linha l = da(r, linhas[i]);
        EXPECT_NEAR(num(l, "QUANTIDADE"), casos[i].quantidade, 1e-9);
        EXPECT_NEAR(num(l, "PESO"), casos[i].pesoEsperado, 1e-9);
        EXPECT_NEAR(num(l, "VALOR"), casos[i].valor, 1e-9);
        EXPECT_NEAR(num(l, "VALORVENDA"), casos[i].valorVenda, 1e-9);
    }
}

// The line's label joins code and name, with the code padded to three digits: 7 gives "007 -
// BOVINOS". The item needs a value other than zero, since a line worth nothing does not appear in
// the result.
TEST_F(ResumoVendasSqlTest, LinhaMostraCodigoComTresDigitos)
{
    // The code is asked for and not fixed, as a fixed one could clash with a line already in the
    // database.
    const qint64 codigo = c->codigoLinhaLivre();
    const qint64 linha = c->linha(QStringLiteral("BOVINOS"), codigo);
    c->item(c->pedido(), c->produto(linha, QStringLiteral("KG")), 1, 10, 5, 5);
    const auto r = roda({});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].at(QStringLiteral("LINHA")).toString(),
              QStringLiteral("%1 - BOVINOS").arg(codigo, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(r[0].at(QStringLiteral("USUARIO")).toString(), c->usuario);
}

// The order's invoice discounts come off once, shared among its items by their value; IPI and
// freight of the invoice lines of the item's product are added to the sale value only.
TEST_F(ResumoVendasSqlTest, DescontosDaNotaIpiEFrete)
{
    const qint64 linha = c->linha(QStringLiteral("Suínos"));
    const qint64 p1 = c->produto(linha, QStringLiteral("UN"));
    const qint64 p2 = c->produto(linha, QStringLiteral("UN"));
    const qint64 pedido = c->pedido();
    // Sale and table price differ on the first item and agree on the second. The items are worth
    // 100 each at sale price, but 120 and 100 at table price, so the result shows that the
    // discount is shared by sale value: a share by table value would not give 5 and 5.
    c->item(pedido, p1, 10, 10, 10, 12);
    c->item(pedido, p2, 5, 5, 20, 20);
    const qint64 nota = c->notaSaida(pedido);
    c->descontoNota(nota, 7);
    c->descontoNota(nota, 3);
    // Two invoice lines of the same product, each with one amount missing. A missing amount counts
    // as 0 and both lines are added up: 4.5 + 2 = 6.5 for the first product. If a null spread
    // through the sum, the whole value would be lost.
    c->itemSaida(nota, p1, 4.5, Value());
    c->itemSaida(nota, p1, Value(), 2);
    c->itemSaida(nota, p2, 1, 1);
    // a cancelled invoice of the same order charged nothing
    const qint64 cancelada = c->notaSaida(pedido, QStringLiteral("C"));
    c->descontoNota(cancelada, 1);
    c->itemSaida(cancelada, p1, 50, 50);

    const Linha l = da(roda({}), linha);
    // 10 of discounts shared 5 / 5 by the items' values (100 and 100):
    // sale: 100 - 5 + 6.5 and 100 - 5 + 2; table: 120 - 5 and 100 - 5
    EXPECT_NEAR(num(l, "VALOR"), 198.5, 1e-9);
    EXPECT_NEAR(num(l, "VALORVENDA"), 210, 1e-9);
}

// An order's discount is taken off once, not once per item, and each line bears its items' part:
// in equal parts when the order's items are worth nothing.
TEST_F(ResumoVendasSqlTest, DescontoDaNotaRepartidoUmaVezEntreAsLinhas)
{
    const qint64 bovinos = c->linha(QStringLiteral("Bovinos"));
    const qint64 aves = c->linha(QStringLiteral("Aves"));
    const qint64 pedido = c->pedido();
    // The discount of 40 is split 300 to 100, so this line bears 30 and the other 10. Taken off
    // once per item instead, it would leave 260 and 60.
    c->item(pedido, c->produto(bovinos, QStringLiteral("UN")), 30, 30, 10, 10); // 300
    c->item(pedido, c->produto(aves, QStringLiteral("UN")), 10, 10, 10, 10);    // 100
    c->descontoNota(c->notaSaida(pedido), 40);

    const qint64 embutidos = c->linha(QStringLiteral("Embutidos"));
    const qint64 semValor = c->pedido();
    // Two items worth nothing give no proportion to share by, and dividing by their total would be
    // a division by zero. The discount of 10 is split into 5 and 5, both on the same line, which
    // ends at -10.
    c->item(semValor, c->produto(embutidos, QStringLiteral("UN")), 1, 1, 0, 0);
    c->item(semValor, c->produto(embutidos, QStringLiteral("UN")), 1, 1, 0, 0);
    c->descontoNota(c->notaSaida(semValor), 10);

    const auto r = roda({});
    EXPECT_NEAR(num(da(r, bovinos), "VALOR"), 270, 1e-9);
    EXPECT_NEAR(num(da(r, aves), "VALOR"), 90, 1e-9);
    // The total runs over the whole result: 270 + 90 - 10 = 350. It also proves that the discounts
    // left the report exactly once.
    EXPECT_NEAR(num(da(r, bovinos), "VALOR_TOTAL"), 350, 1e-9);
    EXPECT_NEAR(num(da(r, embutidos), "VALOR"), -10, 1e-9);
}

// The agreement discount is a percentage on the item and comes off the sale value only when the
// filter asks for it. It is skipped for agents whose commission type is "O".
TEST_F(ResumoVendasSqlTest, AcordoComercialDescontadoSalvoComposicaoO)
{
    const qint64 linha = c->linha(QStringLiteral("Aves"));
    const qint64 produto = c->produto(linha, QStringLiteral("UN"));
    const qint64 over = c->representante(c->tipoComissao(QStringLiteral("O")));
    c->item(c->pedido(), produto, 10, 10, 10, 10, 5);       // 100, 5 % off
    c->item(c->pedido(), produto, 10, 10, 10, 10, Value()); // no contractual discount
    CenarioVendas::Pedido p;
    p.representante = over;
    // The 50 % would be easy to see: if it were applied, the result with discount would be 245 and
    // not 295.
    c->item(c->pedido(p), produto, 10, 10, 10, 10, 50); // agent paid "over": no discount

    struct Caso
    {
        const char *nome;
        int descontar;
        double valor;
    };
    // With the discount on, the three items give 95 + 100 + 100 = 295; the item without a
    // percentage must count in full and not turn the sum into null. The value at table price stays
    // 300 in both cases.
    for (const Caso &k : {Caso{"sem desconto", 0, 300}, Caso{"com desconto", 1, 295}}) {
        SCOPED_TRACE(k.nome);
        Filtros f;
        f.descontarAcordo = k.descontar;
        const Linha l = da(roda(f), linha);
        EXPECT_NEAR(num(l, "VALOR"), k.valor, 1e-9);
        EXPECT_NEAR(num(l, "VALORVENDA"), 300, 1e-9);
        EXPECT_NEAR(num(l, "VALOR_TOTAL"), k.valor, 1e-9);
    }
}

// Returns lower quantity, weight and both values of the line, unless the filter leaves them out.
// The sale is 4 units, 40 kg and 400; the first return takes off 1 unit, 10 kg and 100, which
// leaves 3, 30 and 300.
TEST_F(ResumoVendasSqlTest, DevolucoesMantidasOuDesconsideradas)
{
    const qint64 linha = c->linha(QStringLiteral("Embutidos"));
    const qint64 produto = c->produto(linha, QStringLiteral("KG"));
    const qint64 pedido = c->pedido();
    c->item(pedido, produto, 4, 40, 10, 10);
    const qint64 nota = c->notaSaida(pedido);
    c->devolucao(nota, produto, 1, 10, 100);
    // booked after the period: not in it
    c->devolucao(nota, produto, 1, 5, 50, QDateTime(QDate(2031, 4, 1), QTime()));

    struct Caso
    {
        const char *nome;
        int desconsiderar;
        double quantidade, peso, valor;
    };
    for (const Caso &k : {Caso{"mantidas", 0, 3, 30, 300}, Caso{"desconsideradas", 1, 4, 40, 400}}) {
        SCOPED_TRACE(k.nome);
        Filtros f;
        f.desconsiderarDevolucoes = k.desconsiderar;
        const Linha l = da(roda(f), linha);
        EXPECT_NEAR(num(l, "QUANTIDADE"), k.quantidade, 1e-9);
        EXPECT_NEAR(num(l, "PESO"), k.peso, 1e-9);
        EXPECT_NEAR(num(l, "VALOR"), k.valor, 1e-9);
        EXPECT_NEAR(num(l, "VALORVENDA"), k.valor, 1e-9);
    }
}

// With the network switch on, the chosen client brings in the clients that share its head office.
// The link is found through the tax number passed as CGC_CLIENTE, so client key and number have to
// be given together.
TEST_F(ResumoVendasSqlTest, ClienteComESemRede)
{
    // Ten digits common to the three related clients; the four digits added below tell head office
    // and branches apart, for 14 in total. The unrelated client gets its number from another key.
    const QString base = QStringLiteral("%1").arg(c->chave(), 10, 10, QLatin1Char('0'));
    const QString matriz = base + QStringLiteral("0001");
    const qint64 sede = c->cliente(matriz);
    const qint64 filial = c->cliente(base + QStringLiteral("0002"), matriz);
    const qint64 outraFilial = c->cliente(base + QStringLiteral("0003"), matriz);
    const qint64 outro = c->cliente(QStringLiteral("%1").arg(c->chave(), 14, 10, QLatin1Char('0')));
    // One line per client, so the lines in the result show which clients' orders were counted.
    std::map<qint64, qint64> linhaDe;
    for (qint64 cliente : {sede, filial, outraFilial, outro}) {
        const qint64 linha = c->linha(QStringLiteral("Linha do cliente"));
        CenarioVendas::Pedido p;
        p.cliente = cliente;
        c->item(c->pedido(p), c->produto(linha, QStringLiteral("UN")), 1, 1, 1, 1);
        linhaDe[cliente] = linha;
    }
    struct Caso
    {
        const char *nome;
        qint64 cliente;
        int rede;
        QString cgc;
        QList<qint64> vistos;
    };
    // Without a client the switch and the number have no effect and everyone is shown. Head office
    // and branch lead to the same three clients, so the search works in both directions. With the
    // switch on but no number nothing is found, not even the chosen client's own orders.
    const Caso casos[] = {
        {"todos os clientes",
         0,
         1,
         base + QStringLiteral("0002"),
         {sede, filial, outraFilial, outro}},
        {"só a filial", filial, 0, base + QStringLiteral("0002"), {filial}},
        {"rede da filial", filial, 1, base + QStringLiteral("0002"), {sede, filial, outraFilial}},
        {"rede da sede", sede, 1, matriz, {sede, filial, outraFilial}},
        {"rede sem CNPJ", filial, 1, QString(), {}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Filtros f;
        f.cliente = k.cliente;
        f.incluirRede = k.rede;
        f.cgc = k.cgc;
        const auto r = roda(f);
        // The count guards against clients too many, the loop against clients missing. The list of
        // expected clients alone would not notice an extra one.
        EXPECT_EQ(r.size(), size_t(k.vistos.size()));
        for (qint64 cliente : k.vistos)
            EXPECT_TRUE(tem(r, linhaDe[cliente])) << "client " << cliente;
    }
}

// What a user sees depends on the employee record, the regions and the teams tied to it. The two
// orders are worth 10 with a team and 1 without, so the sum alone tells which were visible: 1, 10
// or 11.
TEST_F(ResumoVendasSqlTest, VisibilidadeDeRegioesEEquipes)
{
    const qint64 linha = c->linha(QStringLiteral("Miúdos"));
    const qint64 produto = c->produto(linha, QStringLiteral("UN"));
    const qint64 idEquipe = c->equipe(Value());
    CenarioVendas::Pedido comEquipe;
    comEquipe.equipe = idEquipe;
    c->item(c->pedido(comEquipe), produto, 1, 1, 10, 10);
    c->item(c->pedido(), produto, 1, 1, 1, 1); // an order without a team

    const QString semFuncionario = c->novoUsuario(false);
    const QString restrito = c->novoUsuario(true, 0, 0);
    const QString nuloRegioes = c->novoUsuario(true, 0, 1);
    // The flag is created as 1 and then set to null by hand, to prove that a null is read as
    // "restricted" and not as "sees everything". This user has no region either, so no row may
    // appear.
    c->sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET visualizar_regioes = NULL "
                          "WHERE username = $1"),
           {nuloRegioes});
    const QString comRegiao = c->novoUsuario(true, 0, 0);
    c->regiaoUsuario(comRegiao, c->regiaoPadrao);
    const QString comRegiaoEEquipe = c->novoUsuario(true, 0, 0);
    c->regiaoUsuario(comRegiaoEEquipe, c->regiaoPadrao);
    c->equipeUsuario(comRegiaoEEquipe, idEquipe);
    const QString todosPedidos = c->novoUsuario(true, 1, 1);

    struct Caso
    {
        const char *nome;
        QString usuario;
        double valor; // -1: no row
    };
    // A region alone opens the order without a team, worth 1; the order with a team also needs the
    // user to be tied to that team. The last user has no region or team tied to him and still sees
    // both, through his flags.
    const Caso casos[] = {
        {"sem funcionário", semFuncionario, -1},
        {"sem região", restrito, -1},
        {"região nula lida como restrita", nuloRegioes, -1},
        {"região sem a equipe", comRegiao, 1},
        {"região e equipe", comRegiaoEEquipe, 11},
        {"vê tudo", todosPedidos, 11},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        const auto r = roda({}, k.usuario);
        // A hidden line must be absent altogether, not present with a value of 0. The size is
        // asserted before r[0] is read in the other branch.
        if (k.valor < 0) {
            EXPECT_TRUE(r.empty());
        } else {
            ASSERT_EQ(r.size(), 1u);
            EXPECT_NEAR(num(r[0], "VALOR"), k.valor, 1e-9);
        }
    }
}

// Two ways to choose order categories compete here: the operation code, matched against the
// category's type, and an explicit list. The switch in categoria decides which one applies, and
// they are never combined.
TEST_F(ResumoVendasSqlTest, CategoriasContraTipoDeOperacao)
{
    const qint64 remessa = c->categoria(QStringLiteral("R"));
    const qint64 bonificacao = c->categoria(QStringLiteral("B"));
    std::map<qint64, qint64> linhaDe;
    for (qint64 categoria : {c->categoriaVenda, remessa, bonificacao}) {
        const qint64 linha = c->linha(QStringLiteral("Linha da categoria"));
        CenarioVendas::Pedido p;
        p.categoria = categoria;
        c->item(c->pedido(p), c->produto(linha, QStringLiteral("UN")), 1, 1, 1, 1);
        linhaDe[categoria] = linha;
    }
    // The blank after the comma is deliberate: lists may come with blanks, and FiltroCategoria has
    // to cope with them.
    const QString lista = QStringLiteral("%1, %2").arg(remessa).arg(bonificacao);
    struct Caso
    {
        const char *nome;
        QString operacao;
        int categoria;
        QString filtro;
        QList<qint64> vistas;
    };
    // "V" lets through the sale category, "VR" adds the "R" one, and "0" admits the "B" one as
    // well. From the fourth case on, the operation still says "V", yet categories of other types
    // show up because categoria is 1. The last case has the switch on and no list, so nothing is
    // held back.
    const Caso casos[] = {
        {"somente vendas", QStringLiteral("V"), 0, {}, {c->categoriaVenda}},
        {"vendas e transferências", QStringLiteral("VR"), 0, {}, {c->categoriaVenda, remessa}},
        {"todas", QStringLiteral("0"), 0, {}, {c->categoriaVenda, remessa, bonificacao}},
        {"considerar ignora a operação",
         QStringLiteral("V"),
         1,
         FiltroCategoria(true, lista),
         {remessa, bonificacao}},
        {"desconsiderar ignora a operação",
         QStringLiteral("V"),
         1,
         FiltroCategoria(false, QString::number(remessa)),
         {c->categoriaVenda, bonificacao}},
        {"categoria sem lista",
         QStringLiteral("V"),
         1,
         {},
         {c->categoriaVenda, remessa, bonificacao}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Filtros f;
        f.operacao = k.operacao;
        f.categoria = k.categoria;
        f.filtroCategoria = k.filtro;
        const auto r = roda(f);
        EXPECT_EQ(r.size(), size_t(k.vistas.size()));
        for (qint64 categoria : k.vistas)
            EXPECT_TRUE(tem(r, linhaDe[categoria])) << "category " << categoria;
    }
}

// The line filter works on the code of the line, while the result is looked up by its key. Both
// are kept, in step with each other, because mixing them up would test other lines.
TEST_F(ResumoVendasSqlTest, ListaDeLinhasConsideradaOuDesconsiderada)
{
    QList<qint64> codigos, linhas;
    for (int i = 0; i < 3; ++i) {
        const qint64 codigo = c->chave();
        const qint64 linha = c->linha(QStringLiteral("Linha"), codigo);
        const qint64 produto = c->produto(linha, QStringLiteral("UN"));
        const qint64 pedido = c->pedido();
        // Each line sells 2 and gets 1 back, so it ends with quantity 1 and value 1. The first and
        // the last of the three go into the list, the middle one stays out of it.
        c->item(pedido, produto, 2, 2, 1, 1);
        c->devolucao(c->notaSaida(pedido), produto, 1, 1, 1);
        codigos << codigo;
        linhas << linha;
    }
    const QString lista = QStringLiteral("%1,%2").arg(codigos[0]).arg(codigos[2]);
    Filtros f;
    f.filtroLinha = FiltroLinha(true, lista);
    auto r = roda(f);
    // If the returns were not filtered, the middle line would still come up through its return
    // alone, as a third row with a value of -1.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(tem(r, linhas[0]));
    EXPECT_TRUE(tem(r, linhas[2]));
    // the returns branch is filtered alike: one sale less one return on each line
    EXPECT_NEAR(num(da(r, linhas[0]), "QUANTIDADE"), 1, 1e-9);

    // The same list turned round must give exactly the lines the first run left out. The fragment
    // replaces the earlier one; the other filters stay.
    f.filtroLinha = FiltroLinha(false, lista);
    r = roda(f);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(tem(r, linhas[1]));
    EXPECT_NEAR(num(r[0], "VALOR"), 1, 1e-9);
}

// Zero-valued rows are left out before grouping, and a line whose rows net to zero in both values
// does not appear; a line without weight gets 0 for its weight share, average price and term.
TEST_F(ResumoVendasSqlTest, LinhaQueSomaZeroESemPeso)
{
    const qint64 zerada = c->linha(QStringLiteral("Zerada"));
    const qint64 pz = c->produto(zerada, QStringLiteral("KG"));
    const qint64 pedido = c->pedido();
    // Worth 100, with a return of 100 below, so the values cancel out while 5 kg remain. The line
    // disappears all the same: what counts is the value, not the weight.
    c->item(pedido, pz, 1, 10, 10, 10);
    c->devolucao(c->notaSaida(pedido), pz, 1, 5, 100);
    const qint64 semPeso = c->linha(QStringLiteral("Sem peso"));
    // Three units at 10 and no weight. This line has to stay, as it is worth 30, but average price
    // and weight share would both divide by its weight of 0.
    c->item(c->pedido(), c->produto(semPeso, QStringLiteral("UN")), 3, 0, 10, 10);
    const qint64 gratis = c->linha(QStringLiteral("Grátis"));
    // It has a quantity of 3 and 8 kg but no value, so its row is dropped before grouping and adds
    // nothing to the totals.
    c->item(c->pedido(), c->produto(gratis, QStringLiteral("UN")), 3, 8, 0, 0);

    const auto r = roda({});
    EXPECT_FALSE(tem(r, zerada));
    EXPECT_FALSE(tem(r, gratis));
    ASSERT_TRUE(tem(r, semPeso));
    const Linha l = da(r, semPeso);
    EXPECT_EQ(num(l, "PESO"), 0);
    EXPECT_EQ(num(l, "PERCENTUAL_PESO"), 0);
    EXPECT_EQ(num(l, "PRECO_MEDIO"), 0);
    EXPECT_EQ(num(l, "PRAZO_MEDIO"), 0);
    EXPECT_NEAR(num(l, "VALOR"), 30, 1e-9);
    // A share of 100 % proves that neither of the two hidden lines is part of the value total.
    EXPECT_NEAR(num(l, "PERCENTUAL_VALOR"), 100, 1e-9);
}

// Shares of lines whose totals cancel out are 0, never a division by zero.
TEST_F(ResumoVendasSqlTest, TotaisZeradosNaoDividem)
{
    const qint64 positiva = c->linha(QStringLiteral("Positiva"));
    const qint64 negativa = c->linha(QStringLiteral("Negativa"));
    const qint64 pp = c->produto(positiva, QStringLiteral("KG"));
    const qint64 pn = c->produto(negativa, QStringLiteral("KG"));
    c->item(c->pedido(), pp, 1, 10, 10, 10);
    const qint64 pedido = c->pedido();
    // An empty item gives the order its product; being worth nothing, it does not count. The line
    // is left with the return alone, -10 kg and -100, which cancels the other line's 10 kg and 100
    // exactly.
    c->item(pedido, pn, 0, 0, 0, 0);
    c->devolucao(c->notaSaida(pedido), pn, 1, 10, 100);

    const auto r = roda({});
    // Both lines must still appear although the report totals are 0: the zero test applies to the
    // line's own values, not to the total.
    ASSERT_EQ(r.size(), 2u);
    for (const Linha &l : r) {
        EXPECT_EQ(num(l, "PESO_TOTAL"), 0);
        EXPECT_EQ(num(l, "VALOR_TOTAL"), 0);
        EXPECT_EQ(num(l, "PERCENTUAL_PESO"), 0);
        EXPECT_EQ(num(l, "PERCENTUAL_VALOR"), 0);
    }
}

// Checks the figures that depend on the whole result. The light line has 30 kg worth 60, or 90 at
// table price; the heavy one has 70 kg worth 90, also 90 at table price. That gives totals of 100
// kg, 150 and 180.
TEST_F(ResumoVendasSqlTest, TotaisParticipacoesMediasEOrdem)
{
    const qint64 leve = c->linha(QStringLiteral("Leve"));
    const qint64 pesada = c->linha(QStringLiteral("Pesada"));
    // A payment condition with one instalment at 0 days, so these orders have an average term of 0
    // and differ clearly from those with the default condition.
    const qint64 curto = c->condicao({0});
    CenarioVendas::Pedido avista;
    avista.condicao = curto;
    c->item(c->pedido(avista), c->produto(leve, QStringLiteral("KG")), 1, 30, 2, 3);
    c->item(c->pedido(), c->produto(pesada, QStringLiteral("KG")), 1, 60, 1, 1);
    c->item(c->pedido(avista), c->produto(pesada, QStringLiteral("KG")), 1, 10, 1, 1);
    // billed at the last minute of the last day: inside the period
    CenarioVendas::Pedido tarde;
    tarde.faturamento = QDateTime(QDate(2031, 3, 31), QTime(23, 59, 59));
    // Sold by unit and without weight, so it adds 20 to the value and 1 to the quantity but leaves
    // the weight at 70. It makes the average price differ from the item prices.
    c->item(c->pedido(tarde), c->produto(pesada, QStringLiteral("UN")), 1, 0, 20, 20);
    // billed the day after: outside
    CenarioVendas::Pedido depois;
    depois.faturamento = QDateTime(QDate(2031, 4, 1), QTime(0, 0));
    // The weight of 1000 kg would upset every total if this order slipped into the period.
    c->item(c->pedido(depois), c->produto(pesada, QStringLiteral("KG")), 1, 1000, 1, 1);

    const auto r = roda({});
    ASSERT_EQ(r.size(), 2u);
    // heavier line first
    EXPECT_EQ(r[0].at(QStringLiteral("SEQUENCIAL_LINHA")).toInt(), pesada);
    const Linha p = r[0];
    const Linha l = r[1];
    EXPECT_NEAR(num(p, "PESO"), 70, 1e-9);
    EXPECT_NEAR(num(p, "VALOR"), 90, 1e-9);
    EXPECT_NEAR(num(p, "QUANTIDADE"), 3, 1e-9);
    EXPECT_NEAR(num(l, "VALOR"), 60, 1e-9);
    // The totals and the period are repeated on every row, so they are checked on both.
    for (const Linha &x : r) {
        EXPECT_NEAR(num(x, "PESO_TOTAL"), 100, 1e-9);
        EXPECT_NEAR(num(x, "VALOR_TOTAL"), 150, 1e-9);
        EXPECT_NEAR(num(x, "VALOR_TOTAL_VENDA"), 180, 1e-9);
        EXPECT_NEAR(num(x, "QUANTIDADE_TOTAL"), 4, 1e-9);
        EXPECT_EQ(x.at(QStringLiteral("DATA_INICIAL")).toDateTime().date(), QDate(2031, 3, 1));
        EXPECT_EQ(x.at(QStringLiteral("DATA_FINAL")).toDateTime().date(), QDate(2031, 3, 31));
    }
    // 70 of 100 kg is 70 %, while 90 of 150 is 60 %. Weight and value shares differ here, so one
    // column cannot pass for the other.
    EXPECT_NEAR(num(p, "PERCENTUAL_PESO"), 70, 1e-9);
    EXPECT_NEAR(num(p, "PERCENTUAL_VALOR"), 60, 1e-9);
    EXPECT_NEAR(num(l, "PERCENTUAL_VALOR"), 40, 1e-9);
    // 1 to 31 March divides by 30
    EXPECT_NEAR(num(p, "PESO_MEDIO"), 2.33, 1e-9);
    EXPECT_NEAR(num(l, "PESO_MEDIO"), 1, 1e-9);
    // 90 / 70 = 1.2857, rounded to 1.29. It is the line's value over its weight, including the
    // item without weight; an average of the unit prices would give another number.
    EXPECT_NEAR(num(p, "PRECO_MEDIO"), 1.29, 1e-9);
    EXPECT_NEAR(num(l, "PRECO_MEDIO"), 2, 1e-9);
    // terms averaged over the line's rows: 45, 0 and 45 days
    EXPECT_NEAR(num(p, "PRAZO_MEDIO"), 30, 1e-9);
    EXPECT_NEAR(num(l, "PRAZO_MEDIO"), 0, 1e-9);

    Filtros umDia;
    // With the same day at both ends the distance between the dates is 0, which must not become
    // the divisor: the average daily weight is then the full 70 kg. The order billed late on 31
    // March weighs nothing, so it cannot disturb this figure.
    umDia.inicio = umDia.fim = c->dia;
    const auto d = roda(umDia);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NEAR(num(da(d, pesada), "PESO_MEDIO"), 70, 1e-9);
}

// The statement reads the orders' average terms from the view; it must agree with the function.
TEST_F(ResumoVendasSqlTest, PrazoDaVisaoIgualAoDaFuncao)
{
    // Conditions worth comparing: the default one, a single instalment at 0 days, one without
    // instalments and one with three unequal terms. The order below adds the case of no condition
    // at all.
    for (const Value &condicao : {Value(c->condicaoPadrao),
                                  Value(c->condicao({0})),
                                  Value(c->condicao({})),
                                  Value(c->condicao({7, 14, 28}))}) {
        CenarioVendas::Pedido p;
        p.condicao = condicao;
        c->pedido(p);
    }
    c->sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_condicao_pagamento = NULL "
                          "WHERE sequencial_pedido = $1"),
           {c->pedido()});
    // Counts the orders on which view and function agree. IS NOT DISTINCT FROM lets two nulls
    // count as equal, where a plain comparison would drop them. The join drops an order that the
    // view does not list, so a gap in the view also brings the count below 5. The company
    // condition keeps other orders out.
    EXPECT_EQ(c->sql(QStringLiteral(
                         "SELECT count(*) FROM nuvra_ven.pedido p "
                         "JOIN nuvra_ven.v_prazo_medio_pedido v USING (sequencial_pedido) "
                         "WHERE p.codigo_empresa = $1 AND v.prazo_medio IS NOT DISTINCT FROM "
                         "nuvra_ven.prazo_medio_pedido(p.sequencial_pedido)"),
                     {c->empresa})
                  .toInt(),
              5);
}

// Eight sales, each on a line of its own and each unusual in one respect, are run through the
// company, group, region, agent and team filters. The rules that show: a region's group comes
// before the team's, and an agent's team counts for an order that names none.
TEST_F(ResumoVendasSqlTest, EmpresasGruposRegiaoAgenteEEquipe)
{
    const qint64 outraEmpresa = c->novaEmpresa(QStringLiteral("Outra"));
    const qint64 semPermissao = c->chave();
    // Inserted directly, without going through the scenario's helper, so the scenario's user has
    // no permission for it. Its sale must stay hidden even when the report covers every permitted
    // company.
    c->sql(QStringLiteral("INSERT INTO nuvra_fis.empresa (codigo_empresa, razao_social) "
                          "VALUES ($1, 'Alheia')"),
           {semPermissao});
    const qint64 grupoB = c->grupo(QStringLiteral("B"));
    const qint64 regiaoB = c->regiao(grupoB);
    const qint64 regiaoSemGrupo = c->regiao();
    qint64 codigoEquipe = 0;
    // The helper returns the team's key and hands its code back through the pointer. Orders refer
    // to the key, the report filter takes the code, so both are needed.
    const qint64 equipeB = c->equipe(grupoB, &codigoEquipe);
    const qint64 agente = c->representante();
    c->membroEquipe(equipeB, agente);

    struct Venda
    {
        const char *nome;
        CenarioVendas::Pedido pedido;
        qint64 linha = 0;
    };
    // The positions matter: the expected results below name the sales by their index here.
    // Inserting one in the middle shifts the meaning of all the lists.
    std::vector<Venda> vendas(8);
    vendas[0].nome = "padrão";
    vendas[1].nome = "outra empresa";
    vendas[1].pedido.empresa = outraEmpresa;
    vendas[2].nome = "empresa sem permissão";
    vendas[2].pedido.empresa = semPermissao;
    vendas[3].nome = "região B";
    vendas[3].pedido.regiao = regiaoB;
    vendas[4].nome = "equipe B sem grupo na região";
    vendas[4].pedido.regiao = regiaoSemGrupo;
    vendas[4].pedido.equipe = equipeB;
    vendas[5].nome = "agente da equipe, pedido sem equipe";
    vendas[5].pedido.representante = agente;
    vendas[6].nome = "região sem grupo nem equipe";
    vendas[6].pedido.regiao = regiaoSemGrupo;
    // the region's group counts, not the team's
    vendas[7].nome = "região padrão, equipe B";
    vendas[7].pedido.equipe = equipeB;
    for (Venda &v : vendas) {
        // The line is created here and its key kept with the sale, as that key is how the sale is
        // recognised in the result.
        v.linha = c->linha(QString::fromUtf8(v.nome));
        c->item(c->pedido(v.pedido), c->produto(v.linha, QStringLiteral("UN")), 1, 1, 1, 1);
    }

    struct Caso
    {
        const char *nome;
        QList<qint64> empresas;
        QList<qint64> grupos; // empty: no group test
        qint64 regiao, representante, equipe;
        QList<int> vistas;
    };
    // A 0 in the company list stands for all permitted companies, and sale 2 is missing even then.
    // Group B finds sale 3 by its region and sale 4 by its team, since that region has no group.
    // Sale 7 also has team B, but its region belongs to the default group and decides. Sale 6 has
    // neither and appears under no group. Team B finds sale 5 through its agent.
    const Caso casos[] = {
        {"uma empresa", {c->empresa}, {}, 0, 0, 0, {0, 3, 4, 5, 6, 7}},
        {"todas as permitidas", {0}, {}, 0, 0, 0, {0, 1, 3, 4, 5, 6, 7}},
        {"duas empresas", {c->empresa, outraEmpresa}, {}, 0, 0, 0, {0, 1, 3, 4, 5, 6, 7}},
        {"grupo B", {0}, {grupoB}, 0, 0, 0, {3, 4}},
        {"grupo padrão", {0}, {c->grupoPadrao}, 0, 0, 0, {0, 1, 5, 7}},
        {"região B", {0}, {}, regiaoB, 0, 0, {3}},
        {"agente", {0}, {}, 0, agente, 0, {5}},
        {"equipe B", {0}, {}, 0, 0, codigoEquipe, {4, 5, 7}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->empresasNaLista(k.empresas);
        c->gruposNaLista(k.grupos);
        Filtros f;
        // GRUPO_VENDA is a mere switch for the group test. The groups themselves go through
        // gruposNaLista, in the same way as the companies.
        f.grupoVenda = k.grupos.isEmpty() ? 0 : 1;
        f.regiao = k.regiao;
        f.representante = k.representante;
        f.equipe = k.equipe;
        const auto r = roda(f);
        EXPECT_EQ(r.size(), size_t(k.vistas.size()));
        for (int i : k.vistas)
            EXPECT_TRUE(tem(r, vendas[i].linha)) << vendas[i].nome;
    }
}

// Orders of an agent with the invoicing flag set count only once an invoice has been issued. The
// values 1, 10, 100 and 1000 make the sum readable: 1100 means that the issued one and the one
// with the unset flag were counted, and neither of the others.
TEST_F(ResumoVendasSqlTest, AgenteQueFaturaPrecisaDeNotaEmitida)
{
    const qint64 linha = c->linha(QStringLiteral("Faturar"));
    const qint64 produto = c->produto(linha, QStringLiteral("UN"));
    CenarioVendas::Pedido p;
    p.representante = c->representante(Value(), 1);
    const qint64 semNota = c->pedido(p);
    c->item(semNota, produto, 1, 1, 1, 1);
    const qint64 notaCancelada = c->pedido(p);
    c->item(notaCancelada, produto, 1, 1, 10, 10);
    // A cancelled invoice is as good as none here, so this order's 10 must be missing from the
    // sum.
    c->notaSaida(notaCancelada, QStringLiteral("C"));
    const qint64 emitida = c->pedido(p);
    c->item(emitida, produto, 1, 1, 100, 100);
    c->notaSaida(emitida);
    // an unset flag reads as 0 here
    CenarioVendas::Pedido nulo;
    nulo.representante = c->representante(Value(), Value());
    c->item(c->pedido(nulo), produto, 1, 1, 1000, 1000);

    EXPECT_NEAR(num(da(roda({}), linha), "VALOR"), 1100, 1e-9);
}

// The product level lists the products of one line, and its totals cover that line alone. The 100
// kg of the other line must be neither a row nor part of the total, which is 1035 kg and not 1135.
TEST_F(ResumoVendasSqlTest, NivelDeProdutoDeUmaLinha)
{
    const qint64 linha = c->linha(QStringLiteral("Bovinos"));
    const qint64 outra = c->linha(QStringLiteral("Outra"));
    const qint64 a = c->produto(linha, QStringLiteral("KG"));
    const qint64 b = c->produto(linha, QStringLiteral("KG"));
    const qint64 pedido = c->pedido();
    c->item(pedido, a, 1, 30, 1, 1);
    c->item(pedido, b, 1, 10, 1, 1);
    c->item(pedido, c->produto(outra, QStringLiteral("KG")), 1, 100, 1, 1);
    c->devolucao(c->notaSaida(pedido), b, 1, 5, 5);
    // an agent with the invoicing flag unset counts here as at the line level
    CenarioVendas::Pedido nulo;
    nulo.representante = c->representante(Value(), Value());
    c->item(c->pedido(nulo), a, 1, 1000, 1, 1);

    Filtros f;
    // The level chooses the statement and the line key fills its additional parameter; one without
    // the other would not give this report.
    f.nivel = NivelResumoVendas::Produto;
    f.linha = linha;
    const auto r = roda(f);
    ASSERT_EQ(r.size(), 2u);
    std::map<qint64, Linha> porProduto;
    for (const Linha &l : r)
        porProduto[l.at(QStringLiteral("SEQUENCIAL_PRODUTO")).toInt()] = l;
    // Product a has 30 + 1000 kg. Product b has 10 kg less 5 returned, so returns are taken off
    // per product at this level too. The share is 1030 / 1035 = 99.5169 %, rounded to four
    // decimals.
    EXPECT_NEAR(num(porProduto[a], "PESO"), 1030, 1e-9);
    EXPECT_NEAR(num(porProduto[b], "PESO"), 5, 1e-9);
    EXPECT_NEAR(num(porProduto[a], "PERCENTUAL_PESO"), 99.5169, 1e-9);
    EXPECT_NEAR(num(porProduto[a], "PESO_TOTAL"), 1035, 1e-9);
    const QString codigo = porProduto[a].at(QStringLiteral("CODIGO_PRODUTO")).toString();
    EXPECT_EQ(porProduto[a].at(QStringLiteral("NOME_1")).toString(),
              codigo + QStringLiteral(" - Produto ") + codigo);
}

// The facts kept with each item follow, in the same transaction, every change of what they are
// worked out from: after each step they equal a fresh computation, and each step changes them.
TEST_F(ResumoVendasSqlTest, FatosMantidosSeguemCadaMudanca)
{
    // Starts from a mixed state: two items of the same product in one order, a second product, an
    // issued invoice with a discount, and a second order whose invoice is cancelled. Every step
    // below needs something here to act on.
    const qint64 linha = c->linha(QStringLiteral("Fatos"));
    const qint64 pa = c->produto(linha, QStringLiteral("KG"), 10);
    const qint64 pb = c->produto(linha, QStringLiteral("UN"));
    // The tax class of the second product is remembered because a later step moves the first
    // product into it, and the last step changes its rate.
    const qint64 classeB = c->sql(QStringLiteral(
                                      "SELECT sequencial_classificacao_fiscal "
                                      "FROM nuvra_ven.produto WHERE sequencial_produto = $1"),
                                  {pb})
                               .toInt();
    const qint64 o1 = c->pedido();
    const qint64 a1 = c->item(o1, pa, 1, 10, 5, 6);
    const qint64 a2 = c->item(o1, pa, 1, 30, 5, 6, 2);
    const qint64 b1 = c->item(o1, pb, 4, 4, 10, 11);
    const qint64 n1 = c->notaSaida(o1);
    c->descontoNota(n1, 10);
    c->itemSaida(n1, pa, 3, 2);
    c->itemSaida(n1, pb, Value(), 1);
    const qint64 o2 = c->pedido();
    c->item(o2, pa, 1, 8, 9, 9);
    const qint64 n2 = c->notaSaida(o2, QStringLiteral("C"));
    c->descontoNota(n2, 5);
    c->itemSaida(n2, pa, 1, 1);
    const std::vector<Value> pedidos{o1, o2};
    // Puts the rows of both orders into a single string, in item order, so that two sources can be
    // compared as a whole. Without the ordering the same rows could come out in another sequence
    // and look different.
    const auto texto = [&](const QString &fonte) {
        return c
            ->sql(QStringLiteral("SELECT string_agg(concat_ws('|', f.*), ';' ORDER BY "
                                 "f.sequencial_item_pedido) FROM %1 f "
                                 "WHERE f.sequencial_pedido IN ($1, $2)")
                      .arg(fonte),
                  pedidos)
            .toString()
            .toStdString();
    };
    // The view works the facts out anew on each call, the table of mantidos holds the stored ones.
    // Comparing them is the whole test, so both read through the same function.
    const auto frescos = [&] { return texto(QStringLiteral("nuvra_ven.v_item_pedido_resumo")); };
    const auto mantidos = [&] { return texto(QStringLiteral("nuvra_ven.item_pedido_resumo")); };
    const auto executa = [&](const QString &sql) { c->sql(sql); };

    // A named change to the data. The function is merely stored in the list; it runs in the loop
    // below, and it refers to the test's local variables, which outlive the list.
    struct Passo
    {
        const char *nome;
        std::function<void()> muda;
    };
    // The steps build on each other and cannot be reordered freely. For example, the discount of 4
    // is deleted right after it was added, the second invoice is issued before it moves to the
    // first order, and it is deleted only after that.
    const Passo passos[] = {
        {"desconto alterado",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_mat.nota_saida_desconto SET valor = 20 "
                                    "WHERE sequencial_nota_saida = %1")
                         .arg(n1));
         }},
        {"desconto novo", [&] { c->descontoNota(n1, 4); }},
        {"desconto apagado",
         [&] {
             executa(QStringLiteral("DELETE FROM nuvra_mat.nota_saida_desconto "
                                    "WHERE sequencial_nota_saida = %1 AND valor = 4")
                         .arg(n1));
         }},
        {"linha da nota alterada",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_ven.item_saida_produto SET valor_frete = 7 "
                                    "WHERE sequencial_nota_saida = %1 AND sequencial_produto = %2")
                         .arg(n1)
                         .arg(pa));
         }},
        {"linha da nota apagada",
         [&] {
             executa(QStringLiteral("DELETE FROM nuvra_ven.item_saida_produto "
                                    "WHERE sequencial_nota_saida = %1 AND sequencial_produto = %2")
                         .arg(n1)
                         .arg(pb));
         }},
        {"nota cancelada",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_mat.nota_saida SET situacao = 'C' "
                                    "WHERE sequencial_nota_saida = %1")
                         .arg(n1));
         }},
        {"nota reemitida",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_mat.nota_saida SET situacao = 'I' "
                                    "WHERE sequencial_nota_saida = %1")
                         .arg(n2));
         }},
        {"nota passada a outro pedido",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_mat.nota_saida SET sequencial_pedido = %1 "
                                    "WHERE sequencial_nota_saida = %2")
                         .arg(o1)
                         .arg(n2));
         }},
        {"nota apagada",
         [&] {
             // The rows that refer to the invoice are removed before the invoice itself. All three
             // deletions form one step, so the comparison is made after the last of them.
             for (const char *tabela : {"nuvra_mat.nota_saida_desconto",
                                        "nuvra_ven.item_saida_produto",
                                        "nuvra_mat.nota_saida"})
                 executa(QStringLiteral("DELETE FROM %1 WHERE sequencial_nota_saida = %2")
                             .arg(QLatin1String(tabela))
                             .arg(n2));
         }},
        {"nota emitida de novo",
         [&] {
             // Brings the first invoice back from its cancellation, so its discount and remaining
             // invoice line count again and the steps on items run with a charged invoice present.
             executa(QStringLiteral("UPDATE nuvra_mat.nota_saida SET situacao = 'I' "
                                    "WHERE sequencial_nota_saida = %1")
                         .arg(n1));
         }},
        {"item alterado",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_ven.item_pedido SET quantidade_peso = 50 "
                                    "WHERE sequencial_item_pedido = %1")
                         .arg(a1));
         }},
        {"item passado a outro produto",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_ven.item_pedido SET sequencial_produto = %1 "
                                    "WHERE sequencial_item_pedido = %2")
                         .arg(pb)
                         .arg(a2));
         }},
        {"item apagado",
         [&] {
             executa(QStringLiteral("DELETE FROM nuvra_ven.item_pedido "
                                    "WHERE sequencial_item_pedido = %1")
                         .arg(b1));
         }},
        {"item novo", [&] { c->item(o1, pb, 2, 2, 3, 3); }},
        {"unidade do produto",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_ven.produto SET codigo_unidade_medida = 'UN' "
                                    "WHERE sequencial_produto = %1")
                         .arg(pa));
         }},
        {"classe fiscal do produto",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_ven.produto SET sequencial_classificacao_fiscal "
                                    "= %1 WHERE sequencial_produto = %2")
                         .arg(classeB)
                         .arg(pa));
         }},
        {"alíquota da classe",
         [&] {
             executa(QStringLiteral("UPDATE nuvra_fis.classificacao_fiscal SET aliquota_ipi = 12 "
                                    "WHERE sequencial_classificacao_fiscal = %1")
                         .arg(classeB));
         }},
    };
    // Without rows both strings would be empty, and the comparisons would pass while proving
    // nothing.
    ASSERT_FALSE(mantidos().empty());
    EXPECT_EQ(mantidos(), frescos());
    for (const Passo &passo : passos) {
        SCOPED_TRACE(passo.nome);
        const std::string antes = frescos();
        passo.muda();
        // Guards the test itself: a step that leaves the fresh figures unchanged would make the
        // next comparison pass without having tested anything. Both checks let the test go on, so
        // one run shows every step that fails.
        EXPECT_NE(frescos(), antes);
        EXPECT_EQ(mantidos(), frescos());
    }
}

// The statement's settings hold in its own transaction, never in the session after it.
TEST(AjustesConsultaResumo, ValemSoNaTransacaoDaConsulta)
{
    // This test uses a connection of its own and not the fixture, whose transaction is always
    // open: what has to be shown here is the state of the session before and after a transaction.
    erp::test::Connection conn(erp::test::connect());
    erp::db::Database db;
    db.adoptHandle(conn.get());
    // Reads the current value of each setting in the order of AjustesConsultaResumo, so the
    // resulting lists can be compared position by position with the expected values. The
    // comparison is textual, so the values must be spelled as the server reports them.
    const auto ajustes = [&] {
        QStringList valores;
        for (const auto &[nome, valor] : AjustesConsultaResumo())
            valores << db.exec(QStringLiteral("SELECT current_setting($1)"), {nome})
                           .value(0, 0)
                           .toString();
        return valores;
    };
    const QStringList antes = ajustes();
    QStringList esperados;
    for (const auto &[nome, valor] : AjustesConsultaResumo())
        esperados << valor;
    // If the session already had these values, the test could not tell whether they were ever set,
    // so it stops here.
    ASSERT_NE(antes, esperados);
    QStringList durante;
    // The readings are taken inside the callback, while the settings are in force. The same
    // readings afterwards must match those from before, and no transaction may be left open.
    ExecutaComAjustes(db, [&] { durante = ajustes(); });
    EXPECT_EQ(durante, esperados);
    EXPECT_EQ(ajustes(), antes);
    EXPECT_FALSE(db.inTransaction());
    // The handle was borrowed from conn, so db gives it up before both go out of scope.
    db.releaseHandle();
}

// Code lists become part of the statement's text and are not bound as parameters, so each entry
// has to be read as an integer and written out again. Blanks and a plus sign vanish on the way:
// "3, 12 ,+7" becomes "3,12,7".
TEST(ListaCodigosInteiros, SoInteirosChegamAoTexto)
{
    EXPECT_EQ(ListaCodigosInteiros(QStringLiteral("3, 12 ,+7")), QStringLiteral("3,12,7"));
    // The fragments are compared character by character, blanks and brackets included. The
    // category one names the column through the alias P, the line one uses a bare column name, so
    // each fits just the place its marker holds in the statement.
    EXPECT_EQ(FiltroCategoria(true, QStringLiteral("4")),
              QStringLiteral("AND (P.SEQUENCIAL_CATEGORIA_PEDIDO IN (4) )"));
    EXPECT_EQ(FiltroCategoria(false, QStringLiteral("4,5")),
              QStringLiteral("AND (P.SEQUENCIAL_CATEGORIA_PEDIDO NOT IN (4,5) )"));
    EXPECT_EQ(FiltroLinha(true, QStringLiteral("1")), QStringLiteral(" AND (CODIGO_LINHA IN (1))"));
    EXPECT_EQ(FiltroLinha(false, QStringLiteral("1,2")),
              QStringLiteral(" AND (CODIGO_LINHA NOT IN (1,2))"));
    // One bad entry rejects the whole list with an exception; nothing is skipped or cut short.
    // That covers an empty entry between two commas and a decimal number as well as stray signs.
    for (const char *ruim : {"1,a", "1;2", "1) OR (1=1", "", "1,,2", "1.5"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(ListaCodigosInteiros(QString::fromLatin1(ruim)), erp::Error);
    }
}

} // namespace
