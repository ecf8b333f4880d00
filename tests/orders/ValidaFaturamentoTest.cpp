// The billing, category, credit and fiscal checks of an order header's save: what each refuses
// (with the stored row left as it was), what each lets through and the columns they fill.

#include "PedidoFixture.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedido.h"
#include "orders/U_DigitacaoPedidoDetalhe.h"
#include "ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <functional>

namespace erp::test {
namespace {

// Common ground for the tests below: a test prepares rows as the administrator, opens the order
// list on one order, changes fields of the list's MainTable and saves through salva, which hands
// back the refusal text. The stored row is then read with gravado or coluna and compared with what
// was there before. Checks that read the order window need criaJanela first, because the window
// works on the same MainTable as the list. Switching between administrator and user is the test's
// own job, around the SQL it runs and the saves it makes.
class ValidaFaturamentoTest : public PedidoTest
{
protected:
    void TearDown() override
    {
        // The window was created over the list and points at its MainTable, so it is destroyed
        // before the base fixture takes down its own state.
        janela.reset();
        PedidoTest::TearDown();
    }

    /// Runs `dados` as the administrator and goes back to the scenario's user.
    void comoAdmin(const std::function<void()> &dados)
    {
        c->comoAdministrador();
        dados();
        c->comoUsuario();
    }

    /// The stored row as one text, to see that a refused save left it alone.
    QString gravado(qint64 pedido)
    {
        // Casting the whole row to text puts all its columns in one string, so a change in a
        // column that the test never names still shows up in the comparison.
        return sql(QStringLiteral("SELECT p::text FROM nuvra_ven.pedido p "
                                  "WHERE sequencial_pedido = $1"),
                   {pedido})
            .toString();
    }

    /// Puts the list's order in edit with the changes and saves it as the order window's save
    /// does; the refusal's message, or empty when the save went through without one.
    QString salva(TF_DigitacaoPedido &l, const std::function<void(db::Query &)> &muda = {})
    {
        // A row already in edit, as a refused save leaves it, is not put in edit again and keeps
        // its earlier changes. A test that wants to start from the stored values has to call
        // cancel() on the table first.
        db::Query &q = *l.MainTable;
        if (q.state() == db::DataSetState::Browse)
            q.edit();
        if (muda)
            muda(q);
        // Posting and applying run inside one transaction, and commitUpdates comes after it, so an
        // exception from post or applyUpdates skips the commit of the cached changes. Not every
        // exception is turned into a message: an Error such as the one for an unknown category
        // filter leaves this method and reaches the test.
        return recusa([&] {
            DataBase().transact([&] {
                q.post();
                q.applyUpdates();
            });
            q.commitUpdates();
        });
    }

    // Sets a field of the row in memory; nothing is stored until the save. A default-constructed
    // Value() makes the field null, which the delivery date and port tests rely on.
    static void campo(db::Query &q, const char *nome, const Value &valor)
    {
        q.fieldByName(QString::fromUtf8(nome)).setValue(valor);
    }

    /// The order window created over the list (never shown), for the checks that read it.
    TF_DigitacaoPedidoDetalhe &criaJanela(TF_DigitacaoPedido &l)
    {
        // A second call destroys the previous window, so a reference returned earlier is valid
        // only until the next call or TearDown.
        janela.reset(ui::create<TF_DigitacaoPedidoDetalhe>(&l));
        janela->MainTable = l.MainTable;
        return *janela;
    }

    // The column name is spliced into the statement because SQL cannot bind an identifier as a
    // parameter, so it has to be a literal from the test. A null column comes back as a Value
    // whose isNull() is true, which is how the tests tell a cleared column from a zero.
    Value coluna(qint64 pedido, const char *nome)
    {
        return sql(QStringLiteral("SELECT %1 FROM nuvra_ven.pedido WHERE sequencial_pedido = $1")
                       .arg(QString::fromUtf8(nome)),
                   {pedido});
    }

    // Owns the window and stays null in tests that never call criaJanela.
    std::unique_ptr<TF_DigitacaoPedidoDetalhe> janela;
};

/// One save of a listed order: the data it meets, how the list and the row are set, and the
/// message that refuses it (empty: it goes through; `prefixo`: the message starts so).
struct CasoSalva
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits, as GoogleTest requires.
    const char *nome;
    // Writing "class" here also declares CasoSalvaTest in the namespace, which is what allows its
    // plain name in the member "muda" before the class is defined.
    std::function<void(class CasoSalvaTest &t, qint64 pedido)> dados; ///< as the administrator
    // Runs after the list has been opened on the order and before the row goes into edit.
    std::function<void(TF_DigitacaoPedido &)> lista;
    // Runs with the row already in edit, just before it is posted.
    std::function<void(CasoSalvaTest &t, db::Query &)> muda;
    QString mensagem;
    // For messages that continue with data of the scenario, such as the name of a party or a date,
    // where just the fixed beginning can be compared.
    bool prefixo = false;
};

// GoogleTest finds this function through the namespace of CasoSalva, so it has to stay in the same
// one. Without it a failing case would be printed as the raw bytes of the structure.
void PrintTo(const CasoSalva &caso, std::ostream *os)
{
    *os << caso.nome;
}

// Runs the table from casos() through one test body. The helpers below build the database states
// that several rows share; the rows reach them through the reference `t` they are given, since the
// table exists before any fixture object does.
class CasoSalvaTest : public ValidaFaturamentoTest, public ::testing::WithParamInterface<CasoSalva>
{
public:
    // Static and public because the instantiation calls it from outside the class. As a member it
    // still gives its lambdas access to the protected helpers.
    static std::vector<CasoSalva> casos();

protected:
    // Creates a second sales category that differs from the scenario's in the flag passed in. It
    // is linked to the default agent because the category check goes by that link, and without it
    // the save would be refused for the category itself before showing anything about the change
    // of category.
    qint64 outraCategoria(int consistencia)
    {
        const qint64 categoria = c->categoria(QStringLiteral("VE"));
        sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET gera_consistencia_entrada = $2 "
                           "WHERE sequencial_categoria_pedido = $1"),
            {categoria, consistencia});
        sql(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido_representante "
                           "(sequencial_categoria_pedido, codigo_representante) VALUES ($1, $2)"),
            {categoria, c->representantePadrao});
        return categoria;
    }
    // Changes one column of the scenario company's parameters. It has to run before the list is
    // opened, as the rows' `dados` does; a list that is already open needs its Q_Parametros
    // refreshed.
    void parametro(const char *coluna, const Value &valor)
    {
        sql(QStringLiteral("UPDATE nuvra_ven.parametros SET %1 = $2 WHERE codigo_empresa = $1")
                .arg(QString::fromUtf8(coluna)),
            {c->empresa, valor});
    }
    // Makes the sales category check SUFRAMA and sets the customer's expiry that many days back: 0
    // gives today, which still passes, and 1 gives yesterday, which is refused. The cast to int
    // selects the date minus integer operator, whose result is a date as the column needs.
    void suframa(int diasAtras)
    {
        sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET valida_suframa = 1 "
                           "WHERE sequencial_categoria_pedido = $1"),
            {c->categoriaVenda});
        sql(QStringLiteral("UPDATE nuvra_fin.cliente SET suframa = '123', "
                           "data_validade_suframa = current_date - $2::int "
                           "WHERE codigo_cliente = $1"),
            {c->clientePadrao, diasAtras});
    }
    /// The order is a platform order grouped into a distribution whose order has these invoices.
    void agrupado(qint64 p, const QStringList &notas)
    {
        // The platform feature has to be on in the configuration as well as on the order itself.
        sql(QStringLiteral("UPDATE nuvra.config_nuvra SET utiliza_pedido_plataforma = 1"));
        sql(QStringLiteral("UPDATE nuvra_ven.pedido SET pedido_plataforma = 1 "
                           "WHERE sequencial_pedido = $1"),
            {p});
        // The link runs from an item of `p` to the distribution, and from there to a second order
        // that carries the invoices, so `p` itself has none. One issued invoice locks `p`; a
        // cancelled one, or two issued ones, let the save through.
        const qint64 distribuido = pedido();
        const qint64 distribuicao = sql(QStringLiteral("INSERT INTO nuvra_ven.distribuicao_pedido "
                                                       "(sequencial_pedido) VALUES ($1) "
                                                       "RETURNING id_distribuicao_pedido"),
                                        {distribuido})
                                        .toInt();
        sql(QStringLiteral("INSERT INTO nuvra_ven.item_distribuicao_pedido "
                           "(id_distribuicao_pedido, sequencial_item_pedido) VALUES ($1, $2)"),
            {distribuicao, item(p, 1, 10)});
        for (const QString &situacao : notas)
            notaSaida(distribuido, situacao);
    }
    /// The order is invoiced ('F') by an invoice whose electronic document is in `situacaoNfe`.
    void faturado(qint64 p, const QString &situacaoNfe)
    {
        // The order's own status and the electronic document's status are separate: the cases keep
        // 'F' on the order and vary the document, where "A" locks a change of status and "D" does
        // not.
        sql(QStringLiteral(
                "UPDATE nuvra_ven.pedido SET situacao = 'F' WHERE sequencial_pedido = $1"),
            {p});
        // The output invoice is created while the parameters are being built, so its key exists by
        // the time the electronic document is inserted.
        sql(QStringLiteral("INSERT INTO nuvra_nfe.nota_fiscal (sequencial_nota_saida, situacao) "
                           "VALUES ($1, $2)"),
            {notaSaida(p, QStringLiteral("I")), situacaoNfe});
    }
    // The active flag is on the entity, not on the customer or agent, so the entity is found
    // through the given table and key. Both names are spliced in and must be literals.
    void inativa(const char *tabela, const char *chave, qint64 codigo)
    {
        sql(QStringLiteral("UPDATE nuvra_ven.entidade SET ativa = 0 WHERE id_entidade = "
                           "(SELECT id_entidade FROM %1 WHERE %2 = $1)")
                .arg(QString::fromUtf8(tabela), QString::fromUtf8(chave)),
            {codigo});
    }
    /// An output invoice of the order issued today.
    qint64 notaSaida(qint64 p, const QString &situacao)
    {
        // Company and order number are copied from the order's own row, so the invoice cannot
        // disagree with it. An unknown order number would select no row and insert nothing.
        return sql(QStringLiteral("INSERT INTO nuvra_mat.nota_saida (codigo_empresa, "
                                  "sequencial_pedido, numero_nota, data_emissao, situacao) "
                                  "SELECT codigo_empresa, sequencial_pedido, $2, "
                                  "localtimestamp(0), $3 FROM nuvra_ven.pedido "
                                  "WHERE sequencial_pedido = $1 RETURNING sequencial_nota_saida"),
                   {p, c->chave(), situacao})
            .toInt();
    }
    /// The user's rights to see orders and regions, and whether the order's region is his.
    void direitos(int visualizarPedidos, int visualizarRegioes, bool regiaoDoUsuario)
    {
        // The cases show how the two rights combine: (1, 0, false) is refused for the region, (0,
        // 1, true) is refused once the agent has no region left, and (0, 0, true) passes.
        sql(QStringLiteral("UPDATE nuvra_rh.funcionario SET visualizar_pedidos = $2, "
                           "visualizar_regioes = $3 WHERE username = $1"),
            {c->usuario, visualizarPedidos, visualizarRegioes});
        // The user's regions are cleared first, so the outcome depends on the argument alone and
        // not on what the scenario had given him.
        sql(QStringLiteral("DELETE FROM nuvra_fin.regiao_usuario WHERE usuario = $1"), {c->usuario});
        if (regiaoDoUsuario)
            sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_usuario (sequencial_regiao_venda, "
                               "usuario) VALUES ($1, $2)"),
                {c->regiaoPadrao, c->usuario});
    }
    // The new species is linked to no agent and no region; a caller that wants it accepted has to
    // add the link itself.
    qint64 especieNova()
    {
        return sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) "
                                  "VALUES ('PIX', 'CO') RETURNING id_especie_cobranca"))
            .toInt();
    }

    // Carries the key of the category made in `dados` over to `muda`. The table cannot hold it,
    // because the row is written before the category exists. GoogleTest builds a new fixture
    // object for each case, so it starts at 0.
    qint64 categoriaNova = 0;
};

// Building the table touches no database: the rows hold lambdas that run later, inside the test.
// Most groups pair a refusal with a near-identical state that passes, so a check that refuses too
// much fails just as one that refuses too little.
std::vector<CasoSalva> CasoSalvaTest::casos()
{
    using T = CasoSalvaTest;
    // Takes any arguments, so the same lambda fits the three differing function types of a row.
    const auto nada = [](auto &&...) {};
    // Sets the filter without reading the user's rights again, which is enough for the checks on
    // the region's billing species.
    const auto regiao = [](TF_DigitacaoPedido &l) {
        l.vFiltro_digitacao_pedido = QStringLiteral("R");
    };
    // The rights are read after the filter is set and, since `lista` runs after `dados`, after the
    // case has changed the user's and the agent's regions.
    const auto regiaoLida = [](TF_DigitacaoPedido &l) {
        l.vFiltro_digitacao_pedido = QStringLiteral("R");
        l.BuscaPermissaoUsuario();
    };
    // Sets the dispatch status and the new category in the same edit, so the check meets both at
    // once. The captured pointer stays valid because it points to a string literal; fromUtf8 keeps
    // the accents of the status.
    const auto paraCategoria = [](const char *situacao) {
        return [situacao](T &t, db::Query &q) {
            campo(q, "SITUACAO_PED", Value(QString::fromUtf8(situacao)));
            campo(q, "SEQUENCIAL_CATEGORIA_PEDIDO", Value(t.categoriaNova));
        };
    };
    // Charges freight under the given modality. With the charge fixed at 1, modality 1 is refused
    // and modality 3 passes, so the modality alone decides.
    const auto frete = [](int modalidade) {
        return [modalidade](T &, db::Query &q) {
            campo(q, "CODIGO_MODALIDADE_FRETE", Value(modalidade));
            campo(q, "COBRAR_FRETE_VENDA", Value(1));
        };
    };
    // Against an order stored as 'F' this is a change of status; the neighbouring case that leaves
    // the status alone goes through.
    const auto situacaoA = [](T &, db::Query &q) { campo(q, "SITUACAO", Value("A")); };
    const QString agrupamento = QStringLiteral("Alteração não permitida! O Pedido já foi agrupado "
                                               "pelo programa de Agrupamento de Pedidos!");
    const QString transmitida = QStringLiteral("Alteração não permitida! O Pedido já foi faturado "
                                               "e a Nota Fiscal transmitida!");
    return {
        // billing species
        {"EspecieForaDoAgente",
         [](T &t, qint64) {
             // Removes the links of all agents, so the order's species is no longer found for its
             // own agent.
             t.sql(QStringLiteral("DELETE FROM nuvra_fin.especie_cobranca_repres"));
         },
         nada,
         nada,
         QStringLiteral("Essa Espécie Cobrança não é desse Representante ou não permitida para a "
                        "Condição de Pagamento!")},
        {"EspecieBuscadaPelaEmpresa",
         [](T &t, qint64) {
             // The same missing link as in the case above, yet the save passes once the company
             // parameter is set to 1.
             t.sql(QStringLiteral("DELETE FROM nuvra_fin.especie_cobranca_repres"));
             t.parametro("busca_especie_cobranca_venda", Value(1));
         },
         nada,
         nada,
         {}},
        {"EspecieForaDaRegiao",
         [](T &t, qint64) {
             // The region now has a list with one species that is not the order's. A region with
             // no list restricts nothing, and a list holding the order's species passes, as the
             // next two cases show.
             t.sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_especie_cobranca "
                                  "(sequencial_regiao_venda, id_especie_cobranca) VALUES ($1, $2)"),
                   {t.c->regiaoPadrao, t.especieNova()});
         },
         regiao,
         nada,
         QStringLiteral("Espécie de Cobrança não permitida para esta Região de Venda! ")},
        {"RegiaoSemEspecies", nada, regiao, nada, {}},
        {"RegiaoComAEspecie",
         [](T &t, qint64) {
             // The region's list holds just the species the order already uses.
             t.sql(QStringLiteral("INSERT INTO nuvra_fin.regiao_especie_cobranca "
                                  "(sequencial_regiao_venda, id_especie_cobranca) VALUES ($1, $2)"),
                   {t.c->regiaoPadrao, t.especiePadrao});
         },
         regiao,
         nada,
         {}},
        {"AgenteForaDaRegiao",
         [](T &t, qint64) { t.sql(QStringLiteral("DELETE FROM nuvra_fin.regiao_representante")); },
         regiaoLida,
         nada,
         QStringLiteral("Este agente não é permitido para a região do cliente!")},
        {"RegiaoForaDoUsuario",
         [](T &t, qint64) { t.direitos(1, 0, false); },
         regiaoLida,
         nada,
         QStringLiteral("Região de Venda não permitida para o usuário!\rUsuário sem permissão de "
                        "visualizar todas as regiões de venda")},
        {"AgenteSemRegiaoDoUsuario",
         [](T &t, qint64) {
             // The region is the user's, but the agent has lost his link to it. With the right to
             // see orders at 0 this gives the combined agent or region message, not the one of
             // AgenteForaDaRegiao.
             t.direitos(0, 1, true);
             t.sql(QStringLiteral("DELETE FROM nuvra_fin.regiao_representante"));
         },
         regiaoLida,
         nada,
         QStringLiteral("Este não é um agente válido ou \rRegião de Venda não permitida para o "
                        "usuário! ")},
        {"AgenteComRegiaoDoUsuario",
         [](T &t, qint64) { t.direitos(0, 0, true); },
         regiaoLida,
         nada,
         {}},
        // the company's category filter
        {"CategoriaForaDoCliente",
         [](T &t, qint64) { t.parametro("filtro_categoria_pedido", Value(1)); },
         nada,
         nada,
         QStringLiteral("Categoria de Pedido inválida para o Cliente ou não permitida para a "
                        "empresa do  Pedido!")},
        {"CategoriaDeOutraEmpresa",
         [](T &t, qint64) {
             // Restricts the category to listed companies while no company is listed, so even the
             // order's own is refused. The link to the agent is still there; the company alone
             // causes the refusal.
             t.sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET permissao_empresa = 1 "
                                  "WHERE sequencial_categoria_pedido = $1"),
                   {t.c->categoriaVenda});
         },
         nada,
         nada,
         QStringLiteral("Categoria de Pedido inválida para o Agente ou não permitida para a "
                        "empresa do  Pedido!")},
        {"CategoriaAbertaAEmpresa",
         [](T &t, qint64) {
             t.sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET permissao_empresa = 1 "
                                  "WHERE sequencial_categoria_pedido = $1"),
                   {t.c->categoriaVenda});
             // The one row that separates this case from the one above: the order's company is now
             // listed for the restricted category.
             t.sql(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido_empresa "
                                  "(sequencial_categoria_pedido, codigo_empresa) VALUES ($1, $2)"),
                   {t.c->categoriaVenda, t.c->empresa});
         },
         nada,
         nada,
         {}},
        {"Filtro3ComoO2PeloAgente",
         [](T &t, qint64) { t.parametro("filtro_categoria_pedido", Value(3)); },
         nada,
         nada,
         {}},
        {"Filtro2PeloCliente",
         [](T &t, qint64) {
             // Filter 2 accepts a link to the agent or to the customer. Removing the agent links
             // leaves the new customer row as the single reason for the save to pass.
             t.parametro("filtro_categoria_pedido", Value(2));
             t.sql(QStringLiteral("DELETE FROM nuvra_ven.categoria_pedido_representante"));
             t.sql(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido_cliente "
                                  "(sequencial_categoria_pedido, codigo_cliente) VALUES ($1, $2)"),
                   {t.c->categoriaVenda, t.c->clientePadrao});
         },
         nada,
         nada,
         {}},
        {"Filtro2SemNenhum",
         [](T &t, qint64) {
             // Neither link is left: the agent's is deleted here and the customer's was never
             // added.
             t.parametro("filtro_categoria_pedido", Value(2));
             t.sql(QStringLiteral("DELETE FROM nuvra_ven.categoria_pedido_representante"));
         },
         nada,
         nada,
         QStringLiteral("Categoria de Pedido inválida para o Agente/Cliente! ou não permitida "
                        "para a empresa do  Pedido!")},
        // the agent's customer and the other party's stock
        // The order's customer is the agent's (checked by the master-data half); the entity
        // typed in the window is none of his customers'.
        {"ClienteDeOutroAgente",
         [](T &, qint64) {},
         nada,
         [](T &, db::Query &q) {
             q.fieldByName(QStringLiteral("CODIGO_ENTIDADE_CLIENTE")).setValue(Value(-1));
         },
         QStringLiteral("Este Cliente não pertence ao Agente informado! ")},
        {"RetornoSemAlmoxarifado",
         [](T &t, qint64) {
             // A return from a third party needs a warehouse related to that party. The message
             // ends with the party, so the case compares its beginning.
             t.sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET retorno_benef_terceiro "
                                  "= 1 WHERE sequencial_categoria_pedido = $1"),
                   {t.c->categoriaVenda});
         },
         nada,
         nada,
         QStringLiteral("Não existe almoxarifado cadastrado com o tipo 'Estoque de Terceiro' para "
                        "o terceiro "),
         true},
        {"RetornoComAlmoxarifado",
         [](T &t, qint64) {
             t.sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET retorno_benef_terceiro "
                                  "= 1 WHERE sequencial_categoria_pedido = $1"),
                   {t.c->categoriaVenda});
             // The warehouse is related through the entity's codigo_entidade, not its id_entidade,
             // although the column is called id_entidade_relacionada. With the other key the check
             // would be given a different value to match.
             t.sql(QStringLiteral("INSERT INTO nuvra_mat.almoxarifado (codigo_almoxarifado, "
                                  "descricao, id_entidade_relacionada) SELECT 990001, "
                                  "'TERCEIRO', e.codigo_entidade FROM nuvra_fin.cliente c JOIN "
                                  "nuvra_ven.entidade e ON e.id_entidade = c.id_entidade "
                                  "WHERE c.codigo_cliente = $1"),
                   {t.c->clientePadrao});
         },
         nada,
         nada,
         {}},
        // a category change in dispatch
        {"EmExpedicaoConsistenciaDiferente",
         [](T &t, qint64) { t.categoriaNova = t.outraCategoria(1); },
         nada,
         paraCategoria("Em Expedição"),
         QStringLiteral("Não é permitido alterar a Categoria Pedido "),
         true},
        {"ExpedidoConsistenciaIgual",
         [](T &t, qint64) { t.categoriaNova = t.outraCategoria(0); },
         nada,
         paraCategoria("Expedido"),
         {}},
        {"PendenteMudaAVontade",
         [](T &t, qint64) { t.categoriaNova = t.outraCategoria(1); },
         nada,
         paraCategoria("Pendente"),
         {}},
        // commercial section
        {"SecaoDeOutroCliente",
         [](T &t, qint64) {
             // The customer has section 1 and the order asks for 2, so it is refused. Without this
             // row the customer would have no sections at all, and the order's section would be
             // cleared instead of refused.
             t.sql(QStringLiteral("INSERT INTO nuvra_ven.secao_comercial_cliente (codigo_cliente, "
                                  "id_secao_comercial) VALUES ($1, 1)"),
                   {t.c->clientePadrao});
         },
         nada,
         [](T &, db::Query &q) { campo(q, "ID_SECAO_COMERCIAL", Value(2)); },
         QStringLiteral("Seção inválida para o cliente informado !")},
        // SUFRAMA
        {"SuframaValidaHoje", [](T &t, qint64) { t.suframa(0); }, nada, nada, {}},
        {"SuframaVenceuOntem",
         [](T &t, qint64) { t.suframa(1); },
         nada,
         nada,
         QStringLiteral("A data de validade SUFRAMA deste cliente venceu dia "),
         true},
        // grouping and invoicing locks
        {"AgrupadoComUmaNota",
         [](T &t, qint64 p) { t.agrupado(p, {QStringLiteral("I")}); },
         nada,
         nada,
         agrupamento},
        {"AgrupadoComNotaCancelada",
         [](T &t, qint64 p) { t.agrupado(p, {QStringLiteral("C")}); },
         nada,
         nada,
         {}},
        {"AgrupadoComDuasNotas",
         [](T &t, qint64 p) {
             t.agrupado(p, {QStringLiteral("I"), QStringLiteral("I")});
         },
         nada,
         nada,
         {}},
        {"FaturadoTransmitidoMudaSituacao",
         [](T &t, qint64 p) { t.faturado(p, QStringLiteral("A")); },
         nada,
         situacaoA,
         transmitida},
        {"FaturadoTransmitidoMesmaSituacao",
         [](T &t, qint64 p) { t.faturado(p, QStringLiteral("A")); },
         nada,
         nada,
         {}},
        {"FaturadoDenegado",
         [](T &t, qint64 p) { t.faturado(p, QStringLiteral("D")); },
         nada,
         situacaoA,
         {}},
        // delivery date, active entities, freight
        {"LeiauteSemDataDeEntrega",
         [](T &t, qint64) { t.parametro("layout_exportacao_dados", Value("3")); },
         nada,
         [](T &, db::Query &q) { campo(q, "DATA_ENTREGA", Value()); },
         QStringLiteral("É necessário informar a data de entrega!")},
        {"LeiauteComDataDeEntrega",
         [](T &t, qint64) { t.parametro("layout_exportacao_dados", Value("5")); },
         nada,
         [](T &t, db::Query &q) { campo(q, "DATA_ENTREGA", Value(QDateTime(t.c->dia, QTime()))); },
         {}},
        {"ClienteInativo",
         [](T &t, qint64) { t.inativa("nuvra_fin.cliente", "codigo_cliente", t.c->clientePadrao); },
         nada,
         nada,
         QStringLiteral("Atenção! Esse Cliente encontra-se inativado no Sistema. Verificar o "
                        "Cadastro de Entidades! ")},
        {"AgenteInativo",
         [](T &t, qint64) {
             // The customer's entity stays active, so the message has to name the agent.
             t.inativa("nuvra_fin.representante", "codigo_representante", t.c->representantePadrao);
         },
         nada,
         nada,
         QStringLiteral("Atenção! Esse Agente encontra-se inativado no Sistema. Verificar o "
                        "Cadastro de Entidades! ")},
        {"FreteCobradoNaModalidade1",
         nada,
         nada,
         frete(1),
         QStringLiteral("Atenção! Só é permitido cobrar frete do cliente caso a modalidade for "
                        "ZERO ou TRÊS! ")},
        {"FreteCobradoNaModalidade3", nada, nada, frete(3), {}},
    };
}

// A refused save shows its one message and leaves the row in edit and the stored row as it was.
TEST_P(CasoSalvaTest, RefusesOrSaves)
{
    const CasoSalva &caso = GetParam();
    c->comoAdministrador();
    const qint64 p = pedido();
    caso.dados(*this, p);
    // Taken after `dados`, because some cases change the order's own row there, such as its status
    // or its platform flag; an earlier copy would differ even after a correct refusal.
    const QString antes = gravado(p);
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
    caso.lista(l);
    // `muda` takes the fixture as well, so it is wrapped to fit the single-argument function that
    // salva expects.
    const QString mensagem = salva(l, [&](db::Query &q) { caso.muda(*this, q); });
    // A case that passes is done once no message came back: the checks may have filled columns, so
    // the stored row is not expected to be equal to the earlier copy.
    if (caso.mensagem.isEmpty()) {
        EXPECT_EQ(mensagem.toStdString(), "");
        return;
    }
    if (caso.prefixo)
        EXPECT_TRUE(mensagem.startsWith(caso.mensagem)) << mensagem.toStdString();
    else
        EXPECT_EQ(mensagem.toStdString(), caso.mensagem.toStdString());
    EXPECT_EQ(l.MainTable->state(), db::DataSetState::Edit);
    // The row is read as the administrator again, as it was for the first copy, so both readings
    // are made under the same user.
    c->comoAdministrador();
    EXPECT_EQ(gravado(p).toStdString(), antes.toStdString());
}

// The last argument names each test after its row instead of its index, so a failure reads
// RefusesOrSaves/EspecieForaDoAgente and rows can be inserted without renaming the others.
INSTANTIATE_TEST_SUITE_P(Casos,
                         CasoSalvaTest,
                         ::testing::ValuesIn(CasoSalvaTest::casos()),
                         [](const ::testing::TestParamInfo<CasoSalva> &info) {
                             return std::string(info.param.nome);
                         });

// The columns the checks fill: the region's sector, the agreement's discount, the re-invoicing
// origin, and a section cleared for a customer without any.
TEST_F(ValidaFaturamentoTest, FillsTheDerivedColumns)
{
    c->comoAdministrador();
    const qint64 p = pedido();
    sql(QStringLiteral("UPDATE nuvra_fin.regiao_venda SET sequencial_setor_venda = 77 "
                       "WHERE sequencial_regiao_venda = $1"),
        {c->regiaoPadrao});
    // The three figures differ, so a mix-up of columns would show: 2.5 and 1 are expected on the
    // order, and the 9 of desconto_instrucao must not turn up in either of its two columns.
    sql(QStringLiteral("INSERT INTO nuvra_ven.condicao_desconto (codigo_cliente, "
                       "desconto_financeiro, desconto_financeiro_acrescido, desconto_instrucao) "
                       "VALUES ($1, 2.5, 1, 9)"),
        {c->clientePadrao});
    const qint64 outraEspecie
        = sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca (descricao, tipo) VALUES "
                             "('PIX', 'CO') RETURNING id_especie_cobranca"))
              .toInt();
    // Without this link the new species would be refused as not belonging to the agent, and no
    // column would be filled.
    sql(QStringLiteral("INSERT INTO nuvra_fin.especie_cobranca_repres (codigo_representante, "
                       "id_especie_cobranca) VALUES ($1, $2)"),
        {c->representantePadrao, outraEspecie});
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("BO"));
    // A changed species makes the agreement be looked up again.
    EXPECT_EQ(salva(l,
                    [&](db::Query &q) {
                        campo(q, "ID_ESPECIE_COBRANCA", Value(outraEspecie));
                        // The customer has no sections yet, so this 5 is not refused but cleared;
                        // the stored column is expected to be null below.
                        campo(q, "ID_SECAO_COMERCIAL", Value(5));
                    })
                  .toStdString(),
              "");
    db::Query &q = *l.MainTable;
    EXPECT_EQ(q.fieldByName(QStringLiteral("SEQUENCIAL_SETOR_VENDA")).value().toInt(), 77);
    // The list's modify statement leaves the origin of a stored order alone: the row has it.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ORIGEM")).asString(), QStringLiteral("R"));
    c->comoAdministrador();
    EXPECT_DOUBLE_EQ(coluna(p, "condicao_desconto_valor").toDouble(), 2.5);
    EXPECT_EQ(coluna(p, "condicao_desconto_acrescer").toInt(), 1);
    EXPECT_TRUE(coluna(p, "id_secao_comercial").isNull());

    // Without a matching agreement both discount columns are cleared; a customer with sections
    // keeps his own section on the order.
    sql(QStringLiteral("DELETE FROM nuvra_ven.condicao_desconto"));
    // Now the customer has section 1, the same as the second save puts on the order, so it is
    // neither cleared nor refused.
    sql(QStringLiteral("INSERT INTO nuvra_ven.secao_comercial_cliente (codigo_cliente, "
                       "id_secao_comercial) VALUES ($1, 1)"),
        {c->clientePadrao});
    c->comoUsuario();
    // The second save uses the same open list and row; just the origin is switched, in place.
    l.origem = QStringLiteral("CA");
    EXPECT_EQ(salva(l,
                    [&](db::Query &q) {
                        // Going back to the default species is again a change, so the agreement is
                        // looked up once more. None is left, and the 2.5 and 1 stored by the first
                        // save have to disappear.
                        campo(q, "ID_ESPECIE_COBRANCA", Value(especiePadrao));
                        campo(q, "ID_SECAO_COMERCIAL", Value(1));
                    })
                  .toStdString(),
              "");
    c->comoAdministrador();
    EXPECT_TRUE(coluna(p, "condicao_desconto_valor").isNull());
    EXPECT_TRUE(coluna(p, "condicao_desconto_acrescer").isNull());
    EXPECT_EQ(coluna(p, "id_secao_comercial").toInt(), 1);
}

// Turning the chain distribution off drops the store quantities of every item; turning it on, or
// saving it unchanged, drops nothing.
TEST_F(ValidaFaturamentoTest, ChainDistributionSwitchedOffDropsTheStoreQuantities)
{
    c->comoAdministrador();
    const qint64 p = pedido();
    // Makes two items with one store row apiece, so dropping the rows of just one item would leave
    // a count of 1 and fail.
    for (int i = 0; i < 2; ++i)
        sql(QStringLiteral("INSERT INTO nuvra_ven.pedido_distribuicao_rede (sequencial_pedido, "
                           "sequencial_item_pedido) VALUES ($1, $2)"),
            {p, item(p, 1, 10)});
    // Counts through the items of the order and returns to the scenario's user, so the next save
    // does not run as the administrator.
    auto lojas = [&] {
        c->comoAdministrador();
        const qint64 n = sql(QStringLiteral(
                                 "SELECT count(*) FROM "
                                 "nuvra_ven.pedido_distribuicao_rede d JOIN "
                                 "nuvra_ven.item_pedido i USING (sequencial_item_pedido) "
                                 "WHERE i.sequencial_pedido = $1"),
                             {p})
                             .toInt();
        c->comoUsuario();
        return n;
    };
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
    // Three saves follow the switch: to 1, unchanged at 1, then to 0. The count stays at 2, then
    // 2, and falls to 0 only at the last.
    EXPECT_EQ(salva(l, [](db::Query &q) { campo(q, "DISTRIBUICAO_REDE", Value(1)); }).toStdString(),
              "");
    EXPECT_EQ(lojas(), 2);
    EXPECT_EQ(salva(l).toStdString(), "");
    EXPECT_EQ(lojas(), 2);
    EXPECT_EQ(salva(l, [](db::Query &q) { campo(q, "DISTRIBUICAO_REDE", Value(0)); }).toStdString(),
              "");
    EXPECT_EQ(lojas(), 0);
}

// The checks that read the order window: its discount ceilings, its registry-status label and
// button, and its return-invoice panel.
TEST_F(ValidaFaturamentoTest, ChecksThatReadTheOrderWindow)
{
    c->comoAdministrador();
    const qint64 p = pedido();
    const qint64 categoria = c->categoria(QStringLiteral("VE"));
    // The second category is used for the category change further down and needs the agent's link
    // to be accepted.
    sql(QStringLiteral("INSERT INTO nuvra_ven.categoria_pedido_representante "
                       "(sequencial_categoria_pedido, codigo_representante) VALUES ($1, $2)"),
        {categoria, c->representantePadrao});
    const QString antes = gravado(p);
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
    TF_DigitacaoPedidoDetalhe &j = criaJanela(l);
    // The ceilings are set straight on the window: 5 for promotional, 2 for financial, and 0 for
    // special, which means no ceiling, as the 99 that passes shows. A discount equal to its
    // ceiling also passes.
    j.promocional_ate = 5;
    j.especial_ate = 0;
    j.financeiro_ate = 2;
    struct Caso
    {
        const char *nome;
        const char *campo;
        double desconto;
        QString mensagem;
    };
    const Caso casos[] = {
        {"promocional no teto", "DESCONTO_PROMOCIONAL", 5, {}},
        {"promocional acima",
         "DESCONTO_PROMOCIONAL",
         5.5,
         QStringLiteral("O desconto promocional informado é maior que o desconto promocional "
                        "máximo permitido.")},
        {"especial sem teto", "DESCONTO_ESPECIAL", 99, {}},
        {"financeiro acima",
         "DESCONTO_DUPLICATA",
         2.01,
         QStringLiteral("O desconto financeiro informado é maior que o desconto financeiro máximo "
                        "permitido.")},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(salva(l,
                        [&](db::Query &q) {
                            // A refused case leaves the row in edit with its rejected value.
                            // Setting the three discounts to zero first keeps, for example, the
                            // 5.5 of one case from refusing the next, which tests the special
                            // discount.
                            for (const char *zero :
                                 {"DESCONTO_PROMOCIONAL", "DESCONTO_ESPECIAL", "DESCONTO_DUPLICATA"})
                                campo(q, zero, Value(0));
                            campo(q, caso.campo, Value(caso.desconto));
                        })
                      .toStdString(),
                  caso.mensagem.toStdString());
    }
    c->comoAdministrador();
    EXPECT_NE(gravado(p).toStdString(), antes.toStdString()); // the passing saves were stored
    const QString guardado = gravado(p);
    c->comoUsuario();
    // The last case was refused and left 2.01 in the row; cancelling goes back to the values of
    // the last save that passed.
    l.MainTable->cancel();

    // A category change looks the customer's registry status up again: a customer who is not a
    // legal entity is enabled as he is.
    j.btnHabilitaPedido->setEnabled(true);
    // The button was enabled just before, so finding it disabled afterwards proves that the save
    // did it.
    EXPECT_EQ(salva(l,
                    [&](db::Query &q) {
                        campo(q, "SEQUENCIAL_CATEGORIA_PEDIDO", Value(categoria));
                        campo(q, "DESCONTO_DUPLICATA", Value(0));
                    })
                  .toStdString(),
              "");
    EXPECT_EQ(j.txtSituacaoConsultaSefaz->text(), QStringLiteral("HABILITADO"));
    EXPECT_FALSE(j.btnHabilitaPedido->isEnabled());
    c->comoAdministrador();
    EXPECT_EQ(coluna(p, "situacao_sintegra").toString(), QStringLiteral("H"));
    // No return invoice is on the order, which is the state the panel check needs next.
    EXPECT_TRUE(coluna(p, "nota_devolucao").isNull());

    // The return-invoice panel shown asks for the invoice.
    const QString semNota = gravado(p);
    c->comoUsuario();
    // This clears the panel's own hidden flag. The window is never shown, so nothing appears on
    // the screen.
    j.pnlNotaDevolucao->setVisible(true);
    EXPECT_EQ(salva(l).toStdString(),
              "Atenção! Categoria utilizada exige que a nota de devolução seja informada! Por "
              "Favor verifique!");
    l.MainTable->cancel();
    c->comoAdministrador();
    EXPECT_EQ(gravado(p).toStdString(), semNota.toStdString());
    // Confirms that the category change was stored, so the comparison just above was made with a
    // newer row than the one saved after the discounts.
    EXPECT_NE(semNota.toStdString(), guardado.toStdString());
}

// The customer's credit limit is tested only when the value, customer or category changed; his
// limit per order on every save.
TEST_F(ValidaFaturamentoTest, CreditLimitWhenItsFiguresChangedAndTheLimitPerOrderAlways)
{
    c->comoAdministrador();
    const qint64 p = pedido();
    // Quantity 5 at price 10 gives an order of 50, which is above the credit limit of 10 set next
    // and later above the limit per order of 40.
    item(p, 5, 10, 0, {}, {}, QStringLiteral("U"), {}, produtoPeca); // 50
    // The block has to be on for the customer here and for the category in the next statement.
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET limite_credito = 10, bloqueio_limite = 1 "
                       "WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET bloqueio_por_limite = 1 "
                       "WHERE sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
    TF_DigitacaoPedidoDetalhe &j = criaJanela(l);
    // Passes although the order of 50 is over the limit of 10, because neither value, customer nor
    // category was changed.
    EXPECT_EQ(salva(l).toStdString(), "");
    // What the first save stored (with the columns the checks fill) stays through the refusals.
    const QString antes = gravado(p);
    // Adding 1 to the total makes the value count as changed, which is what brings the credit
    // check in.
    const auto credito = [&] {
        return salva(l, [](db::Query &q) {
            campo(q,
                  "VALOR_TOTAL",
                  Value(q.fieldByName(QStringLiteral("VALOR_TOTAL")).value().toDouble() + 1));
        });
    };
    ASSERT_TRUE(j.Q_Credito_Cliente->isActive());
    // The available credit must already be negative, so that the refusal below comes from the
    // customer's figures and not from some other condition.
    ASSERT_LT(j.Q_Credito_Cliente->fieldByName(QStringLiteral("valor_disponivel")).asFloat(), 0);
    EXPECT_EQ(credito().toStdString(),
              "Valor do Pedido Ultrapassou o limite de Crédito do Cliente !");
    EXPECT_EQ(m_dialogs.messages().last().caption, QStringLiteral(".:: Advertência ::."));
    l.MainTable->cancel();

    c->comoAdministrador();
    // The credit limit is raised far above the order so it cannot be the cause any more, while 40
    // per order is below the order's 50.
    sql(QStringLiteral("UPDATE nuvra_fin.cliente SET limite_credito = 100000, limite_pedido = 40 "
                       "WHERE codigo_cliente = $1"),
        {c->clientePadrao});
    c->comoUsuario();
    // Closes the query that was read with the old limit of 10, so the next save cannot go on using
    // those figures.
    j.Q_Credito_Cliente->close();
    // Nothing is changed in this save, and the limit per order still refuses it.
    EXPECT_EQ(salva(l).toStdString(),
              "Valor do Pedido Ultrapassou o limite por pedido do Cliente !");
    l.MainTable->cancel();
    c->comoAdministrador();
    EXPECT_EQ(gravado(p).toStdString(), antes.toStdString());
}

// The window's export tab asks an indirect export with items for a port that exists; its combo
// gives the delivery place; its delivery-date box is ticked when the date is missing.
TEST_F(ValidaFaturamentoTest, ExportPortDeliveryPlaceAndDateFromTheOrderWindow)
{
    c->comoAdministrador();
    const qint64 p = pedido();
    // The port is asked for when the order has items, so one has to exist.
    item(p, 1, 10);
    sql(QStringLiteral("UPDATE nuvra_ven.categoria_pedido SET venda_exportacao_indireta = 1 "
                       "WHERE sequencial_categoria_pedido = $1"),
        {c->categoriaVenda});
    const qint64 porto = sql(QStringLiteral("INSERT INTO nuvra_ven.porto (descricao) VALUES "
                                            "('SANTOS') RETURNING sequencial_porto"))
                             .toInt();
    const QString antes = gravado(p);
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
    TF_DigitacaoPedidoDetalhe &j = criaJanela(l);
    // The window's item query is reopened by hand with this order's key; the check looks at the
    // items loaded in the window, and an empty query would let the missing port through.
    j.Q_Item_Pedido->close();
    j.Q_Item_Pedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(p));
    j.Q_Item_Pedido->open();
    ASSERT_FALSE(j.Q_Item_Pedido->isEmpty());
    j.PageControl1->setTabVisible(j.PageControl1->indexOf(j.Tab_Exp), true);
    // Starts on another tab, so that finding the export tab current after the refusal shows that
    // the save moved there.
    j.PageControl1->setCurrentIndex(0);

    // One more than the key just generated stands for a port that is not in the table: the field
    // is filled, yet it has to be refused.
    EXPECT_EQ(salva(l, [&](db::Query &q) { campo(q, "SEQUENCIAL_PORTO", Value(porto + 1)); })
                  .toStdString(),
              "ATENÇÃO: O campo Porto de Origem na aba Exportação precisa ser preenchido com um "
              "valor válido! Por favor verifique.");
    EXPECT_EQ(j.PageControl1->currentWidget(), j.Tab_Exp);
    l.MainTable->cancel();
    c->comoAdministrador();
    EXPECT_EQ(gravado(p).toStdString(), antes.toStdString());
    c->comoUsuario();

    // The delivery place is taken from the data of the chosen entry, not from its text, so 4321 is
    // what must arrive in the column.
    j.DBLookupComboBox2->addItem(QStringLiteral("DEPÓSITO"), QVariant(qint64(4321)));
    j.DBLookupComboBox2->setCurrentIndex(0);
    EXPECT_EQ(salva(l, [&](db::Query &q) { campo(q, "SEQUENCIAL_PORTO", Value(porto)); })
                  .toStdString(),
              "");
    c->comoAdministrador();
    EXPECT_EQ(coluna(p, "sequencial_porto").toInt(), porto);
    EXPECT_EQ(coluna(p, "sequencial_local_entrega").toInt(), 4321);
    // A null port passes; a combo without a choice clears the place.
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET layout_exportacao_dados = '3' "
                       "WHERE codigo_empresa = $1"),
        {c->empresa});
    c->comoUsuario();
    // The list has already loaded the company's parameters; without the refresh the save would
    // still work with the old export layout and not ask for a date.
    l.Q_Parametros->refresh();
    j.DBLookupComboBox2->setCurrentIndex(-1);
    // Unticked beforehand, so the tick seen after the refusal must come from the save.
    j.CheckBox1->setChecked(false);
    EXPECT_EQ(salva(l,
                    [&](db::Query &q) {
                        campo(q, "SEQUENCIAL_PORTO", Value());
                        campo(q, "DATA_ENTREGA", Value());
                    })
                  .toStdString(),
              "É necessário informar a data de entrega!");
    EXPECT_TRUE(j.CheckBox1->isChecked());
    // The refused row is still in edit with its null port, so adding the date is enough for it to
    // pass. Both the port and the delivery place stored by the earlier save have to be null
    // afterwards.
    EXPECT_EQ(salva(l,
                    [&](db::Query &q) {
                        // With a valid date and a null QTime, Qt sets the time to midnight, so the
                        // field holds the scenario's day at 00:00.
                        campo(q, "DATA_ENTREGA", Value(QDateTime(c->dia, QTime())));
                    })
                  .toStdString(),
              "");
    c->comoAdministrador();
    EXPECT_TRUE(coluna(p, "sequencial_porto").isNull());
    EXPECT_TRUE(coluna(p, "sequencial_local_entrega").isNull());
}

// A category filter the company's parameters should not hold stops the save with an error that
// names it, and stores nothing.
TEST_F(ValidaFaturamentoTest, UnknownCategoryFilterStopsTheSave)
{
    c->comoAdministrador();
    const qint64 p = pedido();
    // The value 7 is none of the filters that the cases above use, so it leads to an error instead
    // of a refusal addressed to the user.
    sql(QStringLiteral("UPDATE nuvra_ven.parametros SET filtro_categoria_pedido = 7 "
                       "WHERE codigo_empresa = $1"),
        {c->empresa});
    const QString antes = gravado(p);
    TF_DigitacaoPedido &l = listaDoPedido(p, QStringLiteral("CA"));
    try {
        // If salva returns at all, with a refusal message or without one, the failure on the next
        // line is recorded; the test passes only through an exception.
        salva(l, [](db::Query &q) { campo(q, "DESCONTO_ESPECIAL", Value(1)); });
        ADD_FAILURE() << "the save went through";
    } catch (const Abort &) {
        ADD_FAILURE() << "the save was refused without the error";
    } catch (const Error &e) {
        // Abort has its own handler before this one because handlers are tried in order: placed
        // after a handler that also matches it, it would never be reached. The message must
        // include the offending value, so that the wrong parameter can be found.
        EXPECT_EQ(e.message().toStdString(),
                  "Filtro de categoria de pedido inválido nos parâmetros comerciais: 7");
    }
    c->comoAdministrador();
    EXPECT_EQ(gravado(p).toStdString(), antes.toStdString());
}

} // namespace
} // namespace erp::test
