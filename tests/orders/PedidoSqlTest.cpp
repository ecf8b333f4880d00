/*
 * Builds orders in the test database and checks what the order SQL and the guarded write make of
 * them. The tests insert an order through the fixture, adjust its rows with direct SQL, and read
 * back either the set of orders a user sees or single derived columns. Most scenarios are tables
 * of cases run in a loop, so a failure is named by its trace and the remaining cases still run.
 * Reads that depend on the user happen between a switch to that user and a switch back to the
 * administrator. The last test passes a write to EscreveNoPedido and checks both the refusal and
 * the stored row.
 */
#include "PedidoFixture.h"

#include "core/Error.h"
#include "orders/TravaPedido.h"

#include <gtest/gtest.h>

using erp::Value;

namespace erp::test {
namespace {

using PedidoSqlTest = PedidoTest;

// Who sees which order: the staff row's flags, the regions linked to the user, team memberships
// with and without the team's view, and container orders.
TEST_F(PedidoSqlTest, VisibilidadePorUsuario)
{
    // A second region created from the same default group. It separates a user who sees both
    // regions from one linked to the default region alone.
    const qint64 outraRegiao = c->regiao(c->grupoPadrao);
    qint64 codigoEquipe = 0;
    const qint64 equipe = c->equipe(c->grupoPadrao, &codigoEquipe);

    const QString gerente = c->novoUsuario(true, 1, 1);
    const QString vendas = c->novoUsuario(true, 0, 0);
    c->regiaoUsuario(vendas, c->regiaoPadrao);
    const QString semFunc = c->novoUsuario(false);
    const QString proprios = c->novoUsuario(true, 0, 1);
    // The user must already have a staff row, because this updates by username and would otherwise
    // change nothing. With the flag set, his view narrows to orders he typed and orders of his
    // agent, so regiaoA drops out.
    sql(QStringLiteral(
            "UPDATE nuvra_rh.funcionario SET visualiza_pedidos_usuario = 1 WHERE username = $1"),
        {proprios});
    const QString membro = c->novoUsuario(true, 1, 1);
    const QString membroEquipe = c->novoUsuario(true, 1, 1);
    c->equipeUsuario(membro, equipe);
    c->equipeUsuario(membroEquipe, equipe);
    // The two members differ in this flag alone. Without it a member sees the team order he typed;
    // with it he also sees the one typed by gerente.
    sql(QStringLiteral("UPDATE nuvra_ven.equipe_venda_usuario SET visualiza_pedido_equipe = 1 "
                       "WHERE username = $1"),
        {membroEquipe});
    // The agent of one order is the entity of the user who sees only his own orders.
    const qint64 agente = c->representante();
    // The order names an agent, not a user, so the match goes through the entity: the staff row
    // and the agent's row must carry the same id_entidade.
    sql(QStringLiteral(
            "UPDATE nuvra_rh.funcionario SET id_entidade = (SELECT id_entidade FROM "
            "nuvra_fin.representante WHERE codigo_representante = $2) WHERE username = $1"),
        {proprios, agente});

    const qint64 regiaoA = pedido();
    Pedido p;
    p.regiao = outraRegiao;
    const qint64 regiaoB = pedido(p);
    // Resetting drops the other region. If it stayed, the next order would fall outside the region
    // linked to vendas, who is expected to see it.
    p = {};
    p.digitadoPor = proprios;
    const qint64 digitadoProprios = pedido(p);
    p = {};
    p.representante = agente;
    const qint64 agenteProprios = pedido(p);
    p = {};
    p.equipe = equipe;
    p.digitadoPor = membro;
    const qint64 equipeDoMembro = pedido(p);
    // No reset here: the team stays and the typist alone changes, which gives two team orders that
    // differ in who typed them.
    p.digitadoPor = gerente;
    const qint64 equipeDeOutro = pedido(p);
    const qint64 container = pedido();
    // This row is what turns an ordinary order into a container order. It then leaves the lists
    // read with consulta 0 and appears with consulta 1.
    sql(QStringLiteral("INSERT INTO nuvra_ven.container (sequencial_pedido) VALUES ($1)"),
        {container});

    // The orders with neither a team nor a container row. The wider expectations below are built
    // by adding to this set.
    const QSet<qint64> regiao = {regiaoA, regiaoB, digitadoProprios, agenteProprios};
    struct Caso
    {
        const char *nome;
        QString usuario;
        int consulta;
        QSet<qint64> esperado;
    };
    // Typing an order does not by itself make it visible: gerente typed equipeDeOutro but is not
    // in the team, so it is missing from his sets. The user without a staff row gets nothing even
    // with consulta 1, not even the container.
    const Caso casos[] = {
        {"GERENTE", gerente, 0, regiao},
        {"GERENTE com CONSULTA 1", gerente, 1, regiao + QSet<qint64>{container}},
        {"VENDAS: só a região ligada", vendas, 0, {regiaoA, digitadoProprios, agenteProprios}},
        {"VENDAS com CONSULTA 1", vendas, 1, {regiaoA, digitadoProprios, agenteProprios, container}},
        {"SEMFUNC", semFunc, 1, {}},
        {"VISUALIZA_PEDIDOS_USUARIO 1", proprios, 0, {digitadoProprios, agenteProprios}},
        {"membro sem VISUALIZA_PEDIDO_EQUIPE", membro, 0, regiao + QSet<qint64>{equipeDoMembro}},
        {"membro com VISUALIZA_PEDIDO_EQUIPE",
         membroEquipe,
         0,
         regiao + QSet<qint64>{equipeDoMembro, equipeDeOutro}},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        c->comoUsuario(k.usuario);
        // A mismatch is recorded without leaving the loop, so the switch back to the administrator
        // below still runs.
        EXPECT_EQ(visiveis(k.consulta), k.esperado);
        c->comoAdministrador();
    }
}

// SITUACAO_PED, one row per rule in order, and the edges where the order of the rules decides.
TEST_F(PedidoSqlTest, SituacaoPorRegra)
{
    // Species with a minimum order of 100 for the default agent; customers limited to one species
    // and to none.
    const qint64 especie = sql(QStringLiteral(
                                   "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                   "VALUES ('Boleto', 'CO') RETURNING id_especie_cobranca"))
                               .toInt();
    // The minimum belongs to the pair of agent and species, so it can matter only for orders of
    // the default agent that carry this species.
    sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                       "id_especie_cobranca, pedido_minimo) VALUES ($1, $2, 100)"),
        {c->representantePadrao, especie});
    const qint64 clienteUmaEspecie = c->cliente(QStringLiteral("11111111000191"));
    sql(QStringLiteral(
            "INSERT INTO nuvra_fin.especie_cobranca_cliente (codigo_cliente, id_especie_cobranca) "
            "VALUES ($1, $2)"),
        {clienteUmaEspecie, especie});

    struct Caso
    {
        const char *nome;
        QString situacao;
        int fechado;
        // One item at 20 per kg is worth 1 × 10 × 20 = 200, above the minimum of 100; at 1 per kg
        // it is worth 10, below it.
        int itens;          ///< items of 1 box × 10 kg at the price below
        double preco;       ///< per kg
        int expedidos;      ///< items shipped (EXPEDIDO = 1)
        double emExpedicao; ///< quantity shipped on an item not yet shipped
        bool minimo;        ///< the species with its minimum of 100
        bool umaEspecie;    ///< the customer limited to one species
        QString sintegra;
        Value esperado;
    };
    // Several rows satisfy two rules on purpose. The open order and the one with registry N both
    // have a shipped item, yet give Incompleto rather than Expedido, while N does not stop an E
    // order from being Pendente. The F order is not closed and still gives Faturado. Below the
    // minimum, a customer limited to one species matches no rule and the column is null.
    const Caso casos[] = {
        {"1 pendente", "E", 1, 1, 20, 0, 0, true, false, "H", Value("Pendente")},
        {"1 pendente com registro N", "E", 1, 1, 20, 0, 0, true, false, "N", Value("Pendente")},
        {"2 aberto", "A", 0, 1, 20, 1, 0, false, false, "H", Value("Incompleto")},
        {"2 fechado sem itens", "A", 1, 0, 20, 0, 0, false, false, "H", Value("Incompleto")},
        {"2 E abaixo do mínimo", "E", 1, 1, 1, 0, 0, true, false, "H", Value("Incompleto")},
        {"2 registro N", "A", 1, 1, 20, 1, 0, false, false, "N", Value("Incompleto")},
        {"E abaixo do mínimo, uma espécie: nenhuma", "E", 1, 1, 1, 0, 0, true, true, "H", Value()},
        {"3 expedido", "A", 1, 2, 20, 2, 0, false, false, "H", Value("Expedido")},
        {"4 em expedição", "A", 1, 2, 20, 0, 3, false, false, "H", Value("Em Expedição")},
        {"5 aprovado", "A", 1, 1, 20, 0, 0, false, false, "H", Value("Aprovado")},
        {"6 cancelado", "C", 1, 1, 20, 0, 0, false, false, "H", Value("Cancelado")},
        {"7 faturado", "F", 0, 1, 20, 0, 0, false, false, "H", Value("Faturado")},
        {"8 reprovado", "R", 1, 1, 20, 0, 0, false, false, "H", Value("Reprovado")},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Pedido p;
        p.situacao = k.situacao;
        p.fechado = k.fechado;
        if (k.umaEspecie)
            p.cliente = clienteUmaEspecie;
        const qint64 chave = pedido(p);
        // The species is written as null unless the case asks for the minimum, so the other cases
        // have no minimum to fall below.
        sql(QStringLiteral(
                "UPDATE nuvra_ven.pedido SET situacao_sintegra = $2, id_especie_cobranca = $3 "
                "WHERE sequencial_pedido = $1"),
            {chave, k.sintegra, k.minimo ? Value(especie) : Value()});
        // The first expedidos items are stored as shipped, with quantity 1 and weight 10. In the
        // case "4 em expedição", item 0 gets quantity 3 with the shipped flag still 0, and item 1
        // gets no shipped quantity at all.
        for (int i = 0; i < k.itens; ++i) {
            const bool expedido = i < k.expedidos;
            item(chave,
                 1,
                 k.preco,
                 expedido ? 1 : 0,
                 expedido ? Value(1)
                          : (k.emExpedicao != 0 && i == 0 ? Value(k.emExpedicao) : Value()),
                 expedido ? Value(10.0) : Value());
        }
        EXPECT_EQ(coluna(chave, QStringLiteral("SITUACAO_PED")), k.esperado);
    }
}

// The derived codes and the texts of the registry letters, the card status and the invoice.
TEST_F(PedidoSqlTest, CondicaoSituacaoETextos)
{
    const qint64 aberto = pedido();
    item(aberto, 1, 20);
    Pedido cancelado;
    cancelado.situacao = QStringLiteral("C");
    const qint64 cancelada = pedido(cancelado);
    const qint64 comNota = pedido();
    item(comNota, 1, 20);
    // Invoicing is expressed by the date and the exit invoice; the status letter is left alone.
    // CONDICAO_PEDIDO must still come out as FATURADO.
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET data_faturamento = data_emissao WHERE "
                       "sequencial_pedido = $1"),
        {comNota});
    const qint64 nota = c->notaSaida(comNota);
    sql(QStringLiteral(
            "INSERT INTO nuvra_nfe.nota_fiscal (sequencial_nota_saida, chave_acesso, situacao) "
            "VALUES ($1, '35310000000000000000550010000000011000000019', 'X')"),
        {nota});
    const qint64 carregado = pedido();
    // The load reuses the order's key as its own, which is why the update below can use $1 for
    // both the load and the order.
    sql(QStringLiteral("INSERT INTO nuvra_ven.romaneio (sequencial_romaneio) VALUES ($1)"),
        {carregado});
    sql(QStringLiteral(
            "UPDATE nuvra_ven.pedido SET sequencial_romaneio = $1, situacao_sintegra = 'Z', "
            "cartao_situacao = 'P', situacao_sefaz_remessa = 'B' WHERE sequencial_pedido = $1"),
        {carregado});

    EXPECT_EQ(coluna(aberto, QStringLiteral("CONDICAO_PEDIDO")), Value("ABERTO"));
    // The derived code has its own alphabet: C here goes with an open order, while a stored
    // situacao of C means cancelled and derives to CA.
    EXPECT_EQ(coluna(aberto, QStringLiteral("SITUACAO_PEDIDO")), Value("C"));
    EXPECT_EQ(coluna(aberto, QStringLiteral("SITUACAO_NF")), Value());
    EXPECT_EQ(coluna(cancelada, QStringLiteral("CONDICAO_PEDIDO")), Value("CANCELADO"));
    EXPECT_EQ(coluna(cancelada, QStringLiteral("SITUACAO_PEDIDO")), Value("CA"));
    EXPECT_EQ(coluna(comNota, QStringLiteral("CONDICAO_PEDIDO")), Value("FATURADO"));
    EXPECT_EQ(coluna(comNota, QStringLiteral("SITUACAO_NF")), Value("Divergente"));
    EXPECT_EQ(coluna(carregado, QStringLiteral("CONDICAO_PEDIDO")), Value("EXPEDIDO"));
    EXPECT_EQ(coluna(carregado, QStringLiteral("SITUACAO_PEDIDO")), Value("E"));
    // The letter Z stored above has no text, and the column answers null instead of failing or
    // echoing the letter.
    EXPECT_EQ(coluna(carregado, QStringLiteral("DESCRICAO_SITUACAO_SINTEGRA")), Value());
    EXPECT_EQ(coluna(carregado, QStringLiteral("DESCR_SITUACAO_SEFAZ_REMESSA")),
              Value("NÃO HABILITADO - VENDA BLOQUEADA!"));
    EXPECT_EQ(coluna(carregado, QStringLiteral("DESCRICAO_CARTAO_SITUACAO")),
              Value("Aguardando Aprovação Financeira"));
}

// The region branch rounds each line to cents and weighs a unit by its average stock weight; the
// sales-team branch keeps the lines whole and weighs by the net weight.
TEST_F(PedidoSqlTest, ValorTotalNosDoisRamos)
{
    qint64 codigoEquipe = 0;
    const qint64 equipe = c->equipe(c->grupoPadrao, &codigoEquipe);
    c->equipeUsuario(c->usuario, equipe);
    const qint64 regiao = pedido();
    Pedido p;
    p.equipe = equipe;
    p.digitadoPor = c->usuario;
    const qint64 time = pedido(p);
    // Both orders get the same four lines, so any difference in the totals comes from the branch
    // that computes them.
    for (const qint64 chave : {regiao, time}) {
        item(chave, 3, 1.111);                                             // 3 × 10 kg × 1,111
        item(chave, 1, 0.333);                                             // 10 kg × 0,333
        item(chave, 2, 1.005, 0, {}, {}, QStringLiteral("U"), Value(2.5)); // average 2,5 kg
        item(chave, 7, 0.125, 0, {}, {}, QStringLiteral("P"));             // by weight
    }
    const double linhasRegiao = 33.33 + 3.33 + 5.03 + 0.88; // 2 × 2,5 × 1,005 = 5,025 → 5,03
    // The unit line weighs 2 × 10 kg net here, giving 20 × 1.005 = 20.1 instead of 5.03, and the
    // last line stays at 7 × 0.125 = 0.875 instead of 0.88.
    const double linhasTime = 33.33 + 3.33 + 20.1 + 0.875;
    // The tolerance absorbs floating-point noise but is far smaller than the half cent that
    // rounding a line can move.
    EXPECT_NEAR(coluna(regiao, QStringLiteral("VALOR_TOTAL")).toDouble(), linhasRegiao, 1e-9);
    EXPECT_NEAR(coluna(time, QStringLiteral("VALOR_TOTAL")).toDouble(), linhasTime, 1e-9);
    // The unit line counts 2 × 2.5 = 5 kg and the line sold by weight counts its quantity, 7, for
    // a total of 52.
    EXPECT_NEAR(coluna(regiao, QStringLiteral("PESO")).toDouble(), 30 + 10 + 5 + 7, 1e-9);
}

// A write under an order runs only on the order as it assumed it: not cancelled (unless the write
// undoes that), of the company read, open or not invoiced when it says so; a refusal stores
// nothing of the write.
TEST_F(PedidoSqlTest, AWriteUnderAnOrderChecksTheOrderUnderItsLock)
{
    struct Caso
    {
        const char *nome;
        QString situacao;
        int fechado;
        bool notaSaida;
        ExigenciasPedido exigencias;
        bool escreve;
    };
    // Each of these sets a single requirement, so a refusal can be traced to one condition. An
    // empty requirement still refuses a cancelled order but accepts a closed one.
    ExigenciasPedido daEmpresa;
    daEmpresa.empresa = Value(c->empresa);
    ExigenciasPedido deOutraEmpresa;
    deOutraEmpresa.empresa = Value(c->empresa + 1);
    ExigenciasPedido aberto;
    aberto.aberto = true;
    ExigenciasPedido naoFaturado;
    naoFaturado.naoFaturado = true;
    ExigenciasPedido desfaz;
    desfaz.desfazCancelamento = true;
    const Caso casos[] = {
        {"an open order of the company", QStringLiteral("A"), 0, false, daEmpresa, true},
        {"a cancelled order", QStringLiteral("C"), 0, false, {}, false},
        {"a cancelled order the write reopens", QStringLiteral("C"), 1, false, desfaz, true},
        {"another company's order", QStringLiteral("A"), 0, false, deOutraEmpresa, false},
        {"a closed order for a write on open ones", QStringLiteral("A"), 1, false, aberto, false},
        {"a closed order", QStringLiteral("A"), 1, false, {}, true},
        {"an invoiced order", QStringLiteral("F"), 1, false, naoFaturado, false},
        {"an order with an invoice", QStringLiteral("A"), 1, true, naoFaturado, false},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        Pedido novo;
        novo.situacao = k.situacao;
        novo.fechado = k.fechado;
        const qint64 p = pedido(novo);
        if (k.notaSaida) {
            // The letter stays A in this case, so the refusal has to come from the invoicing data
            // and not from the status.
            sql(QStringLiteral("UPDATE nuvra_ven.pedido SET data_faturamento = data_emissao WHERE "
                               "sequencial_pedido = $1"),
                {p});
            c->notaSaida(p);
        }
        QString recusa;
        try {
            // The callback is the write itself. A refusal arrives as an Error, so an empty recusa
            // afterwards means that the write was accepted.
            EscreveNoPedido(Value(p), k.exigencias, [&] {
                sql(QStringLiteral("UPDATE nuvra_ven.pedido SET obs_cont = 'escrito' WHERE "
                                   "sequencial_pedido = $1"),
                    {p});
            });
        } catch (const Error &e) {
            recusa = e.message();
        }
        EXPECT_EQ(recusa.isEmpty(), k.escreve) << recusa.toStdString();
        if (!k.escreve) {
            // Every refusal in the table carries the same text, whichever requirement failed.
            EXPECT_EQ(recusa, QString::fromUtf8(TextoPedidoAlterado));
        }
        // Reading the column back proves the outcome independently of the exception. A column
        // never written is null, reads as an empty string and equals QString().
        EXPECT_EQ(sql(QStringLiteral("SELECT obs_cont FROM nuvra_ven.pedido WHERE "
                                     "sequencial_pedido = $1"),
                      {p})
                      .toString(),
                  k.escreve ? QStringLiteral("escrito") : QString());
    }
    // an order that is not there
    EXPECT_THROW(EscreveNoPedido(Value(-1), {}, [] {}), Error);
}

} // namespace
} // namespace erp::test
