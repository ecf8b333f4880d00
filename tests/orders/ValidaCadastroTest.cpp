// The master-data checks of an order header's save: what each refuses (with the stored order and
// its reserved numbers left as they were), and the columns the checks fill on the way.

#include "PedidoFixture.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Form.h"

#include <QFrame>
#include <QLineEdit>
#include <QToolButton>

#include <functional>
#include <memory>

namespace erp::test {
namespace {

// Saves order headers through the list's MainTable and compares the dialog text, the stored
// columns and the row left in edit. A test prepares data as the administrator, opens the list with
// lista(), which works as the scenario's user, and lets grava() post and apply the row; an empty
// result means saved, other text is the refusal. gravado() is taken before and after a refused
// save to show that nothing was stored. Some tests also put an order window over the same query
// with abreJanela(), because the save looks at the window too. The table-driven suite at the end
// reuses these helpers, with one row per refusal.
class ValidaCadastroTest : public PedidoTest
{
protected:
    void TearDown() override
    {
        // The window was created over a list and points at that list's MainTable, so it is
        // released first, before the base teardown can take away what it leans on.
        janela.reset();
        PedidoTest::TearDown();
    }

    /// The list narrowed to the order, as the scenario's user.
    TF_DigitacaoPedido &lista(qint64 p) { return listaDoPedido(p, QStringLiteral("CA")); }

    /// An order window over the list, never shown, as the save sees it: the reserved-number panel
    /// hidden and the price-table button disabled unless asked.
    TF_DigitacaoPedidoDetalhe &abreJanela(TF_DigitacaoPedido &l, bool numeroReservado, bool tabela)
    {
        // A second call replaces the earlier window, so a test holds at most one.
        janela.reset(ui::create<TF_DigitacaoPedidoDetalhe>(&l));
        // Window and list share one query: the row edited by grava() is the one the window's side
        // of the checks sees.
        janela->MainTable = l.MainTable;
        // In Qt a child of a window that was never shown reports isVisible() as false even after
        // setVisible(true); the call here only changes the child's own hidden flag.
        janela->pnlNumeroReservado->setVisible(numeroReservado);
        janela->B_TabelaPreco->setEnabled(tabela);
        return *janela;
    }

    /// Edits the order's row and saves it as the order window does (post and apply in one
    /// transaction); the refusal's last message, or empty when it was saved.
    QString grava(TF_DigitacaoPedido &l, const std::function<void(db::Query &)> &ajusta = {})
    {
        db::Query &q = *l.MainTable;
        // A refused save leaves the query in edit, so the next grava() goes on with the same edit
        // and the values already set in it. The duplicate-order test relies on this: its second
        // save does not set DATA_ENTREGA again.
        if (q.state() == db::DataSetState::Browse)
            q.edit();
        // Written on each call, so there is a change to post even when no adjustment is given. It
        // also makes a leak visible: had a refused save reached the table, this text would show up
        // in the gravado() comparison.
        q.fieldByName(QStringLiteral("OBS_CONT")).setValue(Value("gravado"));
        // Runs after edit() and before the transaction, so an adjustment may change the row, the
        // list's fields or the session's user without being part of the save itself.
        if (ajusta)
            ajusta(q);
        // Messages pile up over the whole test. Counting them here lets the catch below tell a
        // dialog of this save from one left by an earlier save.
        const auto antes = m_dialogs.messages().size();
        try {
            // An Abort from either step leaves the lambda and reaches the catch below. Other
            // exception types are not caught here and make the test fail instead of passing for a
            // refusal.
            DataBase().transact([&] {
                q.post();
                q.applyUpdates();
            });
        } catch (const Abort &) {
            // The edit() guard at the top of this method depends on this state.
            EXPECT_NE(q.state(), db::DataSetState::Browse) << "a refused save keeps the edit";
            // The fallback text keeps an Abort without a dialog apart from the empty string, which
            // callers read as saved.
            return m_dialogs.messages().size() > antes ? m_dialogs.messages().last().text
                                                       : QStringLiteral("(sem mensagem)");
        }
        // Reached only when the transaction ended without an Abort; the refusal path returns
        // earlier, so its pending edit stays as it was.
        q.commitUpdates();
        return {};
    }

    // Static, so that adjustment lambdas with an empty capture list can call it, as can the
    // functions in the refusal table.
    static void poe(db::Query &q, const char *coluna, const Value &valor)
    {
        q.fieldByName(QString::fromUtf8(coluna)).setValue(valor);
    }

    /// The stored order and its reserved numbers, as text.
    QString gravado(qint64 p)
    {
        // The whole row is turned into JSON, so a change in any column shows. json_agg over no
        // rows gives NULL, and NULL joined to text is NULL; without COALESCE an order with no
        // reserved number would lose its row part too, and any two snapshots of it would compare
        // equal. Sorting by key keeps the text stable between two calls.
        return sql(QStringLiteral(
                       "SELECT (SELECT row_to_json(x)::text FROM nuvra_ven.pedido x "
                       "WHERE x.sequencial_pedido = $1) || ' ' || COALESCE((SELECT "
                       "json_agg(i ORDER BY i.id_inutilizacao_nfe)::text FROM "
                       "nuvra_mat.inutilizacao_nfe i WHERE i.sequencial_pedido = $1), '')"),
                   {p})
            .toString();
    }

    // The column name is put into the statement's text because SQL takes no bound parameter for an
    // identifier; pass only literal names here. The order's key is bound.
    Value coluna(qint64 p, const char *nome)
    {
        return sql(QStringLiteral("SELECT %1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1")
                       .arg(QString::fromUtf8(nome)),
                   {p});
    }

    /// A reserved number held by an order.
    void reserva(qint64 p, const QString &serie, int numero, const QString &motivo)
    {
        // $2 fills both ends of the range, so the reservation covers exactly one number: 100 is
        // stored as 100 to 100. Company, creating user and creation date are not written, which
        // lets the reservation test tell such a row from one the save wrote.
        sql(QStringLiteral("INSERT INTO nuvra_mat.inutilizacao_nfe (serie, numero_inicial, "
                           "numero_final, motivo, sequencial_pedido) VALUES ($1, $2, $2, $3, $4)"),
            {serie, numero, motivo, p});
    }

    /// A block-history row of a customer.
    void bloqueio(qint64 cliente, const QString &data, const QString &tipo, int motivo = 1)
    {
        // The date arrives as text and is cast in SQL. Entries may share a date; the order of the
        // calls then decides which has the larger key, and the block tests depend on that. The
        // reason is 1 unless a case passes another.
        sql(QStringLiteral("INSERT INTO nuvra_fin.historico_bloqueio_cliente (codigo_cliente, "
                           "data, tipo, tipo_motivo) VALUES ($1, CAST($2 AS timestamp), $3, $4)"),
            {cliente, data, tipo, motivo});
    }

    // Empty until abreJanela() is called, so a test can also save with no window at all.
    std::unique_ptr<TF_DigitacaoPedidoDetalhe> janela;
};

// --- the gate and the freight type -----------------------------------------------------------

TEST_F(ValidaCadastroTest, APrintMarkOrAnUnvalidatedPostRunsNoCheck)
{
    // The same order is saved three times: twice with the checks off, each time through a
    // different flag, and once with both flags set for checking. The last refusal proves that the
    // first two saves passed because of the flags and not because the data was good.
    const qint64 p = pedido();
    // The customer is no longer the agent's: a validated save would be refused.
    sql(QStringLiteral("DELETE FROM nuvra_fin.cliente_representante WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    TF_DigitacaoPedido &l = lista(p);
    // Each pass switches the checks off through one flag only: first the print mark with
    // validation on, then validation off with no print mark.
    const struct
    {
        bool selecao;
        bool validar;
    } casos[] = {{true, true}, {false, false}};
    for (const auto &caso : casos) {
        // The two cases differ in this flag, so it is enough to tell them apart in a failure.
        SCOPED_TRACE(caso.selecao);
        l.validarGravacaoPedido = caso.validar;
        EXPECT_EQ(grava(l,
                        [&](db::Query &q) {
                            l.vSelecao = caso.selecao; // the print mark is set once in edit
                            // Modality 4 with type C is a probe. A checked save turns modality 4
                            // into type F, as the next test shows, so a C found in the table
                            // afterwards means the check did not run.
                            poe(q, "CODIGO_MODALIDADE_FRETE", Value(4));
                            poe(q, "TIPO_FRETE", Value("C"));
                        })
                      .toStdString(),
                  "");
        EXPECT_EQ(coluna(p, "tipo_frete").toString(), QStringLiteral("C"));
    }
    // Both flags go back to the checking state; leaving either as the loop set it would let this
    // save through as well.
    l.vSelecao = false;
    l.validarGravacaoPedido = true;
    EXPECT_EQ(grava(l).toStdString(), "Esse Cliente não é deste Representante!");
}

TEST_F(ValidaCadastroTest, TheFreightTypeFollowsTheModality)
{
    // Modalities 1, 2 and 4 give F; the others listed, and a null modality, give C.
    const struct
    {
        Value modalidade;
        const char *tipo;
    } casos[] = {{Value(0), "C"},
                 {Value(1), "F"},
                 {Value(2), "F"},
                 {Value(3), "C"},
                 {Value(4), "F"},
                 {Value(5), "C"},
                 {Value(9), "C"},
                 {Value(), "C"}};
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = lista(p);
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.modalidade.toString().toStdString());
        // An assert rather than an expect: after a refusal the query would stay in edit and carry
        // this case's values into the next one.
        ASSERT_EQ(grava(l,
                        [&](db::Query &q) {
                            poe(q, "CODIGO_MODALIDADE_FRETE", caso.modalidade);
                            // The opposite of the expected type is written first, so the stored
                            // value can only come from the check. For modality 1, where F is
                            // expected, the row goes in with C and must come back as F.
                            poe(q,
                                "TIPO_FRETE",
                                Value(QString::fromUtf8(caso.tipo) == "C" ? "F" : "C"));
                        })
                      .toStdString(),
                  "");
        EXPECT_EQ(coluna(p, "tipo_frete").toString(), QString::fromUtf8(caso.tipo));
    }
}

// --- columns the checks fill -----------------------------------------------------------------

TEST_F(ValidaCadastroTest, AnOrderWithoutARegionTakesTheCustomersAndOneWithARegionKeepsIt)
{
    // A second region in the same group. It differs from the customer's own, so a kept region and
    // a filled one cannot be confused.
    const qint64 outra = c->regiao(c->grupoPadrao);
    const qint64 semRegiao = pedido();
    const qint64 comRegiao = pedido();
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_regiao_venda = $2 WHERE "
                       "sequencial_pedido = $1"),
        {comRegiao, outra});
    // The agent is linked to this region as well, so the order's region and its agent agree.
    sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_representante (sequencial_regiao_venda, "
                       "codigo_representante) VALUES ($1, $2)"),
        {outra, c->representantePadrao});
    // Zero and null both count as no region. The second pass clears the region that the first one
    // filled, so the fill is really done twice.
    for (const Value &vazia : {Value(0), Value()}) {
        TF_DigitacaoPedido &l = lista(semRegiao);
        EXPECT_EQ(grava(l, [&](db::Query &q) { poe(q, "SEQUENCIAL_REGIAO_VENDA", vazia); })
                      .toStdString(),
                  "");
        EXPECT_EQ(coluna(semRegiao, "sequencial_regiao_venda").toInt(), c->regiaoPadrao);
    }
    // Nothing but the note column is edited here, so the region is the one stored by the UPDATE
    // above; the customer's region must not replace it.
    TF_DigitacaoPedido &l = lista(comRegiao);
    EXPECT_EQ(grava(l).toStdString(), "");
    EXPECT_EQ(coluna(comRegiao, "sequencial_regiao_venda").toInt(), outra);
}

TEST_F(ValidaCadastroTest, TheSalesTeamIsFilledByTeamAndClearedByRegion)
{
    // equipe() returns the team's key and hands back its code through the pointer. The edit below
    // writes the code, while the order stores the key.
    qint64 codigo = 0;
    const qint64 equipe = c->equipe(Value(), &codigo);
    // Both links are needed: without the user's link the save is refused as in
    // EquipeDeOutroUsuario, and without the agent's as in AgenteForaDaEquipe.
    c->equipeUsuario(c->usuario, equipe);
    c->membroEquipe(equipe, c->representantePadrao);
    const qint64 p = pedido();
    TF_DigitacaoPedido &l = lista(p);
    // With "E" the order is entered by team, and a team code becomes mandatory; SemEquipe shows
    // the refusal when it is null.
    l.vFiltro_digitacao_pedido = QStringLiteral("E");
    EXPECT_EQ(grava(l, [&](db::Query &q) { poe(q, "CODIGO_EQUIPE_VENDA", Value(codigo)); })
                  .toStdString(),
              "");
    // Only the code was written, so the key here was looked up by the save.
    EXPECT_EQ(coluna(p, "id_equipe_venda").toInt(), equipe);
    // The description is filled in the list's row too, so the screen is in step with the code
    // without a reload.
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("DESCRICAO_EQUIPE_VENDA")).asString(),
              QStringLiteral("Equipe %1").arg(codigo));
    EXPECT_DOUBLE_EQ(l.codigo_agente, double(c->representantePadrao));
    // The same order is saved again with "R". Its row still carries the team from the first save,
    // so a null in the table means the save cleared it and not that it was never set.
    l.vFiltro_digitacao_pedido = QStringLiteral("R");
    EXPECT_EQ(grava(l).toStdString(), "");
    EXPECT_TRUE(coluna(p, "id_equipe_venda").isNull());
}

TEST_F(ValidaCadastroTest, TheTableAndConditionKeysAreReadFromTheirCodes)
{
    const qint64 p = pedido();
    const qint64 outraCondicao = c->condicao({15});
    // The code gets a letter in front of the key, for example C57 for key 57. A code taken for a
    // key, or the reverse, would then not find the condition.
    sql(QStringLiteral("UPDATE nuvra_ven.condicao_pagamento SET codigo_condicao_pagamento = $2 "
                       "WHERE sequencial_condicao_pagamento = $1"),
        {outraCondicao, QStringLiteral("C%1").arg(outraCondicao)});
    // Allows the new condition for the customer's situation; otherwise the save could stop at the
    // check that CondicaoForaDaSituacao covers and never show the key that was read.
    sql(QStringLiteral("INSERT INTO nuvra_fin.condicao_situacao (sequencial_situacao_cliente, "
                       "sequencial_condicao_pagamento) SELECT sequencial_situacao_cliente, $2 FROM "
                       "nuvra_fin.cliente WHERE codigo_cliente = $1"),
        {c->clientePadrao, outraCondicao});
    TF_DigitacaoPedido &l = lista(p);
    EXPECT_EQ(grava(l,
                    [&](db::Query &q) {
                        // Only the key is blanked. The table's number stays in the row, and the
                        // key has to come back from it.
                        poe(q, "SEQUENCIAL_TABELA_PRECO", Value());
                        poe(q,
                            "CODIGO_CONDICAO_PAGAMENTO",
                            Value(QStringLiteral("C%1").arg(outraCondicao)));
                    })
                  .toStdString(),
              "");
    // Both keys come from the save: the table's was null in the row, and the condition's still
    // belonged to the old code.
    EXPECT_EQ(coluna(p, "sequencial_tabela_preco").toInt(), tabelaPadrao);
    EXPECT_EQ(coluna(p, "sequencial_condicao_pagamento").toInt(), outraCondicao);
    // A number no table has gives key 0; the condition check of the table then refuses.
    EXPECT_EQ(grava(l, [](db::Query &q) { poe(q, "NUMERO_TABELA", Value(-5)); }).toStdString(),
              "Esta Condição de Pagamento não está cadastrada para a tabela de preço informada !");
    // The save was refused, so this reads the row still in edit and not the table. It shows that
    // the lookup wrote its 0 before the later check stopped the save.
    EXPECT_EQ(l.MainTable->fieldByName(QStringLiteral("SEQUENCIAL_TABELA_PRECO")).asInteger(), 0);
}

// --- the reserved invoice number ------------------------------------------------------------------

TEST_F(ValidaCadastroTest, TheReservedNumberIsKeptInStepWithTheOrder)
{
    const qint64 p = pedido();
    // The old reason text marks this row, so the test can see whether it was left alone or
    // replaced.
    reserva(p, QStringLiteral("1"), 100, QStringLiteral("antiga"));
    const auto reservas = [&] {
        // concat_ws skips nulls, so a null company leaves no gap: the row written by reserva()
        // reads 1/100/100/antiga/f/f, with six parts, and one written by the save has seven. With
        // no reservation string_agg gives NULL, which is read below as an empty string.
        return sql(QStringLiteral("SELECT string_agg(concat_ws('/', serie, numero_inicial, "
                                  "numero_final, motivo, codigo_empresa, usuario_criacao IS NOT "
                                  "NULL, data_criacao IS NOT NULL), ';' ORDER BY "
                                  "id_inutilizacao_nfe) FROM nuvra_mat.inutilizacao_nfe WHERE "
                                  "sequencial_pedido = $1"),
                   {p})
            .toString();
    };
    TF_DigitacaoPedido &l = lista(p);
    // Without the window's panel the reservations are not touched.
    EXPECT_EQ(grava(l, [](db::Query &q) { poe(q, "NUMERO_RESERVADO_NOTA", Value(0)); }).toStdString(),
              "");
    EXPECT_EQ(reservas(), QStringLiteral("1/100/100/antiga/f/f"));
    // From here on the save finds a window with its reserved-number panel shown, the one thing
    // that differs from the save above apart from the values typed.
    abreJanela(l, true, false);
    EXPECT_EQ(grava(l,
                    [](db::Query &q) {
                        poe(q, "NUMERO_RESERVADO_NOTA", Value(321));
                        poe(q, "SERIE_RESERVADO_NOTA", Value("3"));
                    })
                  .toStdString(),
              "");
    // One row is expected, so the old 1/100 was replaced and not joined by a second. Its reason
    // names the order, and company, user and creation date are filled.
    EXPECT_EQ(reservas(),
              QStringLiteral("3/321/321/Numeração Reservada para o Pedido %1/%2/t/t")
                  .arg(p)
                  .arg(c->empresa));
    // Number 0 with no series passes and drops the order's reservation.
    EXPECT_EQ(grava(l,
                    [](db::Query &q) {
                        // It is the zero that lets an empty series pass: NumeroReservadoSemSerie
                        // is refused for number 556 with a blank series.
                        poe(q, "NUMERO_RESERVADO_NOTA", Value(0));
                        poe(q, "SERIE_RESERVADO_NOTA", Value());
                    })
                  .toStdString(),
              "");
    EXPECT_EQ(reservas(), QString());
}

// --- blocks and duplicates ---------------------------------------------------------------------

TEST_F(ValidaCadastroTest, TheLatestBlockEntryDecidesAndACardOrderPasses)
{
    // Both entries carry the same date, so only the order of writing can settle them. B then L
    // leaves the customer free, L then B leaves him blocked.
    const struct
    {
        const char *nome;
        const char *primeiro; ///< TIPO of the entry written first (the smaller key)
        const char *segundo;  ///< TIPO of the entry written second, on the same date
        bool recusa;
    } casos[] = {{"DesbloqueadoPorUltimo", "B", "L", false}, {"BloqueadoPorUltimo", "L", "B", true}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new customer for each case, so the block entries of the first do not count in the
        // second.
        const qint64 cliente = c->cliente(QStringLiteral("%1").arg(c->chave()));
        sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_representante (codigo_cliente, "
                           "codigo_representante) VALUES ($1, $2)"),
            {cliente, c->representantePadrao});
        // The new customer takes postal code, situation and region from the default one, as the
        // save refuses a customer that lacks a postal code, or a region when the order has none,
        // before the block could be tested alone.
        sql(QStringLiteral("UPDATE nuvra_fin.cliente c SET (cep, sequencial_situacao_cliente, "
                           "sequencial_regiao_venda) = (SELECT cep, sequencial_situacao_cliente, "
                           "sequencial_regiao_venda FROM nuvra_fin.cliente WHERE codigo_cliente = "
                           "$2) WHERE c.codigo_cliente = $1"),
            {cliente, c->clientePadrao});
        // The entity behind the customer has a postal code of its own, checked separately from the
        // customer's, so it is copied as well.
        sql(QStringLiteral("UPDATE nuvra_ven.entidade e SET cep = (SELECT cep FROM "
                           "nuvra_ven.entidade WHERE id_entidade = (SELECT id_entidade FROM "
                           "nuvra_fin.cliente WHERE codigo_cliente = $2)) WHERE e.id_entidade = "
                           "(SELECT id_entidade FROM nuvra_fin.cliente WHERE codigo_cliente = $1)"),
            {cliente, c->clientePadrao});
        bloqueio(cliente, QStringLiteral("2031-01-01"), QString::fromUtf8(caso.primeiro));
        bloqueio(cliente, QStringLiteral("2031-01-01"), QString::fromUtf8(caso.segundo));
        // Written last but dated a year earlier, so it must not count. For L then B the entries
        // are 2031 L, 2031 B, 2030 L: by date first and key second the latest is B, and the save
        // is refused; by key alone it would be L, and the save would pass.
        bloqueio(cliente, QStringLiteral("2030-01-01"), QStringLiteral("L"));
        Pedido dados;
        dados.cliente = cliente;
        const qint64 p = pedido(dados);
        TF_DigitacaoPedido &l = lista(p);
        EXPECT_EQ(grava(l).toStdString(),
                  caso.recusa ? "Não é possível realizar esta operação com um Cliente Bloqueado!"
                              : "");
        // Expected to pass in both cases. In the blocked one the query is still in edit from the
        // refusal above, so only the charge type changes between refused and saved.
        EXPECT_EQ(grava(l, [](db::Query &q) { poe(q, "TIPO_ESPECIE_COBRANCA", Value("CT")); })
                      .toStdString(),
                  "");
        // lista() left the scenario's user active, and the next pass writes master data again.
        c->comoAdministrador();
    }
}

TEST_F(ValidaCadastroTest, ADuplicateOrderIsNamedAndYesGoesOnToTheNextChecks)
{
    // The duplicate check is switched on per company, here for the scenario's own.
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET validar_duplicidade_pedido = 1 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    // All three orders get this delivery date: the two others directly in the table, the tested
    // one through its edit, so it becomes a duplicate only by the save.
    const QDateTime entrega(QDate(2031, 3, 20), QTime());
    const qint64 p = pedido();
    // Two orders match, and the question names just one, issued on 10 March, which is both the
    // earlier and the first written.
    for (const QDateTime &emissao :
         {QDateTime(QDate(2031, 3, 10), QTime()), QDateTime(QDate(2031, 3, 12), QTime())}) {
        Pedido outro;
        outro.emissao = emissao;
        // The inner pedido() call creates the order, and its key goes straight in as the first
        // parameter.
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET data_entrega = $2 WHERE sequencial_pedido "
                           "= $1"),
            {pedido(outro), entrega});
    }
    // Gives the checks after the question something to refuse. Without it a Yes would save the
    // order, and nothing would show that the later checks ran.
    bloqueio(c->clientePadrao, QStringLiteral("2031-01-01"), QStringLiteral("B"));
    TF_DigitacaoPedido &l = lista(p);
    const QString antes = gravado(p);
    const std::string pergunta = "Esse cliente já possui pedido para a entrega no dia 20/03/2031. "
                                 "Este pedido foi digitado em 10/03/2031! Deseja continuar?";
    // The answer is queued before the save, because the dialog takes it while the save is running.
    m_dialogs.pushAnswer(ui::Result::No);
    // After a No the save stops without a further dialog, so the question itself is the last
    // message and is what grava() returns.
    EXPECT_EQ(grava(l, [&](db::Query &q) { poe(q, "DATA_ENTREGA", Value(entrega)); }).toStdString(),
              pergunta);
    m_dialogs.pushAnswer(ui::Result::Yes);
    // The delivery date set for the first attempt is still in the open edit, so the question comes
    // up again without setting it.
    EXPECT_EQ(grava(l).toStdString(),
              "Não é possível realizar esta operação com um Cliente Bloqueado!");
    // The last message is now the block refusal, so the question sits just before it. This shows
    // that Yes led on to the next check and did not skip the question.
    EXPECT_EQ(m_dialogs.messages()[m_dialogs.messages().size() - 2].text.toStdString(), pergunta);
    // One comparison covers both refused attempts, since the snapshot was taken before the first.
    EXPECT_EQ(gravado(p), antes);
}

// --- ICMS groups after a category change -------------------------------------------------------

TEST_F(ValidaCadastroTest, AChangedCategoryNeedsARateOfEachItemsIcmsGroup)
{
    const qint64 nova = c->categoria(QStringLiteral("V"));
    // Returns the group's key, while the refusal names the group by its code; the two must not be
    // swapped in the expected text.
    const auto grupo = [&](int codigo) {
        return sql(QStringLiteral("INSERT INTO nuvra_ven.grupo_icms (codigo_grupo_icms, "
                                  "descricao) VALUES ($1, 'Grupo') RETURNING id_grupo_icms"),
                   {codigo})
            .toInt();
    };
    const qint64 comTaxa = grupo(11);
    const qint64 semTaxa = grupo(12);
    // A product without a group. The expected message does not list it, so the check passes over
    // such items.
    const qint64 semGrupo = c->produto(linha, QStringLiteral("KG"));
    // The description has 31 characters and the message shows the first 20, "Picanha bovina
    // matur", so the text also tests the cut.
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET id_grupo_icms = $2, descricao = "
                       "'Picanha bovina maturada a vacuo' WHERE sequencial_produto = $1"),
        {produtoUnidade, semTaxa});
    sql(QStringLiteral("UPDATE nuvra_ven.produto SET id_grupo_icms = $2 WHERE sequencial_produto "
                       "= $1"),
        {produtoPeca, comTaxa});
    // The order's destination is its customer's state's region.
    sql(QStringLiteral("INSERT INTO nuvra_mat.estado (uf, codigo_regiao_uf) VALUES ('ZV', 8) ON "
                       "CONFLICT (uf) DO UPDATE SET codigo_regiao_uf = 8"));
    // Both groups have a rate for the new category, but only group 11 has it for destination 8.
    // Group 12's is for destination 9, so the test fails if the check looks at the category and
    // forgets the destination.
    sql(QStringLiteral("INSERT INTO nuvra_ven.item_grupo_icms (id_grupo_icms, "
                       "sequencial_categoria_pedido, destino) VALUES ($1, $2, 8), ($3, $2, 9)"),
        {comTaxa, nova, semTaxa});
    // Ties the customer to state ZV, and so the order to destination 8.
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET uf = 'ZV' WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    const qint64 p = pedido();
    // Three items, one for each outcome: a group with a rate, no group, and a group without a
    // rate. The last call names no product; the expected message shows that it is produtoUnidade.
    item(p, 1, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca);
    item(p, 1, 10, 0, {}, {}, QStringLiteral("U"), {}, semGrupo);
    item(p, 1, 10);
    // The message prints the product's code, not its key, so the code is read from the table for
    // the expected text.
    const QString codigo = sql(QStringLiteral("SELECT codigo_produto FROM nuvra_ven.produto WHERE "
                                              "sequencial_produto = $1"),
                               {produtoUnidade})
                               .toString();
    TF_DigitacaoPedido &l = lista(p);
    const QString antes = gravado(p);
    // Only group 12 and its one product are listed. The last arg() call takes two strings at once
    // and fills %2 and %3, so a code that held a percent sign and digit would not be replaced
    // again.
    EXPECT_EQ(grava(l, [&](db::Query &q) { poe(q, "SEQUENCIAL_CATEGORIA_PEDIDO", Value(nova)); })
                  .toStdString(),
              QStringLiteral("Operação cancelada! Os seguintes itens não possuem grupo de icms "
                             "informado para a categoria %1 e destino %2\rGrupo ICMS: 12\r"
                             "Produtos: \r%3 Picanha bovina matur")
                  .arg(nova)
                  .arg(QStringLiteral("8"), codigo)
                  .toStdString());
    // The dialog carries the list's caption, although the checks are about the order's items.
    EXPECT_EQ(m_dialogs.messages().last().caption, l.caption());
    EXPECT_EQ(gravado(p), antes);
    // Unchanged, the category is not checked again.
    l.MainTable->cancel();
    // The two groups were created here with rates for the new category only, so checking the old
    // category would refuse this save as well. That it passes proves the check depends on the
    // category having changed.
    EXPECT_EQ(grava(l).toStdString(), "");
}

// --- refusals --------------------------------------------------------------------------------

class RecusaCadastroTest;

// One row of the refusal table. The preparation runs before the list is opened and before the
// snapshot, so what it stores is part of the expected state. The edit runs inside grava(), after
// the snapshot, and must not change the stored order or its reservations. Either function may be
// empty: some cases need only bad data, others only a bad entry.
struct Refusal
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char *nome;
    /// Prepares the data as the administrator, given the order's key.
    std::function<void(RecusaCadastroTest &, qint64)> prepara;
    /// Changes the order's row (and the list) before the save, as the user.
    std::function<void(RecusaCadastroTest &, TF_DigitacaoPedido &, db::Query &)> edita;
    // Compared as a whole, with line breaks and outer blanks: the region refusals end in a blank,
    // and the customer without a region gives a text that starts with one.
    const char *mensagem; ///< "USUARIO" stands for the user's name
    /// The order window's control the refusal focuses; null: not checked.
    QWidget *(*foco)(TF_DigitacaoPedidoDetalhe &) = nullptr;
};

// The using lines make the protected helpers public, because the table's lambdas are not members
// of the fixture and could not call them otherwise.
class RecusaCadastroTest : public ValidaCadastroTest, public ::testing::WithParamInterface<Refusal>
{
public:
    using ValidaCadastroTest::bloqueio;
    using ValidaCadastroTest::poe;
    using ValidaCadastroTest::reserva;
    using ValidaCadastroTest::sql;
    // The scenario is a protected part of the base, so the lambdas reach it through here.
    CenarioVendas &cenario() { return *c; }
    // The parameter is const and its lambdas capture nothing, so a key created in the preparation
    // has no other place to wait for the edit. GoogleTest builds a new fixture for each case, so
    // no value carries over.
    Value dado; ///< what a case's preparation hands to its edit
};

TEST_P(RecusaCadastroTest, ShowsItsMessageAndStoresNothing)
{
    const Refusal &r = GetParam();
    const qint64 p = pedido();
    // Each case starts with a reservation on the order, so the comparison at the end can also
    // catch one that was dropped or rewritten before the save was refused.
    reserva(p, QStringLiteral("1"), 555, QStringLiteral("Numeração Reservada para o Pedido 1"));
    // Must stay before lista(), which switches to the scenario's user; the preparation writes
    // master data as the administrator.
    if (r.prepara)
        r.prepara(*this, p);
    TF_DigitacaoPedido &l = lista(p);
    // Panel shown and button enabled, so the reserved-number step is active and the refusals have
    // a window to put the focus in.
    abreJanela(l, true, true);
    // Taken after the preparation, as some cases change the order's own row there, for instance
    // its remittance customer.
    const QString antes = gravado(p);
    // The user's name is known only at run time, so the table holds a marker, replaced here. Texts
    // without it are left as they are.
    const QString mensagem = QString::fromUtf8(r.mensagem)
                                 .replace(QStringLiteral("USUARIO"), c->usuario);
    // The lambda is passed even when the case has no edit; it then does nothing, and the save
    // still changes the note column.
    EXPECT_EQ(grava(l,
                    [&](db::Query &q) {
                        if (r.edita)
                            r.edita(*this, l, q);
                    })
                  .toStdString(),
              mensagem.toStdString());
    EXPECT_EQ(gravado(p), antes);
    if (r.foco) {
        // focusWidget() gives the child that last had setFocus() called on it, even in a window
        // that was never shown, so no real keyboard focus is needed.
        EXPECT_EQ(janela->focusWidget(), r.foco(*janela));
    }
}

const QString SemCep = QStringLiteral("00000-000");

// Each case gets its own order and departs from it in what its two functions set, so the message
// tells which check stopped the save. When adding a case, make sure that no other check refuses
// the same data first.
INSTANTIATE_TEST_SUITE_P(Casos,
                         RecusaCadastroTest,
                         ::testing::Values(Refusal{"CategoriaInexistente",
                                                   {},
                                                   [](RecusaCadastroTest &,
                                                      TF_DigitacaoPedido &,
                                                      db::Query &q) {
                                                       // Relies on no category having key 123 in the test
                                                       // database.
                                                       RecusaCadastroTest::poe(
                                                           q,
                                                           "SEQUENCIAL_CATEGORIA_PEDIDO",
                                                           Value(123));
                                                   },
                                                   "Categoria não cadastrada!",
                [](TF_DigitacaoPedidoDetalhe &j) -> QWidget * { return j.DBEdit3; }},
                                           Refusal{
                                               "CategoriaDesativada",
                                               [](RecusaCadastroTest &r, qint64) {
                                                   // The category exists but is not active, which has
                                                   // to give another message than one that is not
                                                   // there. Its new key goes to the edit through dado.
                                                   r.dado = r.sql(QStringLiteral(
                                                       "INSERT INTO nuvra_ven.categoria_pedido "
                                                       "(descricao, operacao, ativa) "
                                                       "VALUES ('Desativada', 'V', 0) RETURNING "
                                                       "sequencial_categoria_pedido"));
                                               },
                                               [](RecusaCadastroTest &r,
                                                  TF_DigitacaoPedido &,
                                                  db::Query &q) {
                                                   RecusaCadastroTest::poe(
                                                       q, "SEQUENCIAL_CATEGORIA_PEDIDO", r.dado);
                                               },
                                               "Atenção! Esta categoria está desativada!"},
                                           Refusal{"EntidadeSemCep",
                                                   [](RecusaCadastroTest &r, qint64) {
                                                       // Clears only the entity's postal code, found
                                                       // through the customer's id_entidade. The customer's
                                                       // own stays, so the message must speak of the
                                                       // entity.
                                                       r.sql(QStringLiteral(
                                                                 "UPDATE nuvra_ven.entidade SET "
                                                                 "cep = NULL WHERE "
                                                                 "id_entidade = (SELECT "
                                                                 "id_entidade FROM "
                                                                 "nuvra_fin.cliente WHERE "
                                                                 "codigo_cliente = $1)"),
                                                             {r.cenario().clientePadrao});
                                                   },
                                                   {},
                                                   "Verifique o cadastro de entidade!\rCEP da "
                                                   "entidade do cliente não informado!"},
                                           Refusal{"ClienteSemCep",
                                                   [](RecusaCadastroTest &r, qint64) {
                                                       // The reverse of the case before: the entity keeps
                                                       // its postal code and the customer loses his.
                                                       r.sql(
                                                           QStringLiteral(
                                                               "UPDATE nuvra_fin.cliente SET cep = "
                                                               "NULL WHERE codigo_cliente = $1"),
                                                           {r.cenario().clientePadrao});
                                                   },
                                                   {},
                                                   "Verifique o detalhe do cliente no cadastro de "
                                                   "entidade!\rCEP do cliente não "
                                                   "informado!"},
                                           Refusal{"ClienteSemRegiao",
                                                   [](RecusaCadastroTest &r, qint64) {
                                                       // Half of the condition. The order's region is also
                                                       // set to 0 in the edit, since an order with a region
                                                       // of its own keeps it and never needs the
                                                       // customer's.
                                                       r.sql(QStringLiteral(
                                                                 "UPDATE nuvra_fin.cliente SET "
                                                                 "sequencial_regiao_venda = "
                                                                 "NULL WHERE codigo_cliente = $1"),
                                                             {r.cenario().clientePadrao});
                                                   },
                                                   [](RecusaCadastroTest &,
                                                      TF_DigitacaoPedido &,
                                                      db::Query &q) {
                                                       RecusaCadastroTest::poe(
                                                           q, "SEQUENCIAL_REGIAO_VENDA", Value(0));
                                                   },
                                                   " Este cliente não tem uma região de venda "
                                                   "cadastrada.\r Cadastre uma região "
                                                   "para o cliente ou informe uma região \r na "
                                                   "tela de seleção de pedidos."},
                                           Refusal{
                                               "NumeroReservadoSemSerie",
                                               {},
                                               [](RecusaCadastroTest &,
                                                  TF_DigitacaoPedido &,
                                                  db::Query &q) {
                                                   RecusaCadastroTest::poe(q,
                                                                           "NUMERO_RESERVADO_NOTA",
                                                                           Value(556));
                                                   // A single blank counts as an empty series.
                                                   RecusaCadastroTest::poe(q,
                                                                           "SERIE_RESERVADO_NOTA",
                                                                           Value(" "));
                                               },
                                               "O Campo Número Nota  Fiscal Reservado foi "
                                               "preenchido e o campo série está "
                                               "vazio! Por Favor Verifique!"},
                                           Refusal{
                                               "NumeroReservadoDeOutroPedido",
                                               [](RecusaCadastroTest &r, qint64) {
                                                   // The reservation belongs to another order's key,
                                                   // taken from chave(). The 42 in the expected message
                                                   // comes from the reason text stored here and not
                                                   // from that key, so the check quotes the reason.
                                                   r.reserva(
                                                       r.cenario().chave(),
                                                       QStringLiteral("2"),
                                                       777,
                                                       QStringLiteral(
                                                           "Numeração Reservada para o Pedido 42"));
                                               },
                                               [](RecusaCadastroTest &,
                                                  TF_DigitacaoPedido &,
                                                  db::Query &q) {
                                                   // Series and number both match the foreign
                                                   // reservation.
                                                   RecusaCadastroTest::poe(q,
                                                                           "NUMERO_RESERVADO_NOTA",
                                                                           Value(777));
                                                   RecusaCadastroTest::poe(q,
                                                                           "SERIE_RESERVADO_NOTA",
                                                                           Value("2"));
                                               },
                                               "Numeração de Nota Fiscal Reservada não permitida! "
                                               "Numeração Reservada para o "
                                               "Pedido 42! Verifique!"},
                                           Refusal{
                                               "RegiaoInexistente",
                                               {},
                                               [](RecusaCadastroTest &,
                                                  TF_DigitacaoPedido &l,
                                                  db::Query &q) {
                                                   // The region is checked against the user in "R"
                                                   // mode, so the mode is set together with the key. An
                                                   // unknown region gives the same message as one the
                                                   // user may not use.
                                                   l.vFiltro_digitacao_pedido = QStringLiteral("R");
                                                   RecusaCadastroTest::poe(
                                                       q, "SEQUENCIAL_REGIAO_VENDA", Value(123));
                                               },
                                               "Região de Venda não permitida para o usuário! "},
                                           Refusal{
                                               "RegiaoForaDoUsuario",
                                               {},
                                               [](RecusaCadastroTest &r,
                                                  TF_DigitacaoPedido &l,
                                                  db::Query &) {
                                                   // The user sees only his own regions from here on; the order's is not one.
                                                   r.cenario().comoAdministrador();
                                                   // Needs the administrator, so the session switches
                                                   // there and back. grava() calls the edit before it
                                                   // opens the transaction, so this statement is not
                                                   // part of the save.
                                                   r.sql(QStringLiteral(
                                                             "UPDATE nuvra_rh.funcionario SET "
                                                             "visualizar_pedidos = 0 "
                                                             "WHERE username = $1"),
                                                         {r.cenario().usuario});
                                                   r.cenario().comoUsuario();
                                                   // The list was opened with the old permission, so it
                                                   // has to read the user's rights again; otherwise the
                                                   // change just stored would not reach it.
                                                   l.BuscaPermissaoUsuario();
                                                   l.vFiltro_digitacao_pedido = QStringLiteral("R");
                                               },
                                               "Região de Venda não permitida para o usuário! "},
                                           Refusal{"SemEquipe",
                                                   {},
                                                   [](RecusaCadastroTest &,
                                                      TF_DigitacaoPedido &l,
                                                      db::Query &q) {
                                                       l.vFiltro_digitacao_pedido = QStringLiteral(
                                                           "E");
                                                       // Null is refused as a missing team, with another
                                                       // text than a code that the user has no right to.
                                                       RecusaCadastroTest::poe(
                                                           q, "CODIGO_EQUIPE_VENDA", Value());
                                                   },
                                                   "Atenção! É Obrigatório informar a Equipe de "
                                                   "Venda. Por favor verifique."},
                                           Refusal{"EquipeDeOutroUsuario",
                                                   [](RecusaCadastroTest &r, qint64) {
                                                       qint64 codigo = 0;
                                                       // The team exists, but no link to the user is made.
                                                       // The message is worded to cover this and a team
                                                       // that does not exist.
                                                       r.cenario().equipe(Value(), &codigo);
                                                       r.dado = Value(codigo);
                                                   },
                                                   [](RecusaCadastroTest &r,
                                                      TF_DigitacaoPedido &l,
                                                      db::Query &q) {
                                                       l.vFiltro_digitacao_pedido = QStringLiteral(
                                                           "E");
                                                       RecusaCadastroTest::poe(
                                                           q, "CODIGO_EQUIPE_VENDA", r.dado);
                                                   },
                                                   "O usuário \"USUARIO\" não possui permissão de "
                                                   "cadastro de pedidos\rna Equipe de "
                                                   "Venda informada ou a equipe de venda não "
                                                   "existe.\r\rInforme uma Equipe de Venda "
                                                   "válida!",
                                                   [](TF_DigitacaoPedidoDetalhe &j) -> QWidget * {
                                                       return j.dbEquipeVenda;
                                                   }},
                                           Refusal{
                                               "AgenteForaDaEquipe",
                                               [](RecusaCadastroTest &r, qint64) {
                                                   qint64 codigo = 0;
                                                   const qint64 equipe = r.cenario().equipe(Value(),
                                                                                            &codigo);
                                                   // The user's link is made and the agent's is left
                                                   // out, so the team check passes and the agent check
                                                   // is the one that refuses. Compare the case above,
                                                   // where the user's link is missing too.
                                                   r.cenario().equipeUsuario(r.cenario().usuario,
                                                                             equipe);
                                                   r.dado = Value(codigo);
                                               },
                                               [](RecusaCadastroTest &r, TF_DigitacaoPedido &l, db::Query &q) {
                                                   l.vFiltro_digitacao_pedido = QStringLiteral("E");
                                                   RecusaCadastroTest::poe(q,
                                                                           "CODIGO_EQUIPE_VENDA",
                                                                           r.dado);
                                               },
                                               "Este representante não existe ou não está "
                                               "relacionado\rcom a Equipe de Venda "
                                               "informada !",
                                               [](TF_DigitacaoPedidoDetalhe &j) -> QWidget * {
                                                   return j.DBEdit1;
                                               }},
                                           Refusal{"ClienteBloqueado",
                                                   [](RecusaCadastroTest &r, qint64) {
                                                       // Released in January and blocked in February: the
                                                       // later date decides, so the customer counts as
                                                       // blocked.
                                                       r.bloqueio(r.cenario().clientePadrao,
                                                                  QStringLiteral("2031-01-01"),
                                                                  "L");
                                                       r.bloqueio(r.cenario().clientePadrao,
                                                                  QStringLiteral("2031-02-01"),
                                                                  "B");
                                                   },
                                                   {},
                                                   "Não é possível realizar esta operação com um "
                                                   "Cliente Bloqueado!"},
                                           Refusal{"ClienteDaRemessaInativoNaSefaz",
                                                   [](RecusaCadastroTest &r, qint64 p) {
                                                       const qint64 remessa = r.cenario().cliente(
                                                           QStringLiteral("2"));
                                                       // A second customer is blocked, not the order's own,
                                                       // and with reason 7 in place of the default 1. The
                                                       // expected text is the one for the remittance
                                                       // customer, not the general block message.
                                                       r.bloqueio(remessa,
                                                                  QStringLiteral("2031-02-01"),
                                                                  "B",
                                                                  7);
                                                       // Done in the preparation, so the new remittance
                                                       // customer is already in the snapshot and does not
                                                       // count as a change by the save.
                                                       r.sql(QStringLiteral(
                                                                 "UPDATE nuvra_ven.pedido SET "
                                                                 "codigo_cliente_remessa = $2 "
                                                                 "WHERE sequencial_pedido = $1"),
                                                             {p, remessa});
                                                   },
                                                   {},
                                                   "Não é possível gravar o Pedido porque o "
                                                   "Cliente da Nota de Remessa está "
                                                   "\"NEGATIVADO - INATIVO NA SEFAZ\"!"},
                                           Refusal{"ClienteDeOutroAgente",
                                                   [](RecusaCadastroTest &r, qint64) {
                                                       r.sql(QStringLiteral("DELETE FROM "
                                                                            "nuvra_fin.cliente_"
                                                                            "representante WHERE "
                                                                            "codigo_cliente = $1"),
                                                             {r.cenario().clientePadrao});
                                                   },
                                                   {},
                                                   "Esse Cliente não é deste Representante!"},
                                           Refusal{
                                               "TabelaBloqueada",
                                               [](RecusaCadastroTest &r, qint64 p) {
                                                   // The order's row is crossed with two fixed rows,
                                                   // which gives its price table two entries: L in
                                                   // January and B in February. As with customers, the
                                                   // later one decides.
                                                   r.sql(
                                                       QStringLiteral(
                                                           "INSERT INTO "
                                                           "nuvra_ven.ocorrencia_tabela_preco "
                                                           "(sequencial_tabela_preco, data, "
                                                           "situacao) SELECT "
                                                           "sequencial_tabela_preco, d, s FROM "
                                                           "nuvra_ven.pedido, (VALUES "
                                                           "(timestamp '2031-01-01', 'L'), "
                                                           "(timestamp '2031-02-01', 'B')) "
                                                           "v(d, s) WHERE sequencial_pedido = $1"),
                                                       {p});
                                               },
                                               {},
                                               "Não é possível realizar esta operação com uma "
                                               "Tabela Bloqueada!"},
                                           Refusal{"TabelaDeOutroAgente",
                                                   [](RecusaCadastroTest &r, qint64) {
                                                       // Removes all the agent's links to price tables, so
                                                       // the order's own table is no longer his whatever
                                                       // its key.
                                                       r.sql(QStringLiteral(
                                                                 "DELETE FROM "
                                                                 "nuvra_ven.tabela_preco_"
                                                                 "representante WHERE "
                                                                 "codigo_representante = $1"),
                                                             {r.cenario().representantePadrao});
                                                   },
                                                   {},
                                                   "Essa Tabela de Preço não pertence a este "
                                                   "Representante!"},
                                           Refusal{
                                               "CondicaoForaDaSituacao",
                                               [](RecusaCadastroTest &r, qint64) {
                                                   // The rule is moved to company -1 and not deleted,
                                                   // so the check has to compare the company as well;
                                                   // looking only for the situation and condition would
                                                   // still find the row.
                                                   r.sql(QStringLiteral(
                                                             "UPDATE nuvra_fin.condicao_situacao "
                                                             "SET codigo_empresa "
                                                             "= -1 WHERE "
                                                             "sequencial_condicao_pagamento = $1"),
                                                         {r.cenario().condicaoPadrao});
                                               },
                                               {},
                                               "Esta Condição de Pagamento não é autorizada para "
                                               "este Cliente!"},
                                           Refusal{"CondicaoForaDaTabela",
                                                   [](RecusaCadastroTest &r, qint64 p) {
                                                       // Only the table's price type changes; order,
                                                       // customer and condition stay as they were. The same
                                                       // message appears in the test of the keys read from
                                                       // codes, there for a table key of 0.
                                                       r.sql(QStringLiteral(
                                                                 "UPDATE nuvra_ven.tabela_preco "
                                                                 "SET tipo_preco = 'CA' "
                                                                 "WHERE sequencial_tabela_preco = "
                                                                 "(SELECT "
                                                                 "sequencial_tabela_preco FROM "
                                                                 "nuvra_ven.pedido WHERE "
                                                                 "sequencial_pedido = $1)"),
                                                             {p});
                                                   },
                                                   {},
                                                   "Esta Condição de Pagamento não está cadastrada "
                                                   "para a tabela de preço "
                                                   "informada !"}),
                         [](const ::testing::TestParamInfo<Refusal> &i) {
                             // Names each case after its nome field, so a failure shows the
                             // refusal and not just an index.
                             return std::string(i.param.nome);
                         });

} // namespace
} // namespace erp::test
