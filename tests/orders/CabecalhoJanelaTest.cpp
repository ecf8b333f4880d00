// The order window's header fields: the agent's checks, the category, the payment condition, the
// customer's order number of a derived order, the default billing species, the on-behalf
// shipment's registry panel and what a posted header locks or checks.

#include "PedidoFixture.h"

#include "Rotinas.h"
#include "core/Error.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "forms/U_PesquisaGlobal5.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "orders/U_DigitacaoPedidoDetalheProduto.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace erp::test {
namespace {

// Fixture for the header tests. A test prepares rows, registers a handler for the order window
// with m_dialogs and then triggers a command of the list; the handler runs while the window is
// modal, so the checks on live fields belong inside the callback handed to naJanela or novoPedido,
// and checks on stored rows follow after it returns. The session switches between administrator,
// for preparing data, and the scenario's user, so a helper's closing session matters to the code
// that comes after it.
class CabecalhoJanelaTest : public PedidoTest
{
protected:
    void TearDown() override
    {
        // Put back to false before the base class tears down, so that a test which leaves it set
        // does not hand it on to what runs afterwards.
        ModoVisualizacaoPedido = false;
        PedidoTest::TearDown();
    }

    /// Runs the order window on `pedido` as the scenario's user, from a list narrowed to it.
    void naJanela(qint64 pedido, const std::function<void(TF_DigitacaoPedidoDetalhe &)> &dentro)
    {
        TF_DigitacaoPedido &l = abreLista();
        l.origem = QStringLiteral("CA");
        estreita(l, pedido, c->empresa, Value(QDateTime(c->dia, QTime())));
        // The window edits the list's current record, so exactly one row must be left for that to
        // be `pedido`. A failed ASSERT leaves this helper only: the calling test goes on, without
        // `dentro` having run.
        ASSERT_EQ(l.MainTable->recordCount(), 1);
        // Proves that the handler ran. Without it a window that does not open would skip all the
        // expectations in `dentro` and the test would pass with nothing checked.
        bool abriu = false;
        // The handler captures locals by reference, so it has to be run by the click below, before
        // this method returns.
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
            abriu = true;
            // The cast is unchecked and relies on the name registered above belonging to this
            // class.
            auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
            dentro(j);
            // Runs even when an ASSERT inside `dentro` failed, since that returns from the
            // callback only; the window is closed in either case before the modal result is given.
            j.B_Sair->Click();
            return ui::Result::Cancel;
        });
        l.B_AlteraClick();
        EXPECT_TRUE(abriu);
    }

    /// Writes a header column as the user's typing does (into its edit as well, when given).
    static void escreve(TF_DigitacaoPedidoDetalhe &j,
                        const char *coluna,
                        const Value &valor,
                        QLineEdit *edit = nullptr)
    {
        // No exit handler is run here. The value goes into the record, and setText merely changes
        // the edit's text, so a test calls the matching exit itself and decides when the check
        // happens.
        db::Query &cab = j.Cabecalho();
        // A record in Browse has to be put into edit before a field is set. One that is being
        // inserted or edited already keeps its state, which the new-order tests depend on.
        if (cab.state() == db::DataSetState::Browse)
            cab.edit();
        cab.fieldByName(QString::fromUtf8(coluna)).setValue(valor);
        if (edit != nullptr)
            edit->setText(valor.toString());
    }

    /// Saves through the save button, answering No to closing the order; the refusal's message,
    /// or empty when it saved with that question only.
    QString gravaSemFechar(TF_DigitacaoPedidoDetalhe &j)
    {
        // The message list also holds what earlier steps showed, so the count before the click
        // marks where this save's messages begin.
        const auto antes = m_dialogs.messages().size();
        // Queued before the click because the question is asked and answered inside it.
        m_dialogs.pushAnswer(ui::Result::No);
        try {
            j.B_Grava->Click();
        } catch (const Abort &) {
            // A refused save ends in Abort after showing its reason, so the last message is the
            // refusal.
            return m_dialogs.messages().isEmpty() ? QString() : m_dialogs.messages().last().text;
        }
        // One new message is expected, the question of closing the order. With 2 messages before
        // the click there must be 3 after it, and the loop below looks at index 2 alone.
        EXPECT_EQ(m_dialogs.messages().size(), antes + 1);
        for (auto i = antes; i < m_dialogs.messages().size(); ++i)
            if (m_dialogs.messages()[i].text != QStringLiteral("Fechar o pedido?"))
                ADD_FAILURE() << "mensagem: " << m_dialogs.messages()[i].text.toStdString();
        return {};
    }

    // Keeps the two codes of a customer apart: `entidade` is what the tests type into the customer
    // edit, while `codigo` is what they expect to find in CODIGO_CLIENTE afterwards.
    struct ClienteTeste
    {
        qint64 codigo = 0;
        qint64 entidade = 0; ///< the entity code users type (not the customer's code)
    };
    /// A customer of the scenario's agent and region with complete address data (as the
    /// administrator); `ajusta` changes him before the session goes back to the user.
    ClienteTeste novoCliente(const std::function<void(const ClienteTeste &)> &ajusta = {})
    {
        // The inserts below run as the administrator whatever session the caller was in.
        c->comoAdministrador();
        ClienteTeste n;
        // The customer's document is a number padded with zeros to 14 digits, so 123 becomes
        // 00000000000123.
        n.codigo = c->cliente(QStringLiteral("%1").arg(c->chave(), 14, 10, QLatin1Char('0')));
        n.entidade = codigoEntidade("nuvra_fin.cliente", "codigo_cliente", n.codigo);
        // The last five digits of a number give the postal code, padded with zeros: 1234567 gives
        // 34567-000 and 42 gives 00042-000.
        const QString cep = QStringLiteral("%1-000").arg(c->chave() % 100000,
                                                         5,
                                                         10,
                                                         QLatin1Char('0'));
        // The two address records hold the code in different forms. The customer gets digits only,
        // such as 34567000, while the entity gets the dashed form, which has to equal the row in
        // the cep table for the city to be found.
        const QString digitos = QString(cep).remove(QLatin1Char('-'));
        // The city goes in first because the cep row needs its id. It belongs to this customer's
        // postal code, so a test can spoil it without touching the address of another customer.
        const qint64 cidade = sql(QStringLiteral(
                                      "INSERT INTO nuvra_fin.cidade (descricao, uf, "
                                      "codigo_municipio_ibge) VALUES ('CIDADE TESTE', 'SP', "
                                      "3550308) RETURNING id_cidade"))
                                  .toInt();
        sql(QStringLiteral("INSERT INTO nuvra_fin.cep (cep, codigo_cidade) VALUES ($1, $2)"),
            {cep, cidade});
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_regiao_venda = $2, cep = $3 "
                           "WHERE codigo_cliente = $1"),
            {n.codigo, c->regiaoPadrao, digitos});
        sql(QStringLiteral("UPDATE nuvra_ven.entidade SET cep = $2 WHERE codigo_entidade = $1"),
            {n.entidade, cep});
        // This link makes him the agent's customer; the refusal tests delete it or mark it as
        // excluded to get a customer of someone else.
        sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_representante (codigo_cliente, "
                           "codigo_representante) VALUES ($1, $2)"),
            {n.codigo, c->representantePadrao});
        // The same region and agent are linked again for each customer a test creates, hence the
        // conflict clause.
        sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_representante (sequencial_regiao_venda, "
                           "codigo_representante) VALUES ($1, $2) ON CONFLICT DO NOTHING"),
            {c->regiaoPadrao, c->representantePadrao});
        // Runs after the complete data is in place, so it can take away or replace any part of it.
        // An empty function tests false and is skipped.
        if (ajusta)
            ajusta(n);
        // The session is the user's from here on. A test that prepares more rows after this call
        // has to switch to the administrator again.
        c->comoUsuario();
        return n;
    }

    /// Types the customer's entity code and leaves the edit: the refusal's message or empty.
    QString saiDoCliente(TF_DigitacaoPedidoDetalhe &j, const ClienteTeste &cliente)
    {
        // Zeroed before the exit, so that in a loop over several customers in one window each exit
        // starts from the same value.
        j.vcodClienteAntigo = 0;
        escreve(j, "CODIGO_ENTIDADE_CLIENTE", Value(cliente.entidade), j.DBEdit4);
        return recusa([&] { j.DBEdit4Exit(); });
    }

    /// What a new order's header is typed from: the scenario's agent in a region of the user,
    /// with two categories and two price tables of his own, and a customer of his with two
    /// payment conditions and two billing species; none is a default, so each field passes only
    /// by its own exit. The delivery date is required (export layout 3) and may lie ten days out.
    struct NovoCabecalho
    {
        // The entity code typed into the agent's edit, not the agent's own code.
        qint64 entidadeAgente = 0;
        ClienteTeste cliente;
        qint64 categoria = 0;
        // The number a user types, not the table's sequence.
        qint64 numeroTabela = 0;
        // Code of the 30-day condition, typed on the way to the first item.
        QString condicao;
        // Code of the 60-day condition, typed after the first item was started, and so the one the
        // stored order ends up with.
        QString outraCondicao;
        qint64 especie = 0;
    };
    NovoCabecalho preparaNovoCabecalho()
    {
        c->comoAdministrador();
        // The agent's check by region needs the region linked to the user as well as to the agent.
        // This is the user's half; novoCliente, called further down, inserts the agent's half.
        sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_usuario (sequencial_regiao_venda, "
                           "usuario) VALUES ($1, $2) ON CONFLICT DO NOTHING"),
            {c->regiaoPadrao, c->usuario});
        // Sets the parameters that the header's exits depend on, instead of relying on what the
        // scenario left there. The filter 'R' selects the check by region, and the limit of ten
        // days leaves room for the delivery date one day after the issue that the steps use.
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET layout_exportacao_dados = '3', "
                           "dias_maximo_entrega = 10, tipo_dias_maximo_entrega = 'C', "
                           "busca_especie_cobranca_venda = 0, filtro_categoria_pedido = 0, "
                           "filtro_digitacao_pedido = 'R' WHERE codigo_empresa = $1"),
            {c->empresa});
        NovoCabecalho n;
        n.entidadeAgente = codigoEntidade("nuvra_fin.representante",
                                          "codigo_representante",
                                          c->representantePadrao);
        // Two of each on purpose. With a single category or table the customer's exit would fill
        // the field by itself, as CustomerExitFillsTheDefaults shows, and the flag would be raised
        // before the field's own step. The first pair is the one typed.
        for (int i = 0; i < 2; ++i) {
            const qint64 categoria = c->categoria(QStringLiteral("VE"));
            sql(QStringLiteral(
                    "INSERT INTO nuvra_ven.categoria_pedido_representante "
                    "(sequencial_categoria_pedido, codigo_representante) VALUES ($1, $2)"),
                {categoria, c->representantePadrao});
            const qint64 tabela = sql(QStringLiteral(
                                          "INSERT INTO nuvra_ven.tabela_preco (numero_tabela, "
                                          "descricao, codigo_empresa, tipo_preco) VALUES ($1, "
                                          "'TABELA DO AGENTE', $2, 'UN') RETURNING "
                                          "sequencial_tabela_preco"),
                                      {c->chave(), c->empresa})
                                      .toInt();
            sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_representante "
                               "(codigo_representante, sequencial_tabela_preco) VALUES ($1, $2)"),
                {c->representantePadrao, tabela});
            if (i == 0) {
                n.categoria = categoria;
                // The number was passed inline to the insert and not kept, so it is read back by
                // the returned key.
                n.numeroTabela = sql(QStringLiteral("SELECT numero_tabela FROM "
                                                    "nuvra_ven.tabela_preco WHERE "
                                                    "sequencial_tabela_preco = $1"),
                                     {tabela})
                                     .toInt();
            }
        }
        // One situation number ties the conditions to the customer: both conditions are authorised
        // for it here and the customer is given it below. PaymentConditionExit shows that a
        // condition without such a link is refused.
        const qint64 situacao = c->chave();
        for (const int dias : {30, 60}) {
            const qint64 condicao = c->condicao({dias});
            // The code is built from the key, which keeps it distinct: condition 57 becomes C57.
            // RETURNING gives the value after the update, so the result is the new code.
            const QString codigo = sql(QStringLiteral(
                                           "UPDATE nuvra_ven.condicao_pagamento SET "
                                           "codigo_condicao_pagamento = 'C' || "
                                           "sequencial_condicao_pagamento WHERE "
                                           "sequencial_condicao_pagamento = $1 RETURNING "
                                           "codigo_condicao_pagamento"),
                                       {condicao})
                                       .toString();
            sql(QStringLiteral("INSERT INTO nuvra_fin.condicao_situacao "
                               "(sequencial_situacao_cliente, sequencial_condicao_pagamento) "
                               "VALUES ($1, $2)"),
                {situacao, condicao});
            (dias == 30 ? n.condicao : n.outraCondicao) = codigo;
        }
        // Two species again, so that neither is the obvious default; the first is the one typed.
        std::vector<qint64> especies;
        for (int i = 0; i < 2; ++i)
            especies.push_back(
                sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                   "VALUES ('BOLETO', 'CO') RETURNING id_especie_cobranca"))
                    .toInt());
        n.especie = especies.front();
        // Called last for two reasons: the adjustment needs the situation and the species created
        // above, and novoCliente hands the session back to the user, after which these inserts
        // would no longer run as the administrator.
        n.cliente = novoCliente([&](const ClienteTeste &cliente) {
            sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = $2 "
                               "WHERE codigo_cliente = $1"),
                {cliente.codigo, situacao});
            for (const qint64 especie : especies)
                sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_cliente "
                                   "(codigo_cliente, id_especie_cobranca) VALUES ($1, $2)"),
                    {cliente.codigo, especie});
        });
        return n;
    }

    /// The exits of a new order's header in the order a user types it, each with the flag it
    /// raises and the item-window runs expected after it.
    struct Passo
    {
        // Names the step in the trace of a failing expectation.
        const char *nome;
        // Writes the field and then calls its exit. It holds references to the window and to the
        // prepared header, so it may be run only while both exist.
        std::function<void()> saida;
        // Points at the window's own flag, so it is read after the step has run; null where the
        // step raises none.
        bool *flag;
        // The running total since the window opened, not the openings of this step. That is why
        // the last step still expects 1 although it opens nothing.
        int janelas;
    };
    // Builds the steps without running them. The order carries meaning at the end: the delivery
    // date completes the header, and the last entry exercises an exit after the first item. Tests
    // drop one or two steps from the back, so a step added there changes what they cover.
    std::vector<Passo> passosDoCabecalho(TF_DigitacaoPedidoDetalhe &j, const NovoCabecalho &n)
    {
        // For the first seven steps the total stays 0, including the exit of the empty delivery
        // date, which passes without a message yet does not complete the header. The eighth brings
        // it to 1 and the ninth leaves it there.
        return {
            {"agente",
             [&j, &n] {
                 escreve(j, "CODIGO_ENTIDADE_REPRESENTANTE", Value(n.entidadeAgente), j.DBEdit1);
                 j.DBEdit1Exit();
             },
             &j.Agente_OK,
             0},
            {"cliente",
             [&j, &n] {
                 j.vcodClienteAntigo = 0;
                 escreve(j, "CODIGO_ENTIDADE_CLIENTE", Value(n.cliente.entidade), j.DBEdit4);
                 j.DBEdit4Exit();
             },
             &j.Cliente_OK,
             0},
            {"categoria",
             [&j, &n] {
                 escreve(j, "SEQUENCIAL_CATEGORIA_PEDIDO", Value(n.categoria), j.DBEdit3);
                 j.DBEdit3Exit();
             },
             &j.Categoria_OK,
             0},
            {"tabela de preço",
             [&j, &n] {
                 escreve(j, "NUMERO_TABELA", Value(n.numeroTabela), j.DBEdit5);
                 j.DBEdit5Exit();
             },
             &j.TabelaPreco_OK,
             0},
            {"condição de pagamento",
             [&j, &n] {
                 escreve(j, "CODIGO_CONDICAO_PAGAMENTO", Value(n.condicao), j.DBEdit6);
                 j.DBEdit6Exit();
             },
             &j.CondicaoPagamento_OK,
             0},
            {"espécie de cobrança",
             [&j, &n] {
                 escreve(j, "ID_ESPECIE_COBRANCA", Value(n.especie), j.DBEdit11);
                 j.DBEdit11Exit();
             },
             &j.EspeciePagamento_OK,
             0},
            {"data de entrega vazia", [&j] { j.AdrockDBDateTimeEdit1Exit(); }, nullptr, 0},
            {"data de entrega",
             [&j] {
                 // Read when the step runs, from the record being inserted, so the date typed lies
                 // one day after that order's own issue date, well within the ten days allowed.
                 const QDateTime emissao
                     = j.Cabecalho().fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime();
                 j.CheckBox1->setChecked(true);
                 escreve(j, "DATA_ENTREGA", Value(emissao.addDays(1)));
                 j.AdrockDBDateTimeEdit1Exit();
             },
             &j.DataEntrega_OK,
             1},
            {"outra condição, depois do primeiro item",
             [&j, &n] {
                 escreve(j, "CODIGO_CONDICAO_PAGAMENTO", Value(n.outraCondicao), j.DBEdit6);
                 j.DBEdit6Exit();
             },
             &j.CondicaoPagamento_OK,
             1},
        };
    }

    /// Runs the order window on a new order started by the list's new-order command, as the
    /// scenario's user; answers the question of leaving an unsaved order with No.
    void novoPedido(const std::function<void(TF_DigitacaoPedidoDetalhe &)> &dentro,
                    const QString &origem = QStringLiteral("CA"))
    {
        c->comoAdministrador();
        TF_DigitacaoPedido &l = listaDoPedido(pedido(), origem);
        // As in naJanela, tells a window that did not open from one whose expectations held.
        bool abriu = false;
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
            abriu = true;
            auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
            dentro(j);
            // A save may have closed the window inside `dentro`. Pushing the answer only when it
            // is still open keeps an unused No from being left for a later question.
            if (j.isVisible()) {
                m_dialogs.pushAnswer(ui::Result::No);
                j.B_Sair->Click();
            }
            return ui::Result::Cancel;
        });
        // Starts the new order; the handler above runs within this call, while the locals it
        // refers to are alive.
        l.B_NovoClick();
        EXPECT_TRUE(abriu);
    }

    /// Counts the runs of the item window; each leaves with its new item dropped.
    int &contaJanelasDeItem()
    {
        // The handler stays registered after this method returns. It captures the fixture alone,
        // which outlives the test body, and must be in place before the header's last exit opens
        // the item window.
        m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalheProduto"), [this](QWidget *w) {
            ++janelasDeItem;
            // Cancels the new item before leaving, so the tests look at the header without having
            // to fill in an item.
            static_cast<TF_DigitacaoPedidoDetalheProduto *>(w)->MainTable->cancel();
            return ui::Result::Cancel;
        });
        // Returned by reference, so a test that binds it once sees the count grow while the window
        // runs.
        return janelasDeItem;
    }
    // Googletest builds a new fixture for each test, so the count starts at 0 in each.
    int janelasDeItem = 0;

    /// An entry invoice of the company for `cliente`, numbered 4711 series 1, of an occurrence
    /// category (one that a return invoice must have), in `situacao`.
    qint64 notaDeDevolucao(qint64 cliente, const QString &situacao)
    {
        // The flag on the category is what qualifies the invoice as a return invoice. Each call
        // creates a category of its own.
        const qint64 categoria = sql(QStringLiteral(
                                         "INSERT INTO nuvra_mat.categoria_nota_entrada "
                                         "(descricao, solicitar_boletim_ocorrencia) VALUES "
                                         "('DEVOLUCAO', 1) RETURNING "
                                         "sequencial_categoria_nota_entrada"))
                                     .toInt();
        // Returns the invoice's key, which the tests type into NOTA_DEVOLUCAO. The fixed number
        // and series reappear in the header as the text "Nota: 4711 Série: 1".
        return sql(QStringLiteral(
                       "INSERT INTO nuvra_mat.nota_entrada (codigo_empresa, numero_nota, serie, "
                       "data_livro, situacao, sequencial_categoria_nota_entrada, codigo_cliente, "
                       "nota_entrada) VALUES ($1, 4711, '1', localtimestamp(0), $2, $3, $4, 4711) "
                       "RETURNING sequencial_nota_entrada"),
                   {c->empresa, situacao, categoria, cliente})
            .toInt();
    }

    // Translates the code of a customer or an agent into the entity code that users type.
    qint64 codigoEntidade(const char *tabela, const char *chave, qint64 codigo)
    {
        // Table and column names cannot be bound as parameters, so they are spliced in and should
        // stay literals from the calling test; the code itself is bound.
        return sql(QStringLiteral("SELECT e.codigo_entidade FROM %1 t JOIN nuvra_ven.entidade e "
                                  "ON e.id_entidade = t.id_entidade WHERE t.%2 = $1")
                       .arg(QString::fromUtf8(tabela), QString::fromUtf8(chave)),
                   {codigo})
            .toInt();
    }
};

// Four settings lead the agent's exit to four different refusals. The agent belongs to no region
// or team the user could reach him by, so what varies is the kind of filter, the user's right to
// see orders and whether the order has a region.
TEST_F(CabecalhoJanelaTest, AgentRefusalsByRegionRightAndTeam)
{
    // The three region texts differ by a few words only, and those words tell which branch
    // refused. They are compared in full, so their wording and the carriage returns have to match
    // the window's exactly.
    const QString semRegiao = QStringLiteral(
        "Este representante não está relacionado com pelo menos uma região de venda ou \r"
        "não há permissões nas regiões de venda para o usuário ! ");
    const QString regiaoDoUsuario = QStringLiteral(
        "Este representante não está relacionado com pelo a região de venda ou \r"
        "não há permissões nas região de venda para o usuário ! ");
    const QString regiaoTodas = QStringLiteral(
        "Este representante não está relacionado com a região de venda ou \r"
        "não há permissões na região de venda para o usuário ! ");
    const QString equipe = QStringLiteral(
        "Este representante não existe ou não está relacionado\rcom a Equipe de Venda informada !");
    struct Caso
    {
        const char *nome;
        // Becomes the window's filter: R checks the agent by region, E by team.
        QString filtro;
        // Written to the employee's record after the window has opened.
        int visualizarPedidos;
        // When false, the order's region is emptied before the agent is typed.
        bool comRegiao;
        QString mensagem;
    };
    // Without a region the first text appears. With one, the right decides: 0 gives the text for
    // the user's own regions and 1 the text for all regions. Under E the region is not what the
    // message speaks of; the team is.
    const Caso casos[] = {
        {"sem região no pedido", QStringLiteral("R"), 0, false, semRegiao},
        {"região do pedido, só as do usuário", QStringLiteral("R"), 0, true, regiaoDoUsuario},
        {"região do pedido, todas as regiões", QStringLiteral("R"), 1, true, regiaoTodas},
        {"por equipe", QStringLiteral("E"), 1, false, equipe},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        c->comoAdministrador();
        // The list is opened under the same right in each case. The case's own value follows
        // inside the window, so a case with 0 affects the agent's exit and not the finding of the
        // order.
        sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET visualizar_pedidos = 1 "
                           "WHERE username = $1"),
            {c->usuario});
        // An agent in no region of any user and in no team of the user.
        const qint64 agente = c->representante();
        const qint64 p = pedido();
        const qint64 entidade = codigoEntidade("nuvra_fin.representante",
                                               "codigo_representante",
                                               agente);
        naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
            c->comoAdministrador();
            sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET visualizar_pedidos = $2 "
                               "WHERE username = $1"),
                {c->usuario, caso.visualizarPedidos});
            c->comoUsuario();
            // The right was changed after the list had been opened, so the list has to read it
            // again before the exit is tried.
            F_DigitacaoPedido->BuscaPermissaoUsuario();
            j.vFiltro_digitacao_pedido = caso.filtro;
            if (!caso.comRegiao)
                escreve(j, "SEQUENCIAL_REGIAO_VENDA", Value());
            // Goes into the record only; the edit is not passed, so the exit has the field's value
            // to work with.
            escreve(j, "CODIGO_ENTIDADE_REPRESENTANTE", Value(entidade));
            EXPECT_EQ(recusa([&] { j.DBEdit1Exit(); }).toStdString(), caso.mensagem.toStdString());
        });
    }
}

// The passing counterpart of the region refusals: with both links present, the entity code typed
// is turned into the agent's own code and the flag is raised.
TEST_F(CabecalhoJanelaTest, AgentInARegionOfTheUserFillsTheHeader)
{
    const qint64 p = pedido();
    // Agent and user are both linked to the region, since the check asks for a region they share.
    sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_representante (sequencial_regiao_venda, "
                       "codigo_representante) VALUES ($1, $2) ON CONFLICT DO NOTHING"),
        {c->regiaoPadrao, c->representantePadrao});
    sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_usuario (sequencial_regiao_venda, usuario) "
                       "VALUES ($1, $2) ON CONFLICT DO NOTHING"),
        {c->regiaoPadrao, c->usuario});
    const qint64 entidade = codigoEntidade("nuvra_fin.representante",
                                           "codigo_representante",
                                           c->representantePadrao);
    // With equal codes, an exit that copied the typed entity code into the agent's column would go
    // unnoticed by the comparison below.
    ASSERT_NE(entidade, c->representantePadrao) << "entity and agent codes must differ";
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        j.vFiltro_digitacao_pedido = QStringLiteral("R");
        // The order may already carry this very agent, so the column is emptied first; the value
        // found after the exit must then have come from it.
        escreve(j, "CODIGO_REPRESENTANTE", Value());
        escreve(j, "CODIGO_ENTIDADE_REPRESENTANTE", Value(entidade));
        EXPECT_EQ(recusa([&] { j.DBEdit1Exit(); }).toStdString(), "");
        EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("CODIGO_REPRESENTANTE")).asInteger(),
                  c->representantePadrao);
        EXPECT_TRUE(j.Agente_OK);
    });
}

// Zero is ignored, an unusable category is refused and lowers the flag, and a usable one fills the
// description and raises the flag.
TEST_F(CabecalhoJanelaTest, CategoryExit)
{
    c->comoAdministrador();
    // The three differ in one respect each: `aberta` is active and linked to the agent, `inativa`
    // is linked but inactive, and `alheia` is active but not linked.
    const qint64 aberta = c->categoria(QStringLiteral("VE"));
    const qint64 inativa = c->categoria(QStringLiteral("VE"));
    const qint64 alheia = c->categoria(QStringLiteral("VE"));
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET ativa = 0, descricao = 'INATIVA' "
                       "WHERE sequencial_categoria_pedido = $1"),
        {inativa});
    // The second column makes this category ask for a return invoice, which the last two
    // expectations of the test look at.
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET descricao = 'ABERTA', "
                       "faturamento_produto_falta = 1 WHERE sequencial_categoria_pedido = $1"),
        {aberta});
    for (const qint64 cat : {aberta, inativa})
        sql(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido_representante "
                           "(sequencial_categoria_pedido, codigo_representante) VALUES ($1, $2)"),
            {cat, c->representantePadrao});
    // The company's default species is taken, so the window's own species check stays quiet.
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET busca_especie_cobranca_venda = 1 "
                       "WHERE codigo_empresa = $1"),
        {c->empresa});
    // One text covers both reasons for refusal, so the inactive category and the unlinked one are
    // expected to give the same message.
    const QString naoLocalizada = QStringLiteral(
        "Categoria não localizada! Verifique se a Categoria pertence a este Cliente ou "
        "Representante, ou se está ativa!");
    const qint64 p = pedido();
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        j.vFiltroCategoriaVenda = 0;
        // 0 does nothing.
        escreve(j, "SEQUENCIAL_CATEGORIA_PEDIDO", Value(0), j.DBEdit3);
        // Raised by hand, so that an exit which ignores the zero can be told from one that lowers
        // the flag.
        j.Categoria_OK = true;
        EXPECT_EQ(recusa([&] { j.DBEdit3Exit(); }).toStdString(), "");
        EXPECT_TRUE(j.Categoria_OK);
        // The flag comes in raised from the step above, so the first pass shows that a refusal
        // lowers it; the second shows that it stays down.
        for (const qint64 cat : {inativa, alheia}) {
            escreve(j, "SEQUENCIAL_CATEGORIA_PEDIDO", Value(cat), j.DBEdit3);
            EXPECT_EQ(recusa([&] { j.DBEdit3Exit(); }).toStdString(), naoLocalizada.toStdString());
            EXPECT_FALSE(j.Categoria_OK);
        }
        escreve(j, "SEQUENCIAL_CATEGORIA_PEDIDO", Value(aberta), j.DBEdit3);
        EXPECT_EQ(recusa([&] { j.DBEdit3Exit(); }).toStdString(), "");
        EXPECT_TRUE(j.Categoria_OK);
        EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("DESCRICAO_CATEGORIA")).asString(),
                  QStringLiteral("ABERTA"));
        // The category asks for the return invoice.
        EXPECT_FALSE(j.NotaDevolucao_Ok);
        // isHidden tells whether the panel itself was hidden, while isVisible would also depend on
        // the tab or window around it being shown.
        EXPECT_TRUE(!j.pnlNotaDevolucao->isHidden());
    });
}

// A condition has to pass two tests: it must be authorised for the customer's situation and have
// instalments, and it must be allowed by the price table typed in the header. One case fails at
// each point and the last one passes.
TEST_F(CabecalhoJanelaTest, PaymentConditionExit)
{
    c->comoAdministrador();
    const qint64 situacao = c->chave();
    // Gives the order's customer a situation whose authorised conditions are exactly those linked
    // below.
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = $2 "
                       "WHERE codigo_cliente = $1"),
        {c->clientePadrao, situacao});
    const qint64 tabela = sql(QStringLiteral(
                                  "INSERT INTO nuvra_ven.tabela_preco (numero_tabela, "
                                  "descricao, codigo_empresa, tipo_preco) VALUES ($1, "
                                  "'TABELA', $2, 'CA') RETURNING sequencial_tabela_preco"),
                              {c->chave(), c->empresa})
                              .toInt();
    const qint64 numeroTabela = sql(QStringLiteral(
                                        "SELECT numero_tabela FROM nuvra_ven.tabela_preco "
                                        "WHERE sequencial_tabela_preco = $1"),
                                    {tabela})
                                    .toInt();
    // Assigns the code as well as returning it: calling it is what gives a condition a code that
    // can be typed, such as C57 for key 57.
    auto codigo = [&](qint64 condicao) {
        return sql(QStringLiteral(
                       "UPDATE nuvra_ven.condicao_pagamento SET codigo_condicao_pagamento "
                       "= 'C' || sequencial_condicao_pagamento WHERE "
                       "sequencial_condicao_pagamento = $1 RETURNING "
                       "codigo_condicao_pagamento"),
                   {condicao})
            .toString();
    };
    // `boa` satisfies everything. `foraDaTabela` is authorised but not listed for the table,
    // `semParcelas` is authorised but has no instalments, and `naoAutorizada` is left out of the
    // situation.
    const qint64 boa = c->condicao({30});
    const qint64 foraDaTabela = c->condicao({60});
    const qint64 semParcelas = c->condicao({});
    const qint64 naoAutorizada = c->condicao({90});
    for (const qint64 cond : {boa, foraDaTabela, semParcelas})
        sql(QStringLiteral("INSERT INTO nuvra_fin.condicao_situacao (sequencial_situacao_cliente, "
                           "sequencial_condicao_pagamento) VALUES ($1, $2)"),
            {situacao, cond});
    // One row is enough to restrict the table to the conditions listed for it. The tables of
    // preparaNovoCabecalho have no such rows, and their conditions pass. The insert names no
    // columns, so it depends on their order in the table.
    sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco_condicao VALUES ($1, $2)"),
        {tabela, boa});
    struct Caso
    {
        QString codigo;
        QString mensagem;
        bool ok;
    };
    // A typed 0 gives no message and still leaves the flag down. A condition without instalments
    // gets the same text as an unauthorised one. The good one must stay last, because the lookup
    // check further down takes its code from the end of this array.
    const Caso casos[] = {
        {QStringLiteral("0"), QString(), false},
        {codigo(naoAutorizada),
         QStringLiteral("Esta Condição de Pagamento não é autorizada para este Cliente!"),
         false},
        {codigo(semParcelas),
         QStringLiteral("Esta Condição de Pagamento não é autorizada para este Cliente!"),
         false},
        {codigo(foraDaTabela),
         QStringLiteral("Esta Condição de Pagamento não está cadastrada para a tabela de preço "
                        "informada !"),
         false},
        {codigo(boa), QString(), true},
    };
    const qint64 p = pedido();
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        // The table has to be in the header before any condition is tried, since the third refusal
        // is about that table.
        escreve(j, "NUMERO_TABELA", Value(numeroTabela));
        for (const Caso &caso : casos) {
            SCOPED_TRACE(caso.codigo.toStdString());
            // Lowered before each exit, so a raised flag can only come from the case being run.
            j.CondicaoPagamento_OK = false;
            escreve(j, "CODIGO_CONDICAO_PAGAMENTO", Value(caso.codigo), j.DBEdit6);
            EXPECT_EQ(recusa([&] { j.DBEdit6Exit(); }).toStdString(), caso.mensagem.toStdString());
            EXPECT_EQ(j.CondicaoPagamento_OK, caso.ok);
        }
        // The lookup lists the conditions that fit, with the typed table number bound.
        F_PesquisaGlobal5 = ui::create<TF_PesquisaGlobal5>(nullptr);
        // The lookup window was created here without an owner, so it is given the test's
        // connection before the button uses it.
        F_PesquisaGlobal5->Query->setDatabase(&DataBase());
        QStringList listadas;
        m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) {
            db::Query &q = *F_PesquisaGlobal5->Query;
            // The number must not appear in the statement's text, which shows that it is passed as
            // a parameter.
            EXPECT_FALSE(q.sqlText().contains(QString::number(numeroTabela)));
            // Column 1 of the lookup holds the condition's code, the same value a user would type.
            for (int r = 0; r < q.recordCount(); ++r)
                listadas << q.valueAt(r, 1).toString();
            return ui::Result::Cancel;
        });
        j.B_CondicaoPagamentoClick();
        // Exactly one code is expected: the lookup leaves out the three conditions that the exit
        // refuses.
        EXPECT_EQ(listadas, QStringList{casos[std::size(casos) - 1].codigo});
        // The global has no parent to free it, so the test deletes it and clears the pointer,
        // leaving no dangling address for a later user of the global.
        delete F_PesquisaGlobal5;
        F_PesquisaGlobal5 = nullptr;
    });
}

// The number contains letters and a hyphen, so it survives only where the value is handled as text
// from the exit to the column.
TEST_F(CabecalhoJanelaTest, CustomerOrderNumberOfADerivedOrderIsStoredAsText)
{
    const qint64 origem = pedido();
    const qint64 p = pedido();
    // Pointing at another order as its origin is what makes this order a derived one.
    sql(QStringLiteral("UPDATE nuvra_ven.pedido SET sequencial_pedido_origem = $2 WHERE "
                       "sequencial_pedido = $1"),
        {p, origem});
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        escreve(j, "PEDIDO_CLIENTE", Value(QStringLiteral("OC-1234")));
        j.DBEdit12Exit();
    });
    // The test calls the field's exit and no save, then reads the table once the window has
    // closed.
    EXPECT_EQ(sql(QStringLiteral("SELECT pedido_cliente FROM nuvra_ven.pedido WHERE "
                                 "sequencial_pedido = $1"),
                  {p})
                  .toString(),
              QStringLiteral("OC-1234"));
}

// Shows the precedence by adding stronger sources one at a time without removing the weaker: first
// the company's default, then the species of the customer's invoiced order, and finally the
// species marked as default on the customer himself.
TEST_F(CabecalhoJanelaTest, DefaultBillingSpecies)
{
    c->comoAdministrador();
    auto especie = [&] {
        return sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) VALUES "
                                  "('ESPECIE', 'CO') RETURNING id_especie_cobranca"))
            .toInt();
    };
    // Four separate species, so each answer identifies its source by its id alone.
    const qint64 padraoEmpresa = especie();
    const qint64 doUltimo = especie();
    const qint64 doCliente = especie();
    const qint64 doClientePadrao = especie();
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET id_especie_cobranca_padrao = $2 "
                       "WHERE codigo_empresa = $1"),
        {c->empresa, padraoEmpresa});
    const qint64 p = pedido();
    const double condicao = double(c->condicaoPadrao);
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        auto busca = [&] {
            // The window's method takes its codes as doubles, hence the casts; the result is cast
            // back so that it compares as an integer.
            return qint64(j.buscaEspecieCobrancaPadrao(double(c->empresa),
                                                       double(c->clientePadrao),
                                                       double(c->categoriaVenda),
                                                       condicao));
        };
        // The customer has no invoiced order and no species of his own yet, so the company's
        // default is the answer.
        EXPECT_EQ(busca(), padraoEmpresa);
        c->comoAdministrador();
        const qint64 faturado = pedido();
        // The order has to be in situation F and carry a species to count; from here on its
        // species wins over the company's default.
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET situacao = 'F', id_especie_cobranca = $2, "
                           "data_criacao = localtimestamp(0) WHERE sequencial_pedido = $1"),
            {faturado, doUltimo});
        EXPECT_EQ(busca(), doUltimo);
        // The unmarked species is inserted first and the marked one second. The answer is the
        // marked one, so having a species on the customer's list is not what decides here, but the
        // `padrao` value 1.
        for (const qint64 e : {doCliente, doClientePadrao})
            sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_cliente (codigo_cliente, "
                               "id_especie_cobranca, padrao) VALUES ($1, $2, $3)"),
                {c->clientePadrao, e, e == doClientePadrao ? 1 : 0});
        EXPECT_EQ(busca(), doClientePadrao);
        // Back to the user before the callback returns, because naJanela then closes the window in
        // whatever session is current.
        c->comoUsuario();
    });
}

// Runs the same consultation twice on one order: before an on-behalf customer is written, when the
// panel must stay hidden, and after a blocked one is written, when it must appear. In both runs
// the old letter has to be cleared.
TEST_F(CabecalhoJanelaTest, OnBehalfShipmentRegistryPanelFollowsTheBlocks)
{
    c->comoAdministrador();
    const qint64 remessa = c->cliente(QStringLiteral("11111111000191"));
    const qint64 p = pedido();
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET gerar_nota_remessa = 0 WHERE "
                       "sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    // The customer gets a block in his history, which is what the panel is expected to react to in
    // the second half.
    sql(QStringLiteral(
            "INSERT INTO nuvra_fin.historico_bloqueio_cliente (data, tipo, codigo_cliente, "
            "tipo_motivo) VALUES (localtimestamp(0), 'B', $1, 7)"),
        {remessa});
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        TF_DigitacaoPedido &l = *F_DigitacaoPedido;
        // A letter is written first, so that the field being null afterwards shows the call
        // cleared it.
        escreve(j, "SITUACAO_SEFAZ_REMESSA", Value(QStringLiteral("H")));
        l.ConsultaClienteNotaRemessaSituacaoSEFAZ();
        EXPECT_TRUE(l.MainTable->fieldByName(QStringLiteral("SITUACAO_SEFAZ_REMESSA")).isNull());
        EXPECT_FALSE(!j.tabRemessaContaOrdemPanelSituacaoSEFAZ->isHidden());
        // A category that issues no shipment invoice: no lookup, the letter cleared, the panel
        // following the customer's blocks.
        escreve(j, "CODIGO_CLIENTE_REMESSA", Value(remessa));
        escreve(j, "SITUACAO_SEFAZ_REMESSA", Value(QStringLiteral("H")));
        // Hidden by hand, so that a visible panel after the call can only be the call's doing.
        j.tabRemessaContaOrdemPanelSituacaoSEFAZ->hide();
        l.ConsultaClienteNotaRemessaSituacaoSEFAZ();
        EXPECT_TRUE(l.MainTable->fieldByName(QStringLiteral("SITUACAO_SEFAZ_REMESSA")).isNull());
        EXPECT_TRUE(!j.tabRemessaContaOrdemPanelSituacaoSEFAZ->isHidden());
    });
}

// Covers two effects of saving: the check of the delivery limit, which refuses the save and leaves
// the record in edit, and the locking of the price table after a post.
TEST_F(CabecalhoJanelaTest, PostingLocksThePriceTableAndChecksTheDeliveryLimit)
{
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET dias_maximo_entrega = 2, "
                       "tipo_dias_maximo_entrega = 'C' WHERE codigo_empresa = $1"),
        {c->empresa});
    const qint64 p = pedido();
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        const QDateTime emissao
            = j.Cabecalho().fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime();
        j.CheckBox1->setChecked(true);
        // Three days after the issue against a limit of two, so the date is just over it; the
        // message names the 2 taken from the parameter.
        escreve(j, "DATA_ENTREGA", Value(emissao.addDays(3)));
        F_DigitacaoPedido->vSelecao = false;
        EXPECT_EQ(recusa([&] { j.Grava(); }).toStdString(),
                  "Data de Entrega ultrapassou o limite permitido de 2 dias! Verificar o Parametro "
                  "\"Dias Máximo Entrega\" nos cadastro de Parametro Comercial!");
        EXPECT_NE(j.Cabecalho().state(), db::DataSetState::Browse)
            << "the refused save keeps the edit";
        // A post that passes locks the price table.
        j.CheckBox1->setChecked(false);
        F_DigitacaoPedido->vSelecao = false;
        // The list's after-post handler is called directly, so the locking is tested on its own,
        // with no need for the refused record to be stored.
        F_DigitacaoPedido->MainTableAfterPost();
        // The edit and its lookup button are both checked, since either would let the user change
        // the table.
        EXPECT_FALSE(j.DBEdit5->isEnabled());
        EXPECT_FALSE(j.B_TabelaPreco->isEnabled());
    });
}

// Each case starts from a customer with complete data and spoils one thing, so the message points
// at the one check that failed. All the customers are tried in the same window, one after another.
TEST_F(CabecalhoJanelaTest, CustomerExitRefusals)
{
    struct Caso
    {
        const char *nome;
        QString filtro;
        std::function<void(const ClienteTeste &)> ajusta;
        QString mensagem;
    };
    // Wraps the fixture's call and drops its result. The lambdas below hold it by reference, so it
    // must be declared before the array and in the same scope.
    auto sql_ = [this](const QString &texto, const std::vector<Value> &p) { sql(texto, p); };
    const Caso casos[] = {
        {"por equipe, cliente de outro agente",
         QStringLiteral("E"),
         [&](const ClienteTeste &n) {
             sql_(QStringLiteral(
                      "DELETE FROM nuvra_fin.cliente_representante WHERE codigo_cliente = $1"),
                  {n.codigo});
         },
         QStringLiteral("Este Cliente não é deste Representante!")},
        {"por região, cliente fora das regiões do agente",
         QStringLiteral("R"),
         [&](const ClienteTeste &n) {
             // The customer stays linked to the agent and only his region changes; under the
             // filter R that link does not save him.
             sql_(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_regiao_venda = $2 WHERE "
                                 "codigo_cliente = $1"),
                  {n.codigo, c->regiao()});
         },
         QStringLiteral(
             "Este Cliente não é deste Representante ou o Cliente não pertence a Região de "
             "Venda informada!")},
        {"sem CEP na entidade",
         QStringLiteral("E"),
         [&](const ClienteTeste &n) {
             // Empties the postal code on the entity alone. The customer's own copy is spoilt by a
             // separate case further down, because the window checks the two independently and
             // with different texts.
             sql_(QStringLiteral(
                      "UPDATE nuvra_ven.entidade SET cep = NULL WHERE codigo_entidade = $1"),
                  {n.entidade});
         },
         QStringLiteral(
             "Verifique o cadastro de entidade!\rCEP da entidade do cliente não informado!")},
        {"CEP sem cidade",
         QStringLiteral("E"),
         [&](const ClienteTeste &n) {
             // novoCliente creates codes ending in -000, so this one does not come from there and
             // leads to no city.
             sql_(QStringLiteral(
                      "UPDATE nuvra_ven.entidade SET cep = '99999-999' WHERE codigo_entidade = $1"),
                  {n.entidade});
         },
         QStringLiteral(
             "Verifique o cadastro de CEP!\rCidade não informada para o CEP da entidade do "
             "cliente!\rCEP: 99999-999")},
        {"cidade sem código IBGE",
         QStringLiteral("E"),
         [&](const ClienteTeste &n) {
             // The city is reached as the window's data links it, from the customer to the entity,
             // by the dashed postal code and on to the city. Each customer has a city of his own,
             // so the other cases keep theirs.
             sql_(QStringLiteral(
                      "UPDATE nuvra_fin.cidade SET codigo_municipio_ibge = NULL, descricao = "
                      "'SEM IBGE' WHERE id_cidade = (SELECT ce.codigo_cidade FROM nuvra_fin.cep ce "
                      "JOIN nuvra_ven.entidade e ON e.cep = ce.cep JOIN nuvra_fin.cliente cl ON "
                      "cl.id_entidade = e.id_entidade WHERE cl.codigo_cliente = $1)"),
                  {n.codigo});
         },
         QStringLiteral("Verifique o cadastro de cidade!\rCódigo do município no IBGE não "
                        "informado!\rCidade: ")},
        {"sem CEP no cliente",
         QStringLiteral("E"),
         [&](const ClienteTeste &n) {
             sql_(QStringLiteral(
                      "UPDATE nuvra_fin.cliente SET cep = NULL WHERE codigo_cliente = $1"),
                  {n.codigo});
         },
         QStringLiteral("Verifique o detalhe do cliente no cadastro de entidade!\rCEP do cliente "
                        "não informado!")},
        {"cliente sem região",
         QStringLiteral("E"),
         [&](const ClienteTeste &n) {
             sql_(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_regiao_venda = NULL "
                                 "WHERE codigo_cliente = $1"),
                  {n.codigo});
         },
         QStringLiteral(
             " Este cliente não tem uma região de venda cadastrada.\r Cadastre uma região para o "
             "cliente ou informe uma região \r na tela de seleção de pedidos.")},
        {"cliente inativo, depois de tudo preenchido",
         QStringLiteral("E"),
         [&](const ClienteTeste &n) {
             // An inactive entity with otherwise complete data. This refusal comes after the
             // header has been filled, which the last pass of the loop checks.
             sql_(QStringLiteral(
                      "UPDATE nuvra_ven.entidade SET ativa = 0 WHERE codigo_entidade = $1"),
                  {n.entidade});
         },
         QStringLiteral(
             "Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o Cadastro de "
             "Entidades! ")},
    };
    const qint64 p = pedido();
    std::vector<ClienteTeste> clientes;
    // Created before the window opens, in the order of the cases, so the same index finds the case
    // and its customer.
    for (const Caso &caso : casos)
        clientes.push_back(novoCliente(caso.ajusta));
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        for (size_t i = 0; i < std::size(casos); ++i) {
            const Caso &caso = casos[i];
            SCOPED_TRACE(caso.nome);
            j.vFiltro_digitacao_pedido = caso.filtro;
            // The record is shared by the whole loop and an earlier customer may have changed its
            // region, so it is set again before each one.
            escreve(j, "SEQUENCIAL_REGIAO_VENDA", Value(c->regiaoPadrao));
            const QString texto = saiDoCliente(j, clientes[i]);
            // Only the beginning is compared, because the text about the IBGE code goes on with
            // the name of the city.
            EXPECT_TRUE(texto.startsWith(caso.mensagem)) << texto.toStdString();
            // Index 1 is the refusal by region, which also empties the code typed. The number
            // depends on the order of the cases above.
            if (i == 1) {
                EXPECT_TRUE(
                    j.Cabecalho().fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).isNull());
            }
            // The inactive customer must stay the last case for this check to look at the right
            // one.
            if (i + 1 == std::size(casos)) {
                // Everything was filled before the refusal, and stays.
                EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE")).asInteger(),
                          clientes[i].codigo);
            }
        }
    });
}

// The reverse of preparaNovoCabecalho: with one category, one price table, one condition and one
// species available, leaving the customer's field is enough to fill all four and raise their
// flags.
TEST_F(CabecalhoJanelaTest, CustomerExitFillsTheDefaults)
{
    c->comoAdministrador();
    const qint64 situacao = c->chave();
    const qint64 categoria = c->categoria(QStringLiteral("VE"));
    sql(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido_representante "
                       "(sequencial_categoria_pedido, codigo_representante) VALUES ($1, $2)"),
        {categoria, c->representantePadrao});
    const qint64 tabela
        = sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco (numero_tabela, "
                             "descricao, codigo_empresa, tipo_preco) VALUES ($1, "
                             "'TABELA DO CLIENTE', $2, 'UN') RETURNING sequencial_tabela_preco"),
              {c->chave(), c->empresa})
              .toInt();
    const qint64 condicao = c->condicao({30});
    sql(QStringLiteral("UPDATE nuvra_ven.condicao_pagamento SET codigo_condicao_pagamento = 'C' || "
                       "sequencial_condicao_pagamento WHERE sequencial_condicao_pagamento = $1"),
        {condicao});
    sql(QStringLiteral("INSERT INTO nuvra_fin.condicao_situacao (sequencial_situacao_cliente, "
                       "sequencial_condicao_pagamento) VALUES ($1, $2)"),
        {situacao, condicao});
    const qint64 especie = sql(QStringLiteral(
                                   "INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                   "VALUES ('BOLETO', 'CO') RETURNING id_especie_cobranca"))
                               .toInt();
    // The situation, the table and the species are tied to the customer here; the condition
    // reaches him through the situation. Each of them exists once for him, which is what makes it
    // a default.
    const ClienteTeste cliente = novoCliente([&](const ClienteTeste &n) {
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET sequencial_situacao_cliente = $2 WHERE "
                           "codigo_cliente = $1"),
            {n.codigo, situacao});
        sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_tabela_preco (codigo_cliente, "
                           "sequencial_tabela_preco) VALUES ($1, $2)"),
            {n.codigo, tabela});
        sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_cliente (codigo_cliente, "
                           "id_especie_cobranca) VALUES ($1, $2)"),
            {n.codigo, especie});
    });
    // If the codes were equal, the check on CODIGO_CLIENTE could not tell the customer's code from
    // the entity code typed.
    ASSERT_NE(cliente.entidade, cliente.codigo);
    // novoCliente left the session with the user, and more preparation follows.
    c->comoAdministrador();
    // The company's default species is taken, so the window's own species check stays quiet.
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET busca_especie_cobranca_venda = 1 "
                       "WHERE codigo_empresa = $1"),
        {c->empresa});
    const qint64 p = pedido();
    // The category above stays the agent's only one.
    sql(QStringLiteral("DELETE FROM nuvra_ven.categoria_pedido_representante WHERE "
                       "sequencial_categoria_pedido = $1 AND codigo_representante = $2"),
        {c->categoriaVenda, c->representantePadrao});
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        j.vFiltro_digitacao_pedido = QStringLiteral("E");
        j.vFiltroCategoriaVenda = 0;
        // Category and table are emptied, so what is found afterwards was filled by the exit. The
        // condition and the species need no emptying, as they are compared with keys created in
        // this test.
        escreve(j, "SEQUENCIAL_CATEGORIA_PEDIDO", Value());
        escreve(j, "NUMERO_TABELA", Value());
        EXPECT_EQ(saiDoCliente(j, cliente).toStdString(), "");
        db::Query &cab = j.Cabecalho();
        auto valor = [&](const char *nome) {
            return cab.fieldByName(QString::fromUtf8(nome)).value();
        };
        EXPECT_EQ(valor("CODIGO_CLIENTE").toInt(), cliente.codigo);
        EXPECT_EQ(valor("SEQUENCIAL_CATEGORIA_PEDIDO").toInt(), categoria);
        EXPECT_EQ(valor("DESCRICAO_TABELA_PRECO").toString(), QStringLiteral("TABELA DO CLIENTE"));
        EXPECT_EQ(valor("SEQUENCIAL_CONDICAO_PAGAMENTO").toInt(), condicao);
        EXPECT_EQ(valor("ID_ESPECIE_COBRANCA").toInt(), especie);
        EXPECT_TRUE(j.Cliente_OK);
        EXPECT_TRUE(j.Categoria_OK);
        EXPECT_TRUE(j.TabelaPreco_OK);
        EXPECT_TRUE(j.CondicaoPagamento_OK);
        // One table and one condition of his own: both fields are locked.
        EXPECT_FALSE(j.DBEdit5->isEnabled());
        // The condition is locked like the table: where there is one choice there is nothing for
        // the user to type.
        EXPECT_FALSE(j.DBEdit6->isEnabled());
    });
}

// A change saved from the order window leaves its audit row, with the order as the list showed it,
// when the audit is on; only the first save of the change writes it. With the audit off, none.
// (The order's key is its number, so its rows are this test's alone.)
TEST_F(CabecalhoJanelaTest, ASavedChangeLeavesItsAuditRowWhenTheAuditIsOn)
{
    // One order serves both passes, with the audit off first. In the other order the row written
    // with the audit on would still be there and spoil the count of 0.
    const qint64 p = pedido();
    for (const int auditoria : {0, 1}) {
        SCOPED_TRACE(auditoria);
        c->comoAdministrador();
        // Changed before the window is opened, so the setting is in place for both saves of the
        // pass.
        sql(QStringLiteral("UPDATE nuvra.config_nuvra SET ativa_log_auditoria = $1"),
            {Value(auditoria)});
        naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
            // Two saves in one window, each with a text that differs from the stored one. In the
            // second pass too the first text is a change, since the first pass ended with
            // "Entregar tarde".
            for (const char *texto : {"Entregar cedo", "Entregar tarde"}) {
                escreve(j, "OBS_CONT", Value(QString::fromUtf8(texto)));
                EXPECT_EQ(gravaSemFechar(j).toStdString(), "");
            }
        });
        c->comoAdministrador();
        // The hyphen after the number closes it off, so order 12 does not also match the row of
        // order 123. The setting itself serves as the expected count: 0 rows when off, and 1 when
        // on despite the two saves.
        EXPECT_EQ(sql(QStringLiteral("SELECT count(*) FROM nuvra.log_nuvra WHERE form = "
                                     "'F_DigitacaoPedido' AND action = 'Alteração' AND "
                                     "observacao LIKE '(Alteração): Pedido: ' || $1 || ' - %'"),
                      {p})
                      .toInt(),
                  auditoria);
    }
}

// The customer's own price tables are offered by their number, a cancelled one too, through their
// statement upper-cased by the letters a to z: the accented letters of the captions keep their
// case. The same statement serves the header's lookup and the item window.
TEST_F(CabecalhoJanelaTest, TheCustomersOwnPriceTablesByNumberWithTheirUpperCasedCaptions)
{
    c->comoAdministrador();
    const qint64 primeiro = c->chave();
    // Inserted as the third, the first and the second number, so that a result in ascending order
    // comes from the statement and not from the order of insertion. The middle one is the
    // cancelled table.
    for (const qint64 numero : {primeiro + 2, primeiro, primeiro + 1}) {
        const qint64 tabela = sql(QStringLiteral("INSERT INTO nuvra_ven.tabela_preco "
                                                 "(numero_tabela, descricao, codigo_empresa, "
                                                 "tipo_preco, cancelado) VALUES ($1, 'TABELA', "
                                                 "$2, 'UN', $3) RETURNING "
                                                 "sequencial_tabela_preco"),
                                  {numero, c->empresa, Value(numero == primeiro + 1 ? 1 : 0)})
                                  .toInt();
        sql(QStringLiteral("INSERT INTO nuvra_fin.cliente_tabela_preco (codigo_cliente, "
                           "sequencial_tabela_preco) VALUES ($1, $2)"),
            {c->clientePadrao, tabela});
    }
    const qint64 p = pedido();
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        for (const char *tipo : {"L", "P"}) {
            SCOPED_TRACE(tipo);
            const QString texto = j.alimentaSqlTabelaPreco(QString::fromUtf8(tipo));
            // Only a to z are raised, so the caption "Descrição" keeps its ç and ã in lower case.
            // An upper-casing that knows accents would change the column names the callers see.
            EXPECT_TRUE(texto.contains(QStringLiteral("\"DESCRIçãO\", T.NUMERO_TABELA \"NúMERO\"")))
                << texto.toStdString();
            // The customer's code must already be in the text in place of the parameter, because
            // the statement is executed below as it stands.
            EXPECT_FALSE(texto.contains(QStringLiteral(":CODIGO_CLIENTE")));
            const db::Result r = DataBase().exec(texto);
            ASSERT_EQ(r.rowCount(), 3);
            EXPECT_EQ(r.columnName(0), QStringLiteral("DESCRIçãO"));
            EXPECT_EQ(r.columnName(1), QStringLiteral("NúMERO"));
            // Ascending numbers without a gap: the cancelled table, first number plus one, has to
            // be among them.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(r.value(i, 1).toInt(), primeiro + i);
        }
    });
}

// Two fields that refer to other records: the on-behalf customer, who is checked against the
// order's agent, and the return invoice, which is checked against the order's customer.
TEST_F(CabecalhoJanelaTest, OnBehalfCustomerAndReturnInvoice)
{
    const ClienteTeste vivo = novoCliente();
    // The link to the agent still exists but carries an exclusion date, so the lookup has to
    // respect that date and not just the row's presence.
    const ClienteTeste semVinculo = novoCliente([&](const ClienteTeste &n) {
        sql(QStringLiteral(
                "UPDATE nuvra_fin.cliente_representante SET data_exclusao = localtimestamp(0) "
                "WHERE codigo_cliente = $1"),
            {n.codigo});
    });
    c->comoAdministrador();
    // One invoice passes and two fail for one reason each: `fechada` belongs to the right customer
    // but is in situation F, and `deOutro` is open but belongs to someone else.
    const qint64 aberta = notaDeDevolucao(vivo.codigo, QStringLiteral("N"));
    const qint64 fechada = notaDeDevolucao(vivo.codigo, QStringLiteral("F"));
    const qint64 deOutro = notaDeDevolucao(semVinculo.codigo, QStringLiteral("N"));
    const qint64 p = pedido();
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        // The on-behalf customer must be a live customer of the order's agent.
        escreve(j, "CODIGO_CLIENTE_REMESSA", Value(semVinculo.codigo));
        // Called without recusa, as this refusal shows its message, empties the field and returns
        // normally instead of aborting.
        j.DBEdit15Exit();
        ASSERT_FALSE(m_dialogs.messages().isEmpty());
        EXPECT_EQ(m_dialogs.messages().last().text, QStringLiteral("Cliente não Encontrado"));
        EXPECT_TRUE(j.Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE_REMESSA")).isNull());
        escreve(j, "CODIGO_CLIENTE_REMESSA", Value(vivo.codigo));
        EXPECT_EQ(recusa([&] { j.DBEdit15Exit(); }).toStdString(), "");
        // The name being filled shows that the customer was really looked up, beyond the mere lack
        // of a message.
        EXPECT_FALSE(j.Cabecalho().fieldByName(QStringLiteral("RAZAO_CLIENTE_REMESSA")).isNull());
        // The return invoice must be open, of an occurrence category and of the order's customer.
        escreve(j, "CODIGO_CLIENTE", Value(vivo.codigo));
        const std::string recusada
            = "Atenção! Nota de Devolução não está aberta ou não pertence ao cliente "
              "informado neste pedido! Por favor Verifique!";
        for (const qint64 nota : {fechada, deOutro}) {
            escreve(j, "NOTA_DEVOLUCAO", Value(nota));
            EXPECT_EQ(recusa([&] { j.DBNotaDevolucaoExit(); }).toStdString(), recusada);
            EXPECT_FALSE(j.NotaDevolucao_Ok);
        }
        escreve(j, "NOTA_DEVOLUCAO", Value(aberta));
        EXPECT_EQ(recusa([&] { j.DBNotaDevolucaoExit(); }).toStdString(), "");
        EXPECT_TRUE(j.NotaDevolucao_Ok);
        // Number and series of the invoice are shown to the user in place of the key he typed.
        EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("DESC_ENTRADA_DEV")).asString(),
                  QStringLiteral("Nota: 4711 Série: 1"));
    });
}

// Saves twice in one window and then compares the stored row with what was written last.
TEST_F(CabecalhoJanelaTest, SavingPlainHeaderFieldsStoresThemAndASecondSaveFindsTheOrderAgain)
{
    const qint64 p = pedido();
    // Reads one column straight from the table, so the final checks do not depend on what the
    // window still holds in memory.
    const auto coluna = [&](const char *nome) {
        return sql(QStringLiteral("SELECT %1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1")
                       .arg(QString::fromUtf8(nome)),
                   {p});
    };
    QDateTime entrega;
    naJanela(p, [&](TF_DigitacaoPedidoDetalhe &j) {
        entrega = j.Cabecalho().fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime().addDays(1);
        escreve(j, "DATA_ENTREGA", Value(entrega));
        escreve(j, "OBS_CONT", Value(QStringLiteral("Entregar pela manhã")));
        // The remark is edited through a dataset of its own, yet ends up in the `observacao`
        // column of the same order row. It needs its own switch to edit, because escreve deals
        // with the header alone.
        db::Query &obs = *F_DigitacaoPedido->Q_Observacoes;
        if (obs.state() == db::DataSetState::Browse)
            obs.edit();
        obs.fieldByName(QStringLiteral("OBSERVACAO")).setValue(Value(QStringLiteral("Portaria 2")));
        EXPECT_NO_THROW(j.Grava());
        // The saved row is the cache's new original: the next save still finds it by its key.
        escreve(j, "OBS_CONT", Value(QStringLiteral("Entregar à tarde")));
        EXPECT_NO_THROW(j.Grava());
    });
    EXPECT_EQ(coluna("data_entrega").toDateTime(), entrega);
    EXPECT_EQ(coluna("obs_cont").toString(), QStringLiteral("Entregar à tarde"));
    // The remark was written before the first save and not touched again, so this also shows that
    // the second save leaves it in place.
    EXPECT_EQ(coluna("observacao").toString(), QStringLiteral("Portaria 2"));
}

// A new order goes to its first item by itself: each header exit that passes while the order is
// being inserted tests every validity flag, and the item window opens only when the last one turns
// True; once the header was saved for the item, later exits that pass open nothing.
TEST_F(CabecalhoJanelaTest, NewOrderStartsItsFirstItemOnceWhenTheLastFlagTurnsTrue)
{
    const NovoCabecalho n = preparaNovoCabecalho();
    // A reference to the counter, so the comparisons inside the callback see its current value.
    // The item window's handler is registered by the same call, before the new order starts.
    const int &itens = contaJanelasDeItem();
    novoPedido([&](TF_DigitacaoPedidoDetalhe &j) {
        // The first item is started by itself only while the order is being inserted, so a record
        // in another state would make the steps below meaningless.
        ASSERT_EQ(j.Cabecalho().state(), db::DataSetState::Insert);
        ASSERT_FALSE(j.DataEntrega_OK) << "export layout 3 requires the delivery date";
        const std::vector<Passo> passos = passosDoCabecalho(j, n);
        for (const Passo &passo : passos) {
            SCOPED_TRACE(passo.nome);
            EXPECT_EQ(recusa(passo.saida).toStdString(), "");
            if (passo.flag != nullptr) {
                EXPECT_TRUE(*passo.flag);
            }
            // Compared after each step, which pins the opening to the delivery date and not merely
            // to somewhere in the sequence.
            EXPECT_EQ(itens, passo.janelas);
        }
        EXPECT_EQ(j.Cabecalho().fieldByName(QStringLiteral("CODIGO_CLIENTE")).asInteger(),
                  n.cliente.codigo);
    });
    // Checked again after the window has closed, so that leaving it has not opened the item window
    // a second time.
    EXPECT_EQ(itens, 1);
}

// A new order of a returns report ("BO") shows, once its first item is started, the item popup's
// re-invoicing entries (the popup's separators count among its entries).
TEST_F(CabecalhoJanelaTest, NewOrderOfAReturnsReportShowsTheReinvoicingEntriesWithItsFirstItem)
{
    const NovoCabecalho n = preparaNovoCabecalho();
    const int &itens = contaJanelasDeItem();
    novoPedido(
        [&](TF_DigitacaoPedidoDetalhe &j) {
            const QList<QAction *> entradas = j.PopupMenu5->actions();
            ASSERT_EQ(entradas.size(), 9);
            // All entries are hidden first, so whatever is visible after the steps was shown by
            // starting the item.
            for (QAction *a : entradas)
                a->setVisible(false);
            for (const Passo &passo : passosDoCabecalho(j, n)) {
                SCOPED_TRACE(passo.nome);
                EXPECT_EQ(recusa(passo.saida).toStdString(), "");
            }
            ASSERT_EQ(itens, 1);
            QStringList visiveis;
            // A separator has no text, so one that became visible would add an empty string to the
            // list and fail the comparison.
            for (QAction *a : entradas)
                if (a->isVisible())
                    visiveis << a->text();
            EXPECT_EQ(visiveis,
                      (QStringList{QStringLiteral("Incluir Produto do Boletim Ocorrência"),
                                   QStringLiteral("Incluir Produto Composição")}));
            // Asks whether the box would show if the window does, which leaves out the state of
            // the window itself.
            EXPECT_TRUE(j.gbAdicionaItensBO->isVisibleTo(&j));
        },
        QStringLiteral("BO"));
}

// A category that asks for the return invoice holds the first item back until the invoice's key
// has passed, even when every other field, the delivery date last, has.
TEST_F(CabecalhoJanelaTest, NewOrderWaitsForTheReturnInvoiceItsCategoryAsksFor)
{
    const NovoCabecalho n = preparaNovoCabecalho();
    // preparaNovoCabecalho ends in the user's session, and the category still has to be changed.
    c->comoAdministrador();
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET faturamento_produto_falta = 1 "
                       "WHERE sequencial_categoria_pedido = $1"),
        {n.categoria});
    const qint64 nota = notaDeDevolucao(n.cliente.codigo, QStringLiteral("N"));
    const int &itens = contaJanelasDeItem();
    novoPedido([&](TF_DigitacaoPedidoDetalhe &j) {
        std::vector<Passo> passos = passosDoCabecalho(j, n);
        // Its exit is meant to follow the first item, which in this test has not been started by
        // then.
        passos.pop_back(); // the exit after the first item
        for (const Passo &passo : passos) {
            SCOPED_TRACE(passo.nome);
            EXPECT_EQ(recusa(passo.saida).toStdString(), "");
            // A plain 0 and not the step's own total, which would be 1 at the delivery date: here
            // that step must no longer open the item window.
            EXPECT_EQ(itens, 0);
        }
        EXPECT_FALSE(j.NotaDevolucao_Ok);
        escreve(j, "NOTA_DEVOLUCAO", Value(nota), j.DBNotaDevolucao);
        // With the other flags already raised, the invoice's exit is the one that completes the
        // header and opens the item window.
        EXPECT_EQ(recusa([&] { j.DBNotaDevolucaoExit(); }).toStdString(), "");
        EXPECT_TRUE(j.NotaDevolucao_Ok);
        EXPECT_EQ(itens, 1);
    });
}

// The header of a new order, saved by the window's own save after its first item was left, is
// stored with what was typed; a change saved again from the window finds the row by its key.
TEST_F(CabecalhoJanelaTest, NewOrderHeaderSavedThroughTheWindowIsStoredAndSavedAgain)
{
    const NovoCabecalho n = preparaNovoCabecalho();
    const int &itens = contaJanelasDeItem();
    qint64 novo = 0;
    QDateTime emissao;
    QDateTime entrega;
    // Holds `novo` by reference, so it may be defined while that is still 0; it is called after
    // the window has supplied the key.
    const auto coluna = [&](const char *nome) {
        return sql(QStringLiteral("SELECT %1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1")
                       .arg(QString::fromUtf8(nome)),
                   {novo});
    };
    novoPedido([&](TF_DigitacaoPedidoDetalhe &j) {
        // The key is already in the record while it is being inserted, and is kept here to find
        // the row after the window is gone.
        novo = j.Cabecalho().fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger();
        for (const Passo &passo : passosDoCabecalho(j, n)) {
            SCOPED_TRACE(passo.nome);
            EXPECT_EQ(recusa(passo.saida).toStdString(), "");
        }
        ASSERT_EQ(itens, 1);
        // The issue date is kept because the list is later narrowed by it to find this order
        // again.
        emissao = j.Cabecalho().fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime();
        entrega = j.Cabecalho().fieldByName(QStringLiteral("DATA_ENTREGA")).asDateTime();
        escreve(j, "OBS_CONT", Value(QStringLiteral("Entregar pela manhã")));
        db::Query &obs = *F_DigitacaoPedido->Q_Observacoes;
        if (obs.state() == db::DataSetState::Browse)
            obs.edit();
        obs.fieldByName(QStringLiteral("OBSERVACAO")).setValue(Value(QStringLiteral("Portaria 2")));
        EXPECT_EQ(gravaSemFechar(j).toStdString(), "");
        // Saving a new order closes the window, so novoPedido finds it hidden and does not press
        // the exit button.
        EXPECT_FALSE(j.isVisible());
    });
    ASSERT_NE(novo, 0);
    c->comoAdministrador();
    EXPECT_EQ(coluna("codigo_representante").toInt(), c->representantePadrao);
    EXPECT_EQ(coluna("codigo_cliente").toInt(), n.cliente.codigo);
    EXPECT_EQ(coluna("sequencial_categoria_pedido").toInt(), n.categoria);
    EXPECT_EQ(coluna("sequencial_regiao_venda").toInt(), c->regiaoPadrao);
    // The row holds the condition's key, so it is translated to the code for the comparison. The
    // 60-day condition is expected because the last step typed it over the first.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT codigo_condicao_pagamento FROM nuvra_ven.condicao_pagamento "
                      "WHERE sequencial_condicao_pagamento = $1"),
                  {coluna("sequencial_condicao_pagamento")})
                  .toString(),
              n.outraCondicao);
    EXPECT_EQ(coluna("id_especie_cobranca").toInt(), n.especie);
    EXPECT_EQ(coluna("data_entrega").toDateTime(), entrega);
    EXPECT_EQ(coluna("obs_cont").toString(), QStringLiteral("Entregar pela manhã"));
    EXPECT_EQ(coluna("observacao").toString(), QStringLiteral("Portaria 2"));

    // Opened again from the list, a changed field is saved over the same row.
    TF_DigitacaoPedido &l = abreLista();
    l.origem = QStringLiteral("CA");
    // Narrowed by the order's own issue date, whereas naJanela uses the scenario's day; this is
    // why the window is opened here without that helper.
    estreita(l, novo, c->empresa, Value(emissao));
    ASSERT_EQ(l.MainTable->recordCount(), 1);
    bool abriu = false;
    m_dialogs.onModal(QStringLiteral("F_DigitacaoPedidoDetalhe"), [&](QWidget *w) {
        abriu = true;
        auto &j = *static_cast<TF_DigitacaoPedidoDetalhe *>(w);
        escreve(j, "OBS_CONT", Value(QStringLiteral("Entregar à tarde")));
        EXPECT_EQ(gravaSemFechar(j).toStdString(), "");
        return ui::Result::Cancel;
    });
    l.B_AlteraClick();
    EXPECT_TRUE(abriu);
    c->comoAdministrador();
    EXPECT_EQ(coluna("obs_cont").toString(), QStringLiteral("Entregar à tarde"));
    // The remark was not touched in this second round and has to survive the save of another
    // field.
    EXPECT_EQ(coluna("observacao").toString(), QStringLiteral("Portaria 2"));
}

// "&Grava" pressed while the last header field still has the focus: leaving the field within the
// save starts the first item, which stores the new order, and the save then goes on over that row.
TEST_F(CabecalhoJanelaTest, NewOrderSavedFromItsLastFieldStartsTheFirstItemAndSavesTheSameRow)
{
    const NovoCabecalho n = preparaNovoCabecalho();
    const int &itens = contaJanelasDeItem();
    qint64 novo = 0;
    QDateTime entrega;
    novoPedido([&](TF_DigitacaoPedidoDetalhe &j) {
        j.activateWindow();
        // Focus is part of what is tested, and a window that is not active does not give its edits
        // the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
        novo = j.Cabecalho().fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).asInteger();
        std::vector<Passo> passos = passosDoCabecalho(j, n);
        // Leaves seven of the nine steps, ending with the exit of the empty delivery date.
        passos.resize(passos.size() - 2); // up to the delivery date, left below by the save
        for (const Passo &passo : passos) {
            SCOPED_TRACE(passo.nome);
            EXPECT_EQ(recusa(passo.saida).toStdString(), "");
        }
        j.CheckBox1->setChecked(true);
        // A disabled widget cannot take the focus, and without it the save would have no field to
        // leave.
        j.AdrockDBDateTimeEdit1->setEnabled(true);
        j.setActiveControl(j.AdrockDBDateTimeEdit1);
        entrega = j.Cabecalho().fieldByName(QStringLiteral("DATA_EMISSAO")).asDateTime().addDays(1);
        // Only the value is written. The exit is not called, so it remains for the save to trigger
        // it.
        escreve(j, "DATA_ENTREGA", Value(entrega));
        escreve(j, "OBS_CONT", Value(QStringLiteral("Entregar pela manhã")));
        EXPECT_EQ(itens, 0);
        // The helper accepts just the question of closing the order, so an error raised while the
        // item starts or the save continues would show up here.
        EXPECT_EQ(gravaSemFechar(j).toStdString(), "");
        // The count was 0 before the save and is 1 after it, so the item window was opened from
        // within the save.
        EXPECT_EQ(itens, 1);
        EXPECT_FALSE(j.isVisible());
    });
    c->comoAdministrador();
    // A row counts only if it has both the date left by the save and the text written before it,
    // so the header stored for the item and the later save must have reached the same order.
    EXPECT_EQ(sql(QStringLiteral(
                      "SELECT count(*) FROM nuvra_ven.pedido WHERE sequencial_pedido = $1 "
                      "AND data_entrega = $2 AND obs_cont = 'Entregar pela manhã'"),
                  {novo, Value(entrega)})
                  .toInt(),
              1);
}

// The header's keys as the user presses them, through the window's key preview: F3 opens the
// field's lookup when its button is enabled (the on-behalf customer's even when it is not) and
// other keys are typed. Esc is the window's own "Sair" shortcut and is taken before any edit's key
// handler, so in the customer edit too it closes the window, asking first about the unsaved order.
TEST_F(CabecalhoJanelaTest, HeaderKeysPressedInTheEdits)
{
    using Controle = std::function<QWidget *(TF_DigitacaoPedidoDetalhe &)>;
    // The edits are named by functions because the window does not exist yet when the cases are
    // listed.
    const Controle agente = [](TF_DigitacaoPedidoDetalhe &j) { return j.DBEdit1; };
    const Controle cliente = [](TF_DigitacaoPedidoDetalhe &j) { return j.DBEdit4; };
    const Controle remessa = [](TF_DigitacaoPedidoDetalhe &j) { return j.DBEdit15; };
    struct Caso
    {
        const char *nome;
        Controle edit;
        std::function<void(TF_DigitacaoPedidoDetalhe &)> prepara;
        // How many times the lookup should open for this one key press.
        int pesquisas;
    };
    const Caso casos[] = {
        {"agente", agente, {}, 1},
        {"agente, botão desabilitado",
         agente,
         [](TF_DigitacaoPedidoDetalhe &j) { j.b_representante->setEnabled(false); },
         0},
        {"cliente", cliente, {}, 1},
        {"cliente, botão desabilitado",
         cliente,
         [](TF_DigitacaoPedidoDetalhe &j) { j.B_Cliente->setEnabled(false); },
         0},
        {"cliente da remessa, botão desabilitado",
         remessa,
         [](TF_DigitacaoPedidoDetalhe &j) {
             // The edit lies on a tab that has to be visible and current before the edit can take
             // the focus.
             j.PageControl1->setTabVisible(j.PageControl1->indexOf(j.tabRemessaContaOrdem), true);
             j.PageControl1->setCurrentWidget(j.tabRemessaContaOrdem);
             j.SpeedButton4->setEnabled(false);
         },
         1},
    };
    // The global lookup window has to exist before F3 is pressed; it is created without a parent
    // and deleted at the end of the test.
    F_PesquisaGlobal5 = ui::create<TF_PesquisaGlobal5>(nullptr);
    F_PesquisaGlobal5->Query->setDatabase(&DataBase());
    int pesquisas = 0;
    m_dialogs.onModal(QStringLiteral("F_PesquisaGlobal5"), [&](QWidget *) {
        ++pesquisas;
        return ui::Result::Cancel;
    });
    novoPedido([&](TF_DigitacaoPedidoDetalhe &j) {
        j.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
        ASSERT_TRUE(j.keyPreview());
        for (const Caso &caso : casos) {
            SCOPED_TRACE(caso.nome);
            // Earlier cases disable one of these buttons, so all three are enabled again before
            // each case prepares its own state.
            for (QWidget *w :
                 std::initializer_list<QWidget *>{j.b_representante, j.B_Cliente, j.SpeedButton4})
                w->setEnabled(true);
            if (caso.prepara)
                caso.prepara(j);
            QWidget *edit = caso.edit(j);
            j.setActiveControl(edit);
            // QTest sends the key to the widget it is given, focused or not, so the focus is
            // confirmed first to make this match a user's key press.
            ASSERT_EQ(QApplication::focusWidget(), edit);
            // The counter runs across the cases, so the difference is what belongs to this key
            // press.
            const int antes = pesquisas;
            QTest::keyClick(edit, Qt::Key_F3);
            EXPECT_EQ(pesquisas - antes, caso.pesquisas);
            EXPECT_EQ(QApplication::focusWidget(), edit);
        }
        // Other keys reach the edit.
        j.setActiveControl(j.DBEdit4);
        QTest::keyClick(j.DBEdit4, Qt::Key_7);
        // The text is the digit and nothing else, so the key arrived in the edit and no lookup
        // took it.
        EXPECT_EQ(j.DBEdit4->text(), QStringLiteral("7"));
        escreve(j, "CODIGO_ENTIDADE_CLIENTE", Value(), j.DBEdit4);
        // Nothing may have shown a message up to here. This also makes the count of 1 after Esc
        // mean that the question was the only one.
        for (const ui::Message &m : m_dialogs.messages())
            ADD_FAILURE() << m.text.toStdString();
        // Esc asks about the unsaved new order; Cancel keeps the window open on it.
        m_dialogs.pushAnswer(ui::Result::Cancel);
        QTest::keyClick(j.DBEdit4, Qt::Key_Escape);
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_EQ(m_dialogs.messages().last().text,
                  QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        // Cancel must undo nothing: the window stays open, the order is still being inserted and
        // the focus is back in the customer's edit. novoPedido afterwards leaves the window with
        // No.
        EXPECT_TRUE(j.isVisible());
        EXPECT_EQ(j.Cabecalho().state(), db::DataSetState::Insert);
        EXPECT_EQ(QApplication::focusWidget(), j.DBEdit4);
    });
    // The sum of the five cases: 1 + 0 + 1 + 0 + 1. It would be higher if a later key had opened a
    // lookup too.
    EXPECT_EQ(pesquisas, 3);
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
}

} // namespace
} // namespace erp::test
