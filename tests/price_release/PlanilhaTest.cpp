// The release spreadsheet by product: its header, its rows and their saving.

#include "LiberacaoFixture.h"

#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "forms/U_PesquisaGlobal5.h"
#include "price_release/U_LiberacaoPrecoProduto.h"
#include "support/DbTest.h"
#include "ui/Form.h"
#include "ui/Grid.h"
#include "ui/Handlers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <QTest>

#include <libpq-fe.h>

namespace erp::test {
namespace {

// The period typed into the header by abre() and mostra(). Releases in the tests are dated against
// it: equal to it, containing it, or starting inside it.
const QDate Inicio(2031, 3, 1);
const QDate Fim(2031, 3, 31);

// Fixture for the spreadsheet form. SetUp stores the links a customer needs to fill the header,
// abre() opens the form as the scenario's user, digita() and salva() act as the person typing a
// row, and liberacoes() tells how many releases the database then holds. The form's handlers are
// mostly called directly, so a test that depends on real focus or painting has to show the window
// first.
class PlanilhaTest : public LiberacaoTest
{
protected:
    void SetUp() override
    {
        LiberacaoTest::SetUp();
        // Without this link the customer's exit refuses with the "não está parametrizado em nenhum
        // Representante" message, as the case without an agent link in TheHeaderExits shows, and
        // the header would stay unfilled.
        sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_representante (codigo_cliente, "
                           "codigo_representante) VALUES ($1, $2)"),
            {c->clientePadrao, c->representantePadrao});
        sql(QStringLiteral(
                "INSERT INTO nuvra_ven.tabela_preco_representante (codigo_representante, "
                "sequencial_tabela_preco) VALUES ($1, $2)"),
            {c->representantePadrao, tabelaPadrao});
        // Questions are answered Yes and plain messages Ok, so a confirmation does not stop a
        // test. Both kinds stay in m_dialogs.messages(), which is why salva() has to tell them
        // apart by their buttons.
        m_dialogs.setMessageHandler([](const ui::Message &m) {
            return m.buttons.contains(ui::Result::Yes) ? ui::Result::Yes : ui::Result::Ok;
        });
    }

    // The form goes first, so that its query and any row still pending in it do not outlive what
    // the base fixture set up.
    void TearDown() override
    {
        planilha.reset();
        LiberacaoTest::TearDown();
    }

    /// A product of its own line with a price on the header's table.
    qint64 outroProduto(qint64 *codigo = nullptr, double preco = 10)
    {
        const qint64 p = c->produto(c->linha(QStringLiteral("Outra")), QStringLiteral("KG"));
        // The form shows this price as PRECO_ANTERIOR when the product is loaded or listed without
        // a release, so a test can recognise the product by passing something other than 10.
        sql(QStringLiteral(
                "INSERT INTO nuvra_ven.item_preco (sequencial_tabela_preco, sequencial_produto, "
                "preco) VALUES ($1, $2, $3)"),
            {tabelaPadrao, p, preco});
        // The returned key is SEQUENCIAL_PRODUTO, while the user types codigo_produto. The
        // optional out parameter hands back the second for tests that go through the product
        // lookup.
        if (codigo)
            *codigo = sql(QStringLiteral("SELECT codigo_produto FROM nuvra_ven.produto WHERE "
                                         "sequencial_produto = $1"),
                          {p})
                          .toInt();
        return p;
    }

    // Stores a release for the scenario's customer, agent and table without going through the
    // form, so no discount band is asked. The previous price is fixed at 10 and the user at
    // 'OUTRO', which lets a test see whether a later save replaced the user. Returns the release's
    // id.
    qint64 liberacaoDoPeriodo(
        qint64 prod, double liberado, const QDate &de, const QDate &ate, const Value &condicao)
    {
        return sql(QStringLiteral(
                       "INSERT INTO nuvra_ven.liberacao_preco (codigo_cliente, codigo_empresa, "
                       "codigo_representante, sequencial_tabela_preco, "
                       "sequencial_condicao_pagamento, "
                       "sequencial_produto, preco_anterior, preco_liberado, data_vencimento, "
                       "data_vencimento_final, usuario) VALUES ($1, $2, $3, $4, $5, $6, 10, $7, "
                       "$8, $9, "
                       "'OUTRO') RETURNING id_liberacao_preco"),
                   {c->clientePadrao,
                    c->empresa,
                    c->representantePadrao,
                    tabelaPadrao,
                    condicao,
                    prod,
                    liberado,
                    de,
                    ate})
            .toInt();
    }

    /// The spreadsheet as the scenario's user, on the company, its header filled from the customer.
    TF_LiberacaoPrecoProduto &abre()
    {
        // The last argument, true, makes the setting local to the current transaction, so the form
        // has to work in this same transaction to see the company.
        sql(QStringLiteral("SELECT set_config('nuvra.empresa', $1, true)"),
            {QString::number(c->empresa)});
        // The role changes before the form is created, so its queries run with the user's rights.
        // A test that needs to insert rows after abre() has to switch to the administrator and
        // back.
        c->comoUsuario();
        planilha.reset(ui::create<TF_LiberacaoPrecoProduto>(nullptr));
        TF_LiberacaoPrecoProduto &p = *planilha;
        p.FormShow();
        // The period is typed after FormShow because showing the form puts today's date in both
        // edits.
        p.AdrockDateTimeEdit1->setText(Inicio.toString(QStringLiteral("dd/MM/yyyy")));
        p.AdrockDateTimeEdit2->setText(Fim.toString(QStringLiteral("dd/MM/yyyy")));
        // This field takes the customer's entity code, not codigo_cliente. Its exit then derives
        // agent, table and condition from the customer.
        p.NumEdit2->setValue(entidadeCliente);
        // The guard keeps a refusal from leaving abre(). The inactive customer case in
        // TheHeaderExits relies on it: the exit is refused here already, and the test still gets a
        // form to repeat it on.
        ui::guard([&] { p.NumEdit2Exit(); });
        ui::guard([&] { p.b_executeClick(); });
        return p;
    }

    /// Shows the open spreadsheet as the active window, on the test's period again (showing
    /// starts it at today's date).
    void mostra()
    {
        TF_LiberacaoPrecoProduto &p = *planilha;
        p.show();
        // Focus changes, and with them the fields' exit handlers, need an active window. The
        // events are processed before the dates are typed again, so that the showing has finished
        // and cannot overwrite them.
        p.activateWindow();
        QApplication::setActiveWindow(&p);
        QCoreApplication::processEvents();
        p.AdrockDateTimeEdit1->setText(Inicio.toString(QStringLiteral("dd/MM/yyyy")));
        p.AdrockDateTimeEdit2->setText(Fim.toString(QStringLiteral("dd/MM/yyyy")));
        ui::guard([&] { p.b_executeClick(); });
    }

    // The products listed at the moment, in grid order. Rows are read by number instead of
    // stepping through the query, so a row being edited is not left on the way.
    QList<qint64> linhas()
    {
        QList<qint64> out;
        db::Query &q = *planilha->Q_Produtos;
        for (int r = 0; r < q.recordCount(); ++r)
            out << q.valueAt(r, q.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).index()).toInt();
        return out;
    }

    /// Starts a new row and types its product code and released price, leaving it unposted.
    void digita(qint64 codigo, double liberado)
    {
        planilha->B_AdicionaClick();
        planilha->CarregaDadosProduto(Value(codigo));
        planilha->Q_Produtos->fieldByName(QStringLiteral("PRECO_LIBERADO")).setValue(Value(liberado));
    }

    /// Types a row (product code, released price, quantity, commission) and posts it; the first
    /// refusal's text, empty when it was written.
    QString salva(qint64 codigo, double liberado, double quantidade = 0, double comissao = 0)
    {
        // The message count is taken before typing, so messages left by opening the form or by an
        // earlier row are not mistaken for this row's refusal.
        db::Query &q = *planilha->Q_Produtos;
        const int antes = int(m_dialogs.messages().size());
        try {
            digita(codigo, liberado);
            q.fieldByName(QStringLiteral("PESO_MINIMO_LIBERACAO")).setValue(Value(quantidade));
            q.fieldByName(QStringLiteral("COMISSAO")).setValue(Value(comissao));
            q.post();
        } catch (const Abort &) {
        }
        // Messages offering Yes are questions the handler has already answered and are skipped. An
        // empty result means that nothing was refused, not that a row exists: price 0 posts
        // without a message and stores nothing, so callers check liberacoes() too.
        for (int i = antes; i < m_dialogs.messages().size(); ++i)
            if (!m_dialogs.messages()[i].buttons.contains(ui::Result::Yes))
                return m_dialogs.messages()[i].text;
        return {};
    }

    std::unique_ptr<TF_LiberacaoPrecoProduto> planilha;
};

TEST_F(PlanilhaTest, TheHeaderFollowsTheCustomerAndTheGridListsDefaultAndReleasedProducts)
{
    qint64 codigoSemLiberacao = 0;
    const qint64 padraoSem = outroProduto(&codigoSemLiberacao, 12);
    const qint64 outro = outroProduto();
    const qint64 foraDoPeriodo = outroProduto();
    // These two are default products and are listed with or without a release. The first also gets
    // a release below, so it could show up for both reasons.
    for (qint64 p : {produto, padraoSem})
        sql(QStringLiteral(
                "INSERT INTO nuvra_ven.liberacao_preco_produto (sequencial_produto) VALUES ($1)"),
            {p});
    liberacaoDoPeriodo(produto, 9, QDate(2031, 2, 1), QDate(2031, 4, 30), Value(c->condicaoPadrao));
    liberacaoDoPeriodo(outro, 9.5, QDate(2031, 3, 1), QDate(2031, 3, 31), Value(c->condicaoPadrao));
    // A release is listed when it covers the header's whole period. 01/02 to 30/04 contains 01/03
    // to 31/03 and the second release equals it, but this one starts on 10/03 and leaves the first
    // nine days uncovered, so its product stays out.
    liberacaoDoPeriodo(foraDoPeriodo,
                       9.5,
                       QDate(2031, 3, 10),
                       QDate(2031, 3, 31),
                       Value(c->condicaoPadrao));
    TF_LiberacaoPrecoProduto &p = abre();
    // Only the customer was typed. The other header values come from the links stored in SetUp and
    // from the customer's own defaults.
    EXPECT_EQ(p.v_codigo_cliente, c->clientePadrao);
    EXPECT_EQ(p.v_codigo_representante, c->representantePadrao);
    EXPECT_EQ(p.v_sequencial_tabela_preco, tabelaPadrao);
    EXPECT_EQ(p.v_sequencial_condicao_pagamento, c->condicaoPadrao);
    EXPECT_EQ(p.v_codigo_empresa, c->empresa);
    const QList<qint64> l = linhas();
    // Three rows and not four: the product that is both default and released appears once, and the
    // one with the partial period is missing.
    EXPECT_EQ(l.size(), 3);
    EXPECT_TRUE(l.contains(produto) && l.contains(padraoSem) && l.contains(outro));
    db::Query &q = *p.Q_Produtos;
    ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), {Value(padraoSem)}));
    // A default product without a release takes its previous price from the table's item, here the
    // 12 given to outroProduto().
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("PRECO_ANTERIOR")).asFloat(), 12);
    EXPECT_EQ(q.fieldByName(QStringLiteral("PADRAO")).asInteger(), 1);
    ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_PRODUTO"), {Value(outro)}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("PADRAO")).asInteger(), 0);
    EXPECT_TRUE(p.B_Exclui->isEnabled());
    // "<Todas>": the default products only, without releases.
    p.dblEmpresa->setCurrentIndex(p.dblEmpresa->findText(QStringLiteral("<Todas>")));
    p.dblEmpresaClick();
    // The remaining two are produto and padraoSem. The product listed only through its release
    // disappears, because releases are not read for all companies together.
    EXPECT_EQ(linhas().size(), 2);
    // With no single company chosen the grid is for reading: no column accepts typing, and adding
    // and deleting are disabled as well.
    for (erp::ui::GridColumn *coluna : p.DTVProduto->columns())
        EXPECT_FALSE(coluna->isEditable()) << coluna->fieldName().toStdString();
    EXPECT_FALSE(p.B_Adiciona->isEnabled());
    EXPECT_FALSE(p.B_Exclui->isEnabled());
}

// Runs the checks made when a row is posted, one case each. A case sets up bands, rights or dates,
// types one row and compares both the refusal's text and the number of releases stored.
TEST_F(PlanilhaTest, SavingRows)
{
    qint64 numeroUn = 0;
    tabela(QStringLiteral("UN"), 0, 10, &numeroUn);
    // One row to type and its outcome. An empty recusa means that no refusal is expected, and
    // gravadas is the number of releases the company must hold afterwards.
    struct Caso
    {
        const char *nome;
        std::function<void()> antes;
        double liberado, quantidade, comissao;
        const char *recusa;
        int gravadas;
    };
    // The previous price is 10, so 9.3 is a discount of (10 - 9.3) / 10 = 7 %, which falls in the
    // gap between 0-5 and 10-20 and needs the special right. 9.5 gives 5 %, inside 0-10. The price
    // 11 is above the previous one, so no discount gets in the way and the refusal comes from the
    // commission or the dates.
    const Caso casos[] = {
        {"7 % between the bands 0-5 and 10-20, no right",
         [&] {
             faixa(0, 5);
             faixa(10, 20);
         },
         9.3,
         0,
         0,
         "Usuário não tem permissão de liberação de preço de 7%",
         0},
        {"7 % between the bands, with the right",
         [&] {
             faixa(0, 5);
             faixa(10, 20);
             permiteForaFaixa(1);
         },
         9.3,
         0,
         0,
         "",
         1},
        {"inside a band", [&] { faixa(0, 10); }, 9.5, 0, 0, "", 1},
        {"price 0 writes nothing and asks no band", [] {}, 0, 0, 0, "", 0},
        {"negative price",
         [] {},
         -1,
         0,
         0,
         "Preço Liberado não pode ser negativo. Por favor, verifique!",
         0},
        {"negative commission",
         [] {},
         11,
         0,
         -1,
         "Comissão não pode ser negativo. Por favor, verifique!",
         0},
        {"end before start",
         [&] { planilha->AdrockDateTimeEdit2->setText(QStringLiteral("01/01/2031")); },
         11,
         0,
         0,
         "A data final não pode ser anterior à data inicial.",
         0},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        // Each case starts from the same data: the release stored by the second case must not be
        // counted in the fourth, which expects none.
        emCaso([&] {
            // The form is opened before k.antes() because one case types into its end date. The
            // period is therefore checked as it stands when the row is posted, not as it was when
            // the grid was loaded.
            abre();
            // Bands and rights are stored as administrator, then the role goes back, so that the
            // save is judged by the ordinary user's permissions.
            c->comoAdministrador();
            k.antes();
            c->comoUsuario();
            EXPECT_EQ(salva(codigoProduto, k.liberado, k.quantidade, k.comissao),
                      QString::fromUtf8(k.recusa));
            EXPECT_EQ(liberacoes(), k.gravadas);
            planilha.reset();
        });
    }
}

TEST_F(PlanilhaTest, ARowUpdatesTheReleaseOfThePeriodAndRedeStoresNoQuantity)
{
    faixa(0, 10);
    // With this setting on, the quantity would be open for typing on a row without rede. The null
    // expected below therefore comes from the rede check box and not from the setting.
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET liberar_preco_acordo_qtde_neg = 1 WHERE "
                       "codigo_empresa = $1"),
        {c->empresa});
    // This release has the same customer, agent, table, condition, product and period as the row
    // typed later. That match, and not the grid row it was typed in, decides that the save updates
    // it.
    const qint64 id = liberacaoDoPeriodo(produto, 9.8, Inicio, Fim, Value(c->condicaoPadrao));
    TF_LiberacaoPrecoProduto &p = abre();
    p.CheckBox1->setChecked(true);
    p.CheckBox1Click();
    EXPECT_EQ(salva(codigoProduto, 9.5, 100), QString());
    const db::Result r = DataBase().exec(
        QStringLiteral(
            "SELECT id_liberacao_preco, preco_liberado, peso_minimo_liberacao, rede, usuario "
            "FROM nuvra_ven.liberacao_preco WHERE codigo_empresa = $1"),
        {c->empresa});
    // One row with the old id proves an update: a second insert would give two rows, and a delete
    // followed by an insert would give another id. The user changes from 'OUTRO' to the one who
    // saved.
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toInt(), id);
    EXPECT_DOUBLE_EQ(r.value(0, 1).toDouble(), 9.5);
    // The quantity 100 was typed, but a rede release stores null in its place.
    EXPECT_TRUE(r.value(0, 2).isNull());
    EXPECT_EQ(r.value(0, 3).toInt(), 1);
    EXPECT_EQ(r.value(0, 4).toString(), c->usuario);
}

TEST_F(PlanilhaTest, AOnePriceHeaderUpdatesTheReleaseWithoutConditionAndDeletesIt)
{
    faixa(0, 10);
    qint64 numeroUn = 0;
    const qint64 un = tabela(QStringLiteral("UN"), 0, 10, &numeroUn);
    // The one-price table is linked to the same agent, so that typing its number in the header is
    // accepted for this customer.
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_representante (codigo_representante, "
                       "sequencial_tabela_preco) VALUES ($1, $2)"),
        {c->representantePadrao, un});
    TF_LiberacaoPrecoProduto &p = abre();
    // The table typed is a one-price one: the header's condition goes with its edit.
    p.NumEdit3->setText(QString::number(numeroUn));
    p.NumEdit3Exit();
    EXPECT_EQ(p.v_sequencial_condicao_pagamento, 0);
    EXPECT_FALSE(p.NumEdit4->isEnabled());
    // abre() left the ordinary user's role active, so the direct insert needs the administrator.
    // The statement leaves out the payment condition, which stays null; the form's header holds 0
    // for the same thing, and the two have to match for the release to be found.
    c->comoAdministrador();
    const qint64 id
        = sql(QStringLiteral(
                  "INSERT INTO nuvra_ven.liberacao_preco (codigo_cliente, codigo_empresa, "
                  "codigo_representante, sequencial_tabela_preco, sequencial_produto, "
                  "preco_anterior, preco_liberado, data_vencimento, data_vencimento_final) "
                  "VALUES ($1, $2, $3, $4, $5, 10, 9.8, $6, $7) RETURNING id_liberacao_preco"),
              {c->clientePadrao, c->empresa, c->representantePadrao, un, produto, Inicio, Fim})
              .toInt();
    c->comoUsuario();
    p.b_executeClick();
    EXPECT_EQ(linhas(), QList<qint64>{produto});
    // From 10 to 9.6 is a discount of 4 %, inside the band 0-10. The id checked below shows that
    // the release without a condition was updated and not doubled.
    EXPECT_EQ(salva(codigoProduto, 9.6), QString());
    EXPECT_EQ(liberacoes(), 1);
    EXPECT_DOUBLE_EQ(sql(QStringLiteral(
                             "SELECT preco_liberado FROM nuvra_ven.liberacao_preco WHERE "
                             "id_liberacao_preco = $1"),
                         {id})
                         .toDouble(),
                     9.6);
    // The grid is loaded again so that the row to delete is the stored one. The deletion's
    // question, if one is asked, is answered Yes by the handler from SetUp.
    p.b_executeClick();
    ASSERT_TRUE(p.Q_Produtos->locate(QStringLiteral("SEQUENCIAL_PRODUTO"), {Value(produto)}));
    p.B_ExcluiClick();
    EXPECT_EQ(liberacoes(), 0);
    // The product is not a default one here, so without its release it has no reason to stay
    // listed.
    EXPECT_TRUE(linhas().isEmpty());
}

// Checks what leaving each header field refuses, with the exact text. Every case must end in an
// Abort, which is what keeps an invalid value from going on to reload the grid.
TEST_F(PlanilhaTest, TheHeaderExits)
{
    // The customer gets a document number unique to the run, padded with zeros to 14 digits: a key
    // of 123 becomes 00000000000123. No agent is linked to it.
    const qint64 semAgente = c->cliente(
        QStringLiteral("%1").arg(c->chave(), 14, 10, QLatin1Char('0')));
    const qint64 entidadeSemAgente
        = sql(QStringLiteral("SELECT e.codigo_entidade FROM nuvra_fin.cliente c "
                             "JOIN nuvra_ven.entidade e ON e.id_entidade = c.id_entidade "
                             "WHERE c.codigo_cliente = $1"),
              {semAgente})
              .toInt();
    const qint64 condicaoFora = c->condicao({90});
    // The condition exists but is attached to no price table. Its code is built from its own key,
    // such as F57 for key 57, so it cannot clash with another condition built the same way.
    sql(QStringLiteral("UPDATE nuvra_ven.condicao_pagamento SET codigo_condicao_pagamento = 'F' || "
                       "sequencial_condicao_pagamento WHERE sequencial_condicao_pagamento = $1"),
        {condicaoFora});
    const QString codigoFora
        = sql(QStringLiteral("SELECT codigo_condicao_pagamento FROM nuvra_ven.condicao_pagamento "
                             "WHERE sequencial_condicao_pagamento = $1"),
              {condicaoFora})
              .toString();
    struct Caso
    {
        const char *nome;
        std::function<void()> antes;
        std::function<void(TF_LiberacaoPrecoProduto &)> sai;
        const char *mensagem;
    };
    auto inativa = [&](qint64 entidade) {
        sql(QStringLiteral("UPDATE nuvra_ven.entidade SET ativa = 0 WHERE codigo_entidade = $1"),
            {entidade});
    };
    const Caso casos[] = {
        {"inactive customer",
         [&] { inativa(entidadeCliente); },
         [&](auto &p) {
             p.NumEdit2->setValue(entidadeCliente);
             p.NumEdit2Exit();
         },
         "Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de "
         "Entidades! "},
        {"inactive agent",
         [&] { inativa(entidadeAgente); },
         [&](auto &p) {
             p.NumEdit1->setValue(entidadeAgente);
             p.NumEdit1Exit();
         },
         "Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o Cadastro de "
         "Entidades! "},
        {"customer without an agent link",
         [] {},
         [&](auto &p) {
             p.NumEdit2->setValue(entidadeSemAgente);
             p.NumEdit2Exit();
         },
         "Atenção! O cliente informado não está parametrizado em nenhum Representante. Por favor, "
         "verifique!"},
        {"unknown condition",
         [] {},
         [&](auto &p) {
             p.NumEdit4->setText(QStringLiteral("ZZZ"));
             p.NumEdit4Exit();
         },
         "Condição não informada ou não cadastrada!"},
        {"condition not allowed",
         [] {},
         [&](auto &p) {
             p.NumEdit4->setText(codigoFora);
             p.NumEdit4Exit();
         },
         "Esta Condição de Pagamento não está cadastrada para a tabela de preço informada !"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        emCaso([&] {
            k.antes();
            TF_LiberacaoPrecoProduto &p = abre();
            // Counted after abre(), because with an inactive customer the opening itself already
            // shows the same message once.
            const int antes = int(m_dialogs.messages().size());
            try {
                k.sai(p);
                // Reached only when the exit returns normally. Showing the message is not enough:
                // the handler must also abort.
                ADD_FAILURE() << "no refusal";
            } catch (const Abort &) {
            }
            ASSERT_GT(m_dialogs.messages().size(), antes);
            EXPECT_EQ(m_dialogs.messages()[antes].text, QString::fromUtf8(k.mensagem));
            planilha.reset();
        });
    }
    // A table number not found falls back to the customer's own table.
    emCaso([&] {
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_tabela_preco = $2 WHERE "
                           "codigo_cliente = $1"),
            {c->clientePadrao, tabelaPadrao});
        TF_LiberacaoPrecoProduto &p = abre();
        p.NumEdit3->setText(QStringLiteral("987654321"));
        // Called with neither guard nor catch: an unknown table number is no refusal, and an Abort
        // here would fail the test. The number typed is replaced by that of the customer's table.
        p.NumEdit3Exit();
        EXPECT_EQ(p.v_sequencial_tabela_preco, tabelaPadrao);
        EXPECT_EQ(p.NumEdit3->text(), QString::number(numeroTabela));
        planilha.reset();
    });
}

// Two users saving one product of one header at once leave one release, the second's.
TEST(PlanilhaConcorrenciaTest, TwoSavesOfOneProductLeaveOneRelease)
{
    // Two sessions can see each other's rows only once they are committed, so this test works on
    // its own connections and outside the fixture. A company key of its own keeps other data out
    // of the count.
    Connection admin(connect());
    const qint64 empresa = uniqueKey(admin.get());
    Connection a(connect());
    Connection b(connect());
    // Both calls differ only in the first argument and in the price. Since the first arguments are
    // distinct keys, it is the shared header, product and period that have to bring the two saves
    // together in one release.
    auto grava = [&](qint64 id, double preco) {
        return QStringLiteral(
                   "SELECT nuvra_ven.grava_liberacao_planilha(%1, 1, %2, 2, 3, 0, 4, 10, %3, 0, "
                   "'2031-03-01', '2031-03-31', 0, 0, 0, 0, 0)")
            .arg(id)
            .arg(empresa)
            .arg(preco);
    };
    // The first save stays uncommitted while the second is sent, so the second can run into a row
    // it cannot see yet.
    PQclear(PQexec(a.get(), "BEGIN"));
    execOn(a.get(), grava(uniqueKey(admin.get()), 9));
    // Sent without waiting. If the second save blocks on the first, a synchronous call would hold
    // this thread and the COMMIT below would never be reached.
    ASSERT_EQ(PQsendQuery(b.get(), grava(uniqueKey(admin.get()), 8).toUtf8().constData()), 1);
    PQclear(PQexec(a.get(), "COMMIT"));
    // libpq requires results to be fetched until null before the connection takes another command,
    // and each must be cleared. A duplicate key error in the second save would appear here as a
    // fatal status.
    while (PGresult *r = PQgetResult(b.get())) {
        EXPECT_NE(PQresultStatus(r), PGRES_FATAL_ERROR) << PQresultErrorMessage(r);
        PQclear(r);
    }
    const QString conta = QStringLiteral("SELECT count(*) || ' ' || min(preco_liberado) FROM "
                                         "nuvra_ven.liberacao_preco WHERE codigo_empresa = %1")
                              .arg(empresa);
    // One release, at the price of the save that finished last.
    EXPECT_EQ(execOn(admin.get(), conta).toString(), QStringLiteral("1 8.0000"));
    // The saves were really committed, so no rollback removes them and the test has to delete its
    // own company's rows.
    execOn(admin.get(),
           QStringLiteral("DELETE FROM nuvra_ven.liberacao_preco WHERE codigo_empresa = $1"),
           {empresa});
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// Checks the title and the editing of the quantity column. On a table with variation it is "Qtde
// Prevista" and open whatever else is set. Otherwise it is "Peso Mínimo", open only when the
// company's setting is 1 and rede is off.
TEST_F(PlanilhaTest, TheQuantityColumnFollowsVariationRedeAndTheCompanySetting)
{
    qint64 numeroVariavel = 0;
    const qint64 variavel = tabela(QStringLiteral("CA"), 1, 10, &numeroVariavel);
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_representante (codigo_representante, "
                       "sequencial_tabela_preco) VALUES ($1, $2)"),
        {c->representantePadrao, variavel});
    struct Caso
    {
        bool variacao, rede;
        int parametro;
        const char *titulo;
        bool somenteLeitura;
    };
    const Caso casos[] = {
        {false, false, 1, "Peso Mínimo", false},
        {false, true, 1, "Peso Mínimo", true},
        {false, false, 0, "Peso Mínimo", true},
        {true, false, 0, "Qtde Prevista", false},
        {true, true, 1, "Qtde Prevista", false},
    };
    for (const Caso &k : casos) {
        // The trace joins the three inputs, so "011" stands for no variation, rede checked and
        // setting 1.
        SCOPED_TRACE(std::to_string(k.variacao) + std::to_string(k.rede)
                     + std::to_string(k.parametro));
        emCaso([&] {
            sql(QStringLiteral("UPDATE nuvra_ven.parametros SET liberar_preco_acordo_qtde_neg = $2 "
                               "WHERE codigo_empresa = $1"),
                {c->empresa, k.parametro});
            TF_LiberacaoPrecoProduto &p = abre();
            if (k.variacao) {
                p.NumEdit3->setText(QString::number(numeroVariavel));
                ui::guard([&] { p.NumEdit3Exit(); });
            }
            p.CheckBox1->setChecked(k.rede);
            // The column takes its title and editing from the header when the grid is loaded, so
            // the check box and the table have to be set before this call.
            p.b_executeClick();
            // From here to the end of the block c is the grid column and hides the fixture's c.
            erp::ui::GridColumn *c = p.DTVProduto->columnByField(
                QStringLiteral("PESO_MINIMO_LIBERACAO"));
            EXPECT_EQ(c->caption(), QString::fromUtf8(k.titulo));
            EXPECT_EQ(c->editing() == ui::ColumnEditing::ReadOnly, k.somenteLeitura);
            planilha.reset();
        });
    }
}

TEST_F(PlanilhaTest, TabOnTheCommissionOfANewRowSavesItAndStartsAnother)
{
    faixa(0, 10);
    TF_LiberacaoPrecoProduto &p = abre();
    p.B_AdicionaClick();
    p.CarregaDadosProduto(Value(codigoProduto));
    p.Q_Produtos->fieldByName(QStringLiteral("PRECO_LIBERADO")).setValue(Value(9.5));
    // FormKeyUp acts on Tab by where the user stands, so the commission must be the selected
    // column and the grid the active control.
    p.DTVProduto->setSelectedIndex(p.DTVProduto->columnByField(QStringLiteral("COMISSAO"))->index());
    p.setActiveControl(p.DTVProduto);
    int tecla = Qt::Key_Tab;
    p.FormKeyUp(tecla);
    // The key is passed by reference and set to 0, which marks it as handled, so that Tab does not
    // also move the focus.
    EXPECT_EQ(tecla, 0);
    EXPECT_EQ(liberacoes(), 1);
    EXPECT_EQ(p.Q_Produtos->state(), db::DataSetState::Insert);
    // Closing posts the pending row: an empty one is dropped without a word.
    const int antes = int(m_dialogs.messages().size());
    p.B_SairClick();
    EXPECT_EQ(int(m_dialogs.messages().size()), antes);
    EXPECT_EQ(liberacoes(), 1);
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// Works the grid with real mouse clicks: the new-item row adds a row through the product lookup,
// posting saves it, and the code cell's button swaps the row's product through the same lookup.
TEST_F(PlanilhaTest, TheNewItemRowAddsARowAndTheCodeCellsButtonLooksAProductUp)
{
    faixa(0, 10);
    qint64 codigoOutro = 0;
    const qint64 outro = outroProduto(&codigoOutro, 12);
    TF_LiberacaoPrecoProduto &p = abre();
    // The clicks below are aimed at rectangles of the grid, which exist only once the form has a
    // size and has been laid out.
    p.resize(1040, 560);
    p.show();
    QCoreApplication::processEvents();
    // The lookup form is reached through a global pointer, so the test has to create it and give
    // it a database before the first click needs it.
    F_PesquisaGlobal5 = ui::create<TF_PesquisaGlobal5>(nullptr);
    F_PesquisaGlobal5->Query->setDatabase(&DataBase());
    qint64 escolhido = codigoProduto;
    // Runs in place of the modal lookup: it moves to the wanted code and closes with Ok. escolhido
    // is captured by reference, so giving it another value later changes what the next lookup
    // picks.
    m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) {
        EXPECT_TRUE(
            F_PesquisaGlobal5->Query->locate(QString::fromUtf8("Código"), {Value(escolhido)}));
        return ui::Result::Ok;
    });
    // The new-item row looks the product up and leaves its row in the grid, nothing written.
    QWidget *novo = p.DTVProduto->newItemRow();
    ASSERT_NE(novo, nullptr);
    QTest::mouseClick(novo, Qt::LeftButton, Qt::NoModifier, novo->rect().center());
    ASSERT_EQ(p.DTVProduto->model()->rowCount(), 1);
    EXPECT_EQ(p.Q_Produtos->fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).value().toInt(),
              produto);
    EXPECT_DOUBLE_EQ(p.Q_Produtos->fieldByName(QStringLiteral("PRECO_ANTERIOR")).asFloat(), 10);
    EXPECT_EQ(liberacoes(), 0);
    // The price typed in the grid is saved when the row is posted.
    p.Q_Produtos->edit();
    p.Q_Produtos->fieldByName(QStringLiteral("PRECO_LIBERADO")).setValue(Value(9.5));
    p.Q_Produtos->post();
    EXPECT_EQ(liberacoes(), 1);
    // The code cell's button changes the row's product.
    escolhido = codigoOutro;
    const QRect botao = p.DTVProduto->cellButtonRect(p.DTVProduto->model()->index(0, 0));
    // An empty rectangle would send the click to a point outside the button, and the test would
    // then fail on the product without showing why.
    ASSERT_FALSE(botao.isEmpty());
    QTest::mouseClick(p.DTVProduto->viewport(), Qt::LeftButton, Qt::NoModifier, botao.center());
    EXPECT_EQ(p.Q_Produtos->fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).value().toInt(),
              outro);
    EXPECT_DOUBLE_EQ(p.Q_Produtos->fieldByName(QStringLiteral("PRECO_ANTERIOR")).asFloat(), 12);
    // The swapped product is still an unposted edit. It is cancelled so that destroying the form
    // finds nothing left to save.
    p.Q_Produtos->cancel();
    // The global is set back to null so that a later test does not find a pointer to a deleted
    // form.
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// A row being typed belongs to the header it was typed under: when a change of the header reloads
// the grid, the row is saved under the header it was typed for and nothing under the new one.
TEST_F(PlanilhaTest, ARowBeingTypedIsSavedUnderTheHeaderItWasTypedFor)
{
    faixa(0, 10);
    const qint64 outroCliente = c->cliente(
        QStringLiteral("%1").arg(c->chave(), 14, 10, QLatin1Char('0')));
    // The second customer gets the same situation and the same agent as the first, so that its
    // exit accepts it and really changes the header.
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = $2 "
                       "WHERE codigo_cliente = $1"),
        {outroCliente, situacao});
    sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_representante (codigo_cliente, "
                       "codigo_representante) VALUES ($1, $2)"),
        {outroCliente, c->representantePadrao});
    const qint64 entidadeOutroCliente
        = sql(QStringLiteral("SELECT e.codigo_entidade FROM nuvra_fin.cliente x JOIN "
                             "nuvra_ven.entidade e ON e.id_entidade = x.id_entidade "
                             "WHERE x.codigo_cliente = $1"),
              {outroCliente})
              .toInt();
    const qint64 entidadeOutroAgente
        = sql(QStringLiteral("SELECT e.codigo_entidade FROM nuvra_fin.representante x JOIN "
                             "nuvra_ven.entidade e ON e.id_entidade = x.id_entidade "
                             "WHERE x.codigo_representante = $1"),
              {c->representante()})
              .toInt();
    qint64 numeroOutraTabela = 0;
    tabela(QStringLiteral("CA"), 0, 10, &numeroOutraTabela);
    const qint64 outraCondicao = c->condicao({30});
    sql(QStringLiteral("UPDATE nuvra_ven.condicao_pagamento SET codigo_condicao_pagamento = 'C' || "
                       "sequencial_condicao_pagamento WHERE sequencial_condicao_pagamento = $1"),
        {outraCondicao});
    // A condition is accepted only if it is allowed both for the customer's situation and for the
    // price table, hence this insert and the next. Were it refused, the header would not change
    // and the case would prove nothing.
    sql(QStringLiteral("INSERT INTO nuvra_fin.condicao_situacao (sequencial_situacao_cliente, "
                       "sequencial_condicao_pagamento) VALUES ($1, $2)"),
        {situacao, outraCondicao});
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_condicao (sequencial_tabela_preco, "
                       "sequencial_condicao_pagamento) VALUES ($1, $2)"),
        {tabelaPadrao, outraCondicao});
    using P = TF_LiberacaoPrecoProduto;
    // One header change: the field to enter, and the text to leave in it.
    struct Caso
    {
        const char *nome;
        std::function<QLineEdit *(P &)> campo;
        QString texto;
        bool executa; ///< the field has no exit: the grid is reloaded with F9
    };
    const Caso casos[] = {
        {"customer", [](P &p) { return p.NumEdit2; }, QString::number(entidadeOutroCliente), false},
        {"agent", [](P &p) { return p.NumEdit1; }, QString::number(entidadeOutroAgente), false},
        {"table", [](P &p) { return p.NumEdit3; }, QString::number(numeroOutraTabela), false},
        {"condition",
         [](P &p) { return p.NumEdit4; },
         QStringLiteral("C%1").arg(outraCondicao),
         false},
        {"end date", [](P &p) { return p.AdrockDateTimeEdit2; }, QStringLiteral("30/04/2031"), false},
        {"start date, then F9",
         [](P &p) { return p.AdrockDateTimeEdit1; },
         QStringLiteral("15/02/2031"),
         true},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nome);
        emCaso([&] {
            P &p = abre();
            // The exits must come from real focus changes here, so the form has to be visible and
            // active. A plain call of the handler would skip the path a user takes out of the
            // grid.
            mostra();
            digita(codigoProduto, 9.5);
            // The user goes to the header's field, types and leaves it.
            QLineEdit *edit = k.campo(p);
            // Going into the field and back to the grid fires the field's own exit. Both moves are
            // guarded, since saving the pending row may refuse on either of them.
            ui::guard([&] { p.setActiveControl(edit); });
            if (auto *numero = qobject_cast<TNumEdit *>(edit))
                numero->setValue(k.texto.toDouble());
            else
                edit->setText(k.texto);
            ui::guard([&] { p.setActiveControl(p.DTVProduto); });
            if (k.executa)
                ui::guard([&] { p.b_executeClick(); });
            // Browse shows that the row was posted and is no longer pending.
            EXPECT_EQ(p.Q_Produtos->state(), db::DataSetState::Browse);
            EXPECT_EQ(liberacoes(), 1);
            // The filter holds the old value of every header field, including both dates. Together
            // with the total of 1 above, a count of 1 here leaves no room for a release under the
            // new header.
            EXPECT_EQ(sql(QStringLiteral(
                              "SELECT count(*) FROM nuvra_ven.liberacao_preco WHERE "
                              "codigo_empresa = $1 AND codigo_cliente = $2 AND "
                              "codigo_representante = $3 AND sequencial_tabela_preco = $4 "
                              "AND sequencial_condicao_pagamento = $5 AND sequencial_produto "
                              "= $6 AND data_vencimento::date = $7 AND "
                              "data_vencimento_final::date = $8 AND preco_liberado = 9.5"),
                          {c->empresa,
                           c->clientePadrao,
                           c->representantePadrao,
                           tabelaPadrao,
                           c->condicaoPadrao,
                           produto,
                           Inicio,
                           Fim})
                          .toInt(),
                      1);
            planilha.reset();
        });
    }
}

// A row refused when the header changes stays typed for the header it was typed under: once
// corrected, it is saved there, not under the header shown by then.
TEST_F(PlanilhaTest, ARefusedRowIsSavedLaterUnderTheHeaderItWasTypedFor)
{
    faixa(0, 5);
    TF_LiberacaoPrecoProduto &p = abre();
    // From 10 to 9.0 is a discount of 10 %, above the band 0-5, so the save forced by the header
    // change is refused.
    digita(codigoProduto, 9.0);
    const int antes = int(m_dialogs.messages().size());
    p.AdrockDateTimeEdit2->setText(QStringLiteral("30/04/2031"));
    p.NumEdit4->clear();
    ui::guard([&] { p.NumEdit4Exit(); });
    ASSERT_EQ(int(m_dialogs.messages().size()), antes + 1);
    EXPECT_EQ(m_dialogs.messages()[antes].text,
              QStringLiteral("Usuário não tem permissão de liberação de preço de 10%"));
    // The header has moved on to no condition although the row was refused. The row stays in
    // Insert, so from here on the header shown and the one the row belongs to differ.
    EXPECT_EQ(p.v_sequencial_condicao_pagamento, 0);
    EXPECT_EQ(p.Q_Produtos->state(), db::DataSetState::Insert);
    EXPECT_EQ(liberacoes(), 0);
    // 9.6 is a discount of 4 %, inside the band. The reload then posts the row before it lists
    // anything.
    p.Q_Produtos->fieldByName(QStringLiteral("PRECO_LIBERADO")).setValue(Value(9.6));
    EXPECT_TRUE(ui::guard([&] { p.b_executeClick(); }));
    EXPECT_EQ(liberacoes(), 1);
    // Stored with the customer's default condition and the end date 31/03, not with condition 0
    // and 30/04 as the header shows by now.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT count(*) FROM nuvra_ven.liberacao_preco WHERE codigo_empresa = $1 "
                      "AND sequencial_condicao_pagamento = $2 AND data_vencimento_final::date = $3 "
                      "AND preco_liberado = 9.6"),
                  {c->empresa, c->condicaoPadrao, Fim})
                  .toInt(),
              1);
}

// An empty new row, as Tab on a saved row's commission leaves it, is dropped when a change of the
// header reloads the grid: it holds neither the reload nor the header's exit up.
TEST_F(PlanilhaTest, AnEmptyNewRowIsDroppedWhenTheHeaderChanges)
{
    TF_LiberacaoPrecoProduto &p = abre();
    p.Q_Produtos->append();
    const int antes = int(m_dialogs.messages().size());
    p.NumEdit4->clear();
    EXPECT_TRUE(ui::guard([&] { p.NumEdit4Exit(); }));
    EXPECT_EQ(int(m_dialogs.messages().size()), antes);
    EXPECT_EQ(p.Q_Produtos->state(), db::DataSetState::Browse);
    // The query's parameter already carries the new header's 0, which proves that the reload ran
    // and was not merely skipped without a message.
    EXPECT_EQ(p.Q_Produtos->paramByName(QStringLiteral("CONDICAO_PAGAMENTO")).value().toDouble(), 0);
}

// A code that names no product, typed into a listed row's code cell, discards what was typed in
// the row and writes nothing, neither now nor when the grid is reloaded for another period (the
// stored release is not even rewritten as it was).
TEST_F(PlanilhaTest, AnUnknownCodeTypedInTheGridWritesNothing)
{
    faixa(0, 10);
    const qint64 id = liberacaoDoPeriodo(produto, 9.5, Inicio, Fim, Value(c->condicaoPadrao));
    // PostgreSQL gives a row a new ctid each time it is updated, even with identical values.
    // Comparing it reveals a rewrite that no column would show.
    auto versao = [&] {
        return sql(QStringLiteral("SELECT ctid::text FROM nuvra_ven.liberacao_preco WHERE "
                                  "id_liberacao_preco = $1"),
                   {id})
            .toString();
    };
    const QString gravada = versao();
    TF_LiberacaoPrecoProduto &p = abre();
    QAbstractItemModel &m = *p.DTVProduto->model();
    ASSERT_EQ(m.rowCount(), 1);
    const int codigo = p.DTVProduto->columnByField(QStringLiteral("CODIGO_PRODUTO"))->index();
    const int antes = int(m_dialogs.messages().size());
    // Setting the model's data takes the same way as typing in the cell, including the product
    // lookup that follows a new code.
    m.setData(m.index(0, codigo), QStringLiteral("987654321"), Qt::EditRole);
    ASSERT_EQ(int(m_dialogs.messages().size()), antes + 1);
    EXPECT_EQ(m_dialogs.messages()[antes].text, QStringLiteral("Produto não encontrado!"));
    EXPECT_EQ(p.Q_Produtos->state(), db::DataSetState::Browse);
    EXPECT_EQ(m.index(0, codigo).data(Qt::EditRole).toString().toStdString(),
              std::to_string(codigoProduto));
    p.AdrockDateTimeEdit2->setText(QStringLiteral("30/04/2031"));
    // A row left pending would be saved by this change of period. The unchanged ctid shows that
    // nothing was left to save.
    ui::guard([&] { p.AdrockDateTimeEdit2Exit(); });
    EXPECT_EQ(liberacoes(), 1);
    EXPECT_EQ(versao().toStdString(), gravada.toStdString());
}

// A right-click on the grid shows the grid's own menu.
TEST_F(PlanilhaTest, TheGridsRightClickShowsItsMenu)
{
    TF_LiberacaoPrecoProduto &p = abre();
    mostra();
    QWidget *area = p.DTVProduto->viewport();
    const QPoint ponto = area->rect().center();
    // Qt builds no context menu event from a simulated right-click here, so the event is made by
    // hand, with the position both relative to the viewport and on the screen.
    QContextMenuEvent clique(QContextMenuEvent::Mouse, ponto, area->mapToGlobal(ponto));
    QApplication::sendEvent(area, &clique);
    QCoreApplication::processEvents();
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList entradas;
    // Each entry becomes its text, a space and its shortcut. One without a shortcut keeps the
    // trailing space, as the last expected string does.
    for (QAction *a : menu->actions())
        entradas << (a->isSeparator() ? QStringLiteral("-")
                                      : a->text() + u' ' + a->shortcut().toString());
    // Closed before the comparison, so that a mismatch does not leave an open popup behind for the
    // next test.
    menu->close();
    EXPECT_EQ(entradas,
              (QStringList{QStringLiteral("&Incluir ")
                               + QKeySequence(Qt::CTRL | Qt::Key_Insert).toString(),
                           QStringLiteral("&Excluir ")
                               + QKeySequence(Qt::CTRL | Qt::Key_Delete).toString(),
                           QStringLiteral("-"),
                           QStringLiteral("&Produtos Padrão ")}));
}

} // namespace
} // namespace erp::test
